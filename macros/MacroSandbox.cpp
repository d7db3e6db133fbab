#include "macros/MacroSandbox.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "macros/LuaBinding.h"
#include "macros/MacroEngine.h"
#include "macros/PatternCost.h"

void SetMacroRunContext(lua_State* L, MacroRunContext* ctx) {
    std::memcpy(lua_getextraspace(L), &ctx, sizeof ctx);
}

MacroRunContext* GetMacroRunContext(lua_State* L) {
    MacroRunContext* ctx = nullptr;
    std::memcpy(&ctx, lua_getextraspace(L), sizeof ctx);
    return ctx;
}

bool MacroAbortRequested(lua_State* L) {
    const MacroRunContext* ctx = GetMacroRunContext(L);
    return ctx != nullptr && ctx->abortFlag != nullptr && ctx->abortFlag->load();
}

namespace {

// A protected call that failed while the run is being aborted does not catch: an abort error (the
// watchdog's or a wait's) goes on as it is, any other error gives way to the watchdog's, since it
// is the abort that ends the run.
[[noreturn]] void RaiseWhileAborting(lua_State* L) {
    const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    if (text != nullptr && std::strstr(text, kMacroAbortText) != nullptr) lua_error(L);
    luaL_error(L, "%s", kWatchdogAbortText);
    std::abort();  // not reached: luaL_error does not return
}

// pcall and xpcall let an error through while the run is being aborted, so a script cannot catch
// the watchdog's or a wait's abort and keep going.
int FinishProtectedCall(lua_State* L, int status, int extra) {
    if (status != LUA_OK) {
        if (MacroAbortRequested(L)) RaiseWhileAborting(L);
        lua_pushboolean(L, 0);
        lua_pushvalue(L, -2);
        return 2;
    }
    return lua_gettop(L) - extra;
}

int SandboxPcall(lua_State* L) {
    luaL_checkany(L, 1);
    lua_pushboolean(L, 1);
    lua_insert(L, 1);
    const int status = lua_pcall(L, lua_gettop(L) - 2, LUA_MULTRET, 0);
    return FinishProtectedCall(L, status, 0);
}

// The script's message handler runs only while no abort is requested; once it is, the error goes
// through as it is, so a handler that loops or fails again cannot hold the run.
int GuardedMessageHandler(lua_State* L) {
    lua_settop(L, 1);
    if (MacroAbortRequested(L)) return 1;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

int SandboxXpcall(lua_State* L) {
    const int n = lua_gettop(L);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, GuardedMessageHandler, 1);
    lua_replace(L, 2);
    lua_pushboolean(L, 1);
    lua_pushvalue(L, 1);
    lua_rotate(L, 3, 2);  // [f, handler, true, f, args...]
    const int status = lua_pcall(L, n - 2, LUA_MULTRET, 2);
    return FinishProtectedCall(L, status, 2);
}

// Finalizers run inside the collector and at close, out of the watchdog's reach: a metatable
// carrying "__gc" is refused. Lua marks an object for finalization only here, so adding "__gc"
// to the metatable afterwards has no effect.
int SandboxSetmetatable(lua_State* L) {
    const int kind = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argexpected(L, kind == LUA_TNIL || kind == LUA_TTABLE, 2, "nil or table");
    if (kind == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        const bool finalizer = lua_rawget(L, 2) != LUA_TNIL;
        lua_pop(L, 1);
        if (finalizer) return luaL_error(L, "setmetatable: __gc no está permitido en macros");
    }
    if (luaL_getmetafield(L, 1, "__metatable") != LUA_TNIL)
        return luaL_error(L, "cannot change a protected metatable");
    lua_settop(L, 2);
    lua_setmetatable(L, 1);
    return 1;
}

// A library function runs inside one C call, where the count hook cannot see: a loop calling a
// costly one (a sort, a pattern search) would outlive an abort by up to a thousand calls. Each
// checks the abort first, then runs the library's own function in this same call, so Lua's
// messages still name the function as the script called it.
int AbortCheckedLibraryCall(lua_State* L) {
    if (MacroAbortRequested(L)) return luaL_error(L, "%s", kWatchdogAbortText);
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

// Puts the abort check in front of every C function of the library table on top of the stack.
void CheckAbortBeforeEachCall(lua_State* L) {
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_iscfunction(L, -1) && lua_type(L, -2) == LUA_TSTRING) {
            // A function with upvalues of its own would see the stand-in's instead: left as it is.
            if (lua_getupvalue(L, -1, 1) != nullptr) {
                lua_pop(L, 1);
            } else {
                lua_pushvalue(L, -2);                             // key
                lua_pushvalue(L, -2);                             // the library's function
                lua_pushcclosure(L, AbortCheckedLibraryCall, 1);  // its checked stand-in
                lua_rawset(L, -5);  // replacing an existing key keeps lua_next valid
            }
        }
        lua_pop(L, 1);
    }
}

