#include "macros/MacroEngine.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>

#include "macros/LuaBinding.h"
#include "macros/MacroSandbox.h"

std::string MacroChunkName(const std::string& code) {
    if (code.size() <= kMacroChunkNameBytes) return code;
    return code.substr(0, kMacroChunkNameBytes) + "...";
}

namespace {

void AppendErrorLine(std::string& output, const std::string& text) {
    if (text.size() > kMacroErrorTextLimitBytes) {
        // The cut falls before a character, never inside one: the log reads the output as UTF-8.
        std::size_t cut = kMacroErrorTextLimitBytes;
        for (int back = 0; back < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back) --cut;
        output.append(text, 0, cut);
        output.append("...");
    } else {
        output.append(text);
    }
    output.push_back('\n');
}

struct RunSetup {
    MacroApiBinding* binding = nullptr;  // null: no host, no API
};

int SetUpRunState(lua_State* L) {
    const auto* setup = static_cast<const RunSetup*>(lua_touserdata(L, 1));
    OpenSandbox(L);
    RegisterOutputFunctions(L);
    if (setup->binding != nullptr) RegisterMacroApi(L, *setup->binding);
    return 0;
}

int SetUpSyntaxState(lua_State* L) {
    OpenSandbox(L);
    return 0;
}

// Loads code in text mode only: Lua does not verify bytecode, so a binary chunk is refused.
int LoadMacroChunk(lua_State* L, const std::string& code) {
    const std::string name = MacroChunkName(code);
    return luaL_loadbufferx(L, code.data(), code.size(), name.c_str(), "t");
}

std::string TopErrorText(lua_State* L) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    return text != nullptr ? std::string(text, length) : std::string(kUnknownErrorHandlerText);
}

// Releases busy when the run ends, after everything else the run owned is gone.
class BusyRelease {
public:
    explicit BusyRelease(std::atomic<bool>& busyFlag) : flag(busyFlag) {}
    ~BusyRelease() { flag.store(false); }
    BusyRelease(const BusyRelease&) = delete;
    BusyRelease& operator=(const BusyRelease&) = delete;

private:
    std::atomic<bool>& flag;
};

// Tells the caller of the admission at once and of the release when the run is over.
class AdmittedRun {
public:
    explicit AdmittedRun(const MacroRunNotice& runNotice) : notice(runNotice) {
        if (notice.admitted) notice.admitted();
    }
    ~AdmittedRun() {
        if (notice.released) notice.released();
    }
    AdmittedRun(const AdmittedRun&) = delete;
    AdmittedRun& operator=(const AdmittedRun&) = delete;

private:
    const MacroRunNotice& notice;
};

}  // namespace

MacroEngine::MacroEngine()
    : sleep([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }) {}

void MacroEngine::SetSleep(MacroSleepFn fn) {
    sleep = std::move(fn);
}

void MacroEngine::RequestAbort() {
    // Generation first: a run starting now either sees the new generation or the flag set after.
    abortGeneration.fetch_add(1);
    abortRequested.store(true);
}

bool MacroEngine::Run(const std::string& code, std::string& output) {
    return Run(code, output, abortGeneration.load());
}

bool MacroEngine::Run(const std::string& code, std::string& output, std::uint64_t startGeneration) {
    return Run(code, output, startGeneration, MacroRunNotice{});
}

bool MacroEngine::Run(const std::string& code, std::string& output, std::uint64_t startGeneration,
                      const MacroRunNotice& notice) {
    bool expected = false;
    if (!busy.compare_exchange_strong(expected, true)) {
        output.append(kMacroAlreadyRunningText);
        return false;
    }
    BusyRelease release(busy);
    abortRequested.store(false);
    // An abort since the caller's start is not forgotten: it stands, and the macro does not start.
    // One landing after this check sets the flag again itself.
    if (abortGeneration.load() != startGeneration) {
        abortRequested.store(true);
        output.append(kMacroAbortText);
        output.push_back('\n');
        return false;
    }
    // Declared after `release`, so the caller hears of the end before the engine is free.
    const AdmittedRun admittedRun(notice);
    try {
        return RunLocked(code, output);
    } catch (const std::exception& e) {
        AppendErrorLine(output, e.what());
    } catch (...) {
        output.append("error desconocido\n");
    }
    return false;
}

bool MacroEngine::RunLocked(const std::string& code, std::string& output) {
    MacroRunContext context;
    context.abortFlag = &abortRequested;
    context.output = &output;
    context.outputStart = output.size();
    context.outputLimit = kMacroOutputLimitBytes;
    MacroApiBinding binding{host, &abortRequested, sleep};
    RunSetup setup{host != nullptr ? &binding : nullptr};

    // Declared after everything the state points at, so it is closed first.
    LuaState state(kMacroMemoryLimitBytes);
    lua_State* L = state.get();
    SetMacroRunContext(L, &context);
    CallProtected(L, SetUpRunState, &setup);
    lua_sethook(L, WatchdogHook, kWatchdogHookMask, kWatchdogInstructionCount);

    lua_pushcfunction(L, DefaultMessageHandler);
    const int handler = lua_gettop(L);
    int status = LoadMacroChunk(L, code);
    if (status == LUA_OK) status = lua_pcall(L, 0, 0, handler);
    if (status != LUA_OK) {
        AppendErrorLine(output, TopErrorText(L));
        return false;
    }
    // A run that was aborted ends as aborted, whatever it did after the abort: a long C call may
    // have finished and the script ended before the watchdog next looked.
    if (abortRequested.load()) {
        AppendErrorLine(output, kWatchdogAbortText);
        return false;
    }
    return true;
}

bool MacroEngine::CheckSyntax(const std::string& code, std::string& error) const {
    try {
        LuaState state(kMacroMemoryLimitBytes);
        lua_State* L = state.get();
        CallProtected(L, SetUpSyntaxState, nullptr);
        if (LoadMacroChunk(L, code) == LUA_OK) return true;
        error = TopErrorText(L);
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "error desconocido";
    }
    return false;
}
