// The reduced Lua library set every macro runs in, the watchdog hook and the two output functions.
// What a run shares with these functions (its abort flag and output text) lives in a context whose
// address is kept in the state's extra space, so each engine's runs see only their own flag.
#pragma once

#include <atomic>
#include <cstddef>
#include <lua.hpp>
#include <string>

inline constexpr char kMacroAbortText[] = "macro abortado";
inline constexpr char kWatchdogAbortText[] = "macro abortado (watchdog)";
inline constexpr char kPatternTooCostlyText[] = "patrón demasiado costoso para este texto";
// The watchdog runs every this many virtual-machine instructions, and at every function call: a
// library function written in C that calls back a C function (table.sort with math.ult, gsub with
// tonumber, a C metamethod) runs no instruction at all, so only the call can see an abort there.
inline constexpr int kWatchdogInstructionCount = 1000;
inline constexpr int kWatchdogHookMask = LUA_MASKCOUNT | LUA_MASKCALL;

struct MacroRunContext {
    const std::atomic<bool>* abortFlag = nullptr;
    std::string* output = nullptr;
    // Size of output when the run began, and how much "Message" and "print" may add to it.
    std::size_t outputStart = 0;
    std::size_t outputLimit = 0;
};

// ctx must outlive the state (or be reset to null first).
void SetMacroRunContext(lua_State* L, MacroRunContext* ctx);
MacroRunContext* GetMacroRunContext(lua_State* L);
// True while the state's run has an abort request; false for a state without a run.
bool MacroAbortRequested(lua_State* L);

// Opens base, string, table, math and utf8 and removes what a macro must not reach: the loaders,
// collectgarbage, the 5.3 compatibility math functions; replaces pcall, xpcall, setmetatable,
// getmetatable and rawset with versions that keep an abort from being swallowed and refuse
// finalizers and weak tables; every string, table and utf8 function checks the abort before it
// runs, string.find, match, gmatch and gsub refuse patterns too costly to match, and string.rep
// does not loop over empty repetitions. Raises Lua errors, so call it in protected mode.
void OpenSandbox(lua_State* L);

// "Message" and "print", writing into the run context's output.
void RegisterOutputFunctions(lua_State* L);

// Count and call hook (kWatchdogHookMask): raises "macro abortado (watchdog)" while the run's abort
// flag is set.
void WatchdogHook(lua_State* L, lua_Debug* ar);