// ---- Table functions bounded by their range -----------------------------------------------------
// table.move, insert, remove, concat, sort and unpack each loop over a range inside one C call,
// where neither the count hook nor the abort check above can reach, and the range comes from the
// script (or from its "__len"): table.move({}, 1, 1e15, 2) would run for days. No table within the
// memory cap holds more elements than this (an array slot takes 16 bytes), so a longer range spans
// only holes and is refused. Within the bound, the library's own function does the work.
constexpr lua_Unsigned kMaxTableRange = kMacroMemoryLimitBytes / 16;
// Lua follows at most this many "__index" or "__newindex" links for one missing key.
constexpr lua_Unsigned kMaxMetaChain = 2000;

// How many links a missing key may follow from the value at idx through field, as Lua follows
// them: on through tables and other values, ending at a function or at a value without it.
lua_Unsigned MetaChainLength(lua_State* L, int idx, const char* field) {
    lua_pushvalue(L, idx);
    lua_Unsigned links = 0;
    while (links < kMaxMetaChain && luaL_getmetafield(L, -1, field) != LUA_TNIL) {
        ++links;
        lua_replace(L, -2);
        if (lua_isfunction(L, -1)) break;
    }
    lua_pop(L, 1);
    return links;
}

// What one element costs the library's loop, in table lookups: a chain of "__index" tables makes
// each read of a hole walk the chain, so the bound shrinks by the chains the loop reads and writes
// through.
lua_Unsigned ElementCost(lua_State* L, int readFrom, int writeTo) {
    lua_Unsigned cost = 1;
    if (readFrom != 0) cost += MetaChainLength(L, readFrom, "__index");
    if (writeTo != 0) cost += MetaChainLength(L, writeTo, "__newindex");
    return cost;
}

// Raises "table.<name>: rango demasiado grande" when [first, last] holds more elements than the
// bound allows at this cost per element.
void CheckTableRange(lua_State* L, const char* name, lua_Integer first, lua_Integer last, lua_Unsigned cost) {
    if (last >= first &&
        static_cast<lua_Unsigned>(last) - static_cast<lua_Unsigned>(first) >= kMaxTableRange / cost)
        luaL_error(L, "table.%s: rango demasiado grande", name);
}

int FrozenLength(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    return 1;
}

// The library takes the length itself: a "__len" that answers small to the check and huge to the
// library would slip through. So a table with "__len" is handed over as an empty view whose length
// is the one checked and whose reads and writes go to the table (and on through its metamethods).
void FreezeLength(lua_State* L, lua_Integer length) {
    if (luaL_getmetafield(L, 1, "__len") == LUA_TNIL) return;  // the raw length stays as it is
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 3);
    lua_pushvalue(L, 1);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, 1);
    lua_setfield(L, -2, "__newindex");
    lua_pushinteger(L, length);
    lua_pushcclosure(L, FrozenLength, 1);
    lua_setfield(L, -2, "__len");
    lua_setmetatable(L, -2);
    lua_replace(L, 1);
}

// Each stand-in checks the abort (the check above passes over functions with upvalues), reads its
// arguments as the library does, and runs the library's function (upvalue 1) in this same call, so
// Lua's messages still name the function as the script called it.
int CallTableLibrary(lua_State* L) {
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

void CheckAbortInTableCall(lua_State* L) {
    if (MacroAbortRequested(L)) luaL_error(L, "%s", kWatchdogAbortText);
}

int BoundedMove(lua_State* L) {
    CheckAbortInTableCall(L);
    const lua_Integer first = luaL_checkinteger(L, 2);
    const lua_Integer last = luaL_checkinteger(L, 3);
    luaL_checkinteger(L, 4);
    CheckTableRange(L, "move", first, last, ElementCost(L, 1, lua_isnoneornil(L, 5) ? 1 : 5));
    return CallTableLibrary(L);
}

// insert(t, pos, v) moves t[pos .. #t] up by one; insert(t, v) moves nothing.
int BoundedInsert(lua_State* L) {
    CheckAbortInTableCall(L);
    if (!lua_istable(L, 1)) return CallTableLibrary(L);  // which refuses it
    const lua_Integer size = luaL_len(L, 1);
    if (lua_gettop(L) == 3) {
        const lua_Integer pos = luaL_checkinteger(L, 2);
        // A position out of [1, #t + 1] is the library's own error.
        if (static_cast<lua_Unsigned>(pos) - 1u < static_cast<lua_Unsigned>(size) + 1u)
            CheckTableRange(L, "insert", pos, size, ElementCost(L, 1, 1));
    }
    FreezeLength(L, size);
    return CallTableLibrary(L);
}

// remove(t, pos) moves t[pos + 1 .. #t] down by one.
int BoundedRemove(lua_State* L) {
    CheckAbortInTableCall(L);
    if (!lua_istable(L, 1)) return CallTableLibrary(L);
    const lua_Integer size = luaL_len(L, 1);
    const lua_Integer pos = luaL_optinteger(L, 2, size);
    if (pos == size || static_cast<lua_Unsigned>(pos) - 1u <= static_cast<lua_Unsigned>(size))
        CheckTableRange(L, "remove", pos, size, ElementCost(L, 1, 1));
    FreezeLength(L, size);
    return CallTableLibrary(L);
}

int BoundedConcat(lua_State* L) {
    CheckAbortInTableCall(L);
    if (!lua_istable(L, 1)) return CallTableLibrary(L);
    const lua_Integer size = luaL_len(L, 1);
    luaL_optlstring(L, 2, "", nullptr);
    const lua_Integer first = luaL_optinteger(L, 3, 1);
    CheckTableRange(L, "concat", first, luaL_optinteger(L, 4, size), ElementCost(L, 1, 0));
    FreezeLength(L, size);
    return CallTableLibrary(L);
}

// The library sorts t[1 .. #t]; it only refuses 2^31 elements and more.
int BoundedSort(lua_State* L) {
    CheckAbortInTableCall(L);
    if (!lua_istable(L, 1)) return CallTableLibrary(L);
    const lua_Integer size = luaL_len(L, 1);
    CheckTableRange(L, "sort", 1, size, ElementCost(L, 1, 1));
    FreezeLength(L, size);
    return CallTableLibrary(L);
}

// The library's unpack refuses more results than the stack takes, but each may walk a chain. The
// length is passed on as the explicit end, so it is taken only once.
int BoundedUnpack(lua_State* L) {
    CheckAbortInTableCall(L);
    const lua_Integer first = luaL_optinteger(L, 2, 1);
    const lua_Integer last = lua_isnoneornil(L, 3) ? luaL_len(L, 1) : luaL_checkinteger(L, 3);
    CheckTableRange(L, "unpack", first, last, ElementCost(L, 1, 0));
    lua_settop(L, 2);
    lua_pushinteger(L, last);
    return CallTableLibrary(L);
}

// Replaces the range-driven functions of the table library (on top of the stack) by their stand-ins.
void BoundTableRanges(lua_State* L) {
    const std::pair<const char*, lua_CFunction> standIns[] = {
        {"move", BoundedMove},     {"insert", BoundedInsert}, {"remove", BoundedRemove},
        {"concat", BoundedConcat}, {"sort", BoundedSort},     {"unpack", BoundedUnpack},
    };
    for (const auto& [name, standIn] : standIns) {
        lua_getfield(L, -1, name);
        lua_pushcclosure(L, standIn, 1);
        lua_setfield(L, -2, name);
    }
}
// ---- End of the table functions bounded by their range -------------------------------------------
bool IsStringLike(lua_State* L, int index) {
    const int kind = lua_type(L, index);
    return kind == LUA_TSTRING || kind == LUA_TNUMBER;
}

// The pattern functions can run long inside one call even when called once: besides the abort
// check, a call whose worst case is too long is refused. Being closures, they are left alone by
// the general abort check, so they make it themselves.
int GuardedPatternCall(lua_State* L) {
    if (MacroAbortRequested(L)) return luaL_error(L, "%s", kWatchdogAbortText);
    const auto call = static_cast<PatternCall>(lua_tointeger(L, lua_upvalueindex(2)));
    if (IsStringLike(L, 1) && IsStringLike(L, 2)) {
        std::size_t subjectLength = 0, patternLength = 0;
        const char* subject = lua_tolstring(L, 1, &subjectLength);  // Lua's function converts too
        const char* pattern = lua_tolstring(L, 2, &patternLength);
        const bool plain = call == PatternCall::Find && lua_toboolean(L, 4);
        if (PatternCostBound({subject, subjectLength}, {pattern, patternLength}, call, plain) >
            kPatternCostBudget)
            return luaL_error(L, "%s", kPatternTooCostlyText);
    }
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

// s:find(...) reaches the same table through the string metatable's __index.
void GuardPatternFunctions(lua_State* L) {
    lua_getglobal(L, LUA_STRLIBNAME);
    const std::pair<const char*, PatternCall> functions[] = {
        {"find", PatternCall::Find},
        {"match", PatternCall::Match},
        {"gmatch", PatternCall::Gmatch},
        {"gsub", PatternCall::Gsub},
    };
    for (const auto& [name, call] : functions) {
        lua_getfield(L, -1, name);
        lua_pushinteger(L, static_cast<lua_Integer>(call));
        lua_pushcclosure(L, GuardedPatternCall, 2);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
}

void OpenLibrary(lua_State* L, const char* name, lua_CFunction open) {
    luaL_requiref(L, name, open, 1);
    lua_pop(L, 1);
}

// What "Message" and "print" may still add in this run (unbounded for a state without a run).
std::size_t OutputRoom(lua_State* L) {
    const MacroRunContext* ctx = GetMacroRunContext(L);
    if (ctx == nullptr || ctx->output == nullptr) return SIZE_MAX;
    const std::size_t added = ctx->output->size() - std::min(ctx->outputStart, ctx->output->size());
    return ctx->outputLimit - std::min(ctx->outputLimit, added);
}

// Checked while a line is built too, so one print of many large values cannot fill the heap.
void RequireOutputRoom(lua_State* L, std::size_t size) {
    if (size <= OutputRoom(L)) return;
    throw MacroError("salida del macro demasiado larga (límite " +
                     std::to_string(GetMacroRunContext(L)->outputLimit) + " bytes)");
}

void AppendOutput(lua_State* L, std::string_view text) {
    MacroRunContext* ctx = GetMacroRunContext(L);
    if (ctx == nullptr || ctx->output == nullptr) return;
    RequireOutputRoom(L, text.size());
    ctx->output->append(text);
}

int LuaMessage(lua_State* L) {
    std::string line;
    const int kind = lua_type(L, 1);
    if (kind == LUA_TSTRING || kind == LUA_TNUMBER) {
        lua_pushvalue(L, 1);  // tolstring converts a number in place: work on a copy
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        line.assign(text, length);
        lua_pop(L, 1);
    }
    line.push_back('\n');
    AppendOutput(L, line);
    return 0;
}

int LuaPrint(lua_State* L) {
    const int n = lua_gettop(L);
    std::string line;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) line.push_back('\t');
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, i);
        if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
            if (MacroAbortRequested(L)) RaiseWhileAborting(L);
            lua_pop(L, 1);
            continue;
        }
        std::size_t length = 0;
        if (const char* text = lua_tolstring(L, -1, &length)) {
            RequireOutputRoom(L, line.size() + length);
            line.append(text, length);
        }
        lua_pop(L, 1);
    }
    line.push_back('\n');
    AppendOutput(L, line);
    return 0;
}

}  // namespace

void OpenSandbox(lua_State* L) {
    OpenLibrary(L, LUA_GNAME, luaopen_base);
    OpenLibrary(L, LUA_STRLIBNAME, luaopen_string);
    OpenLibrary(L, LUA_TABLIBNAME, luaopen_table);
    OpenLibrary(L, LUA_MATHLIBNAME, luaopen_math);
    OpenLibrary(L, LUA_UTF8LIBNAME, luaopen_utf8);
    for (const char* name : {"dofile", "loadfile", "load", "loadstring", "require", "collectgarbage"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    // The library is built with 5.3 compatibility; macros run without it.
    lua_getglobal(L, LUA_MATHLIBNAME);
    for (const char* name : {"atan2", "cosh", "sinh", "tanh", "pow", "frexp", "ldexp", "log10"}) {
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
    // Before the abort check goes in, which passes over these stand-ins: they check it themselves.
    lua_getglobal(L, LUA_TABLIBNAME);
    BoundTableRanges(L);
    lua_pop(L, 1);
    // Before the general abort check, which leaves these closures as they are.
    GuardPatternFunctions(L);
    for (const char* name : {LUA_STRLIBNAME, LUA_TABLIBNAME, LUA_UTF8LIBNAME}) {
        lua_getglobal(L, name);
        CheckAbortBeforeEachCall(L);
        lua_pop(L, 1);
    }
    lua_register(L, "pcall", SandboxPcall);
    lua_register(L, "xpcall", SandboxXpcall);
    lua_register(L, "setmetatable", SandboxSetmetatable);
}

void RegisterOutputFunctions(lua_State* L) {
    lua_register(L, "Message", LuaTrampoline<LuaMessage>);
    lua_register(L, "print", LuaTrampoline<LuaPrint>);
}

void WatchdogHook(lua_State* L, lua_Debug* /*ar*/) {
    if (!MacroAbortRequested(L)) return;
    // Once aborting, look before every instruction: the error unwinds through to-be-closed
    // variables, and a "__close" that declares another one before it loops would otherwise get a
    // thousand instructions per link and keep the chain going without end.
    lua_sethook(L, WatchdogHook, LUA_MASKCOUNT, 1);
    luaL_error(L, "%s", kWatchdogAbortText);
}
