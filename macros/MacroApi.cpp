/*
 * Implements the global functions a macro script calls to read and drive the machine. They reach
 * the host, abort flag and sleep function through the binding stored as their closure's upvalue.
 * Those that move the machine, switch the torch or set an axis position pass RequireMayAct first.
 * Moves and probes are sent and then awaited by polling, so the script continues only once the
 * board has finished; failures leave as MacroError, which LuaTrampoline turns into Lua errors.
 */
#include "macros/MacroApi.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "macros/LuaBinding.h"
#include "macros/MacroSandbox.h"

namespace {

// Valid only inside a closure made by SetBound, which stores the pointer as upvalue 1.
MacroApiBinding& Binding(lua_State* L) {
    return *static_cast<MacroApiBinding*>(lua_touserdata(L, lua_upvalueindex(1)));
}

bool AbortSet(const MacroApiBinding& b) {
    return b.abortFlag != nullptr && b.abortFlag->load();
}

void ThrowIfAborted(const MacroApiBinding& b) {
    if (AbortSet(b)) throw MacroError(kMacroAbortText);
}

// Calls that move the machine or switch an output: not after an abort request, so nothing acts
// between a cancel and the watchdog's next look; then the host's readiness.
void RequireMayAct(const MacroApiBinding& b) {
    ThrowIfAborted(b);
    if (!b.host->IsReady()) throw MacroError(kMachineNotReadyText);
}

// Checks done() at once, then every poll interval until it holds. The abort is checked before
// each sleep, then the nominal time counted so far; false at the time-out.
template <typename Done>
bool PollUntil(const MacroApiBinding& b, std::int64_t timeoutMs, Done done) {
    // done() is asked before the abort and the limit, so a condition already met succeeds even
    // then. With a limit of 12 the checks fall at 0, 5, 10 and 15 counted milliseconds before
    // false is returned; zero or less gives one check and no sleep.
    std::int64_t counted = 0;
    while (!done()) {
        ThrowIfAborted(b);
        if (counted >= timeoutMs) return false;
        b.sleep(kMacroMotionPollMs);
        counted += kMacroMotionPollMs;
    }
    return true;
}

// PollUntil for a move or probe the board is carrying out: when the wait ends by an abort or at
// the time-out, the board is told to stop it before the error goes up.
template <typename Done>
void AwaitBoard(const MacroApiBinding& b, Done done, const char* timeoutText) {
    bool finished = false;
    // The catch covers whatever the poll throws, be it the abort or an error from the host or the
    // sleep, and rethrows it unchanged after the stop.
    try {
        finished = PollUntil(b, kMacroFirmwareTimeoutMs, done);
    } catch (...) {
        b.host->StopMacroMotion();
        throw;
    }
    if (!finished) {
        b.host->StopMacroMotion();
        throw MacroError(timeoutText);
    }
}

int PushBool(lua_State* L, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}

int LuaGetPos(lua_State* L) {
    double x = 0.0, y = 0.0, z = 0.0;
    Binding(L).host->GetPos(x, y, z);
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    lua_pushnumber(L, z);
    return 3;
}

int LuaIsConnected(lua_State* L) {
    return PushBool(L, Binding(L).host->IsConnected());
}
int LuaIsRunning(lua_State* L) {
    return PushBool(L, Binding(L).host->IsRunning());
}
int LuaIsPaused(lua_State* L) {
    return PushBool(L, Binding(L).host->IsPaused());
}
int LuaIsTorchOn(lua_State* L) {
    return PushBool(L, Binding(L).host->IsTorchOn());
}
int LuaProbe(lua_State* L) {
    return PushBool(L, Binding(L).host->Probe());
}

int LuaSleep(lua_State* L) {
    const MacroApiBinding& b = Binding(L);
    // A negative, missing or non-numeric duration counts as 0 and returns at once. Longer ones are
    // sliced so an abort is noticed soon: 25 ms is slept as 10, 10 and 5.
    const std::int64_t total = std::max<std::int64_t>(0, MacroArgs(L, "Sleep").Integer(1, "ms"));
    for (std::int64_t slept = 0; slept < total;) {
        ThrowIfAborted(b);
        const int step = static_cast<int>(std::min<std::int64_t>(kMacroSleepStepMs, total - slept));
        b.sleep(step);
        slept += step;
    }
    return 0;
}

int LuaSetTorch(lua_State* L) {
    const MacroApiBinding& b = Binding(L);
    RequireMayAct(b);
    // Lua truth applies: nil, false or no argument switches it off, and any other value, even 0,
    // switches it on.
    b.host->SetTorch(lua_toboolean(L, 1) != 0);
    return 0;
}

int LuaMoveTo(lua_State* L) {
    const MacroApiBinding& b = Binding(L);
    RequireMayAct(b);
    double x = 0.0, y = 0.0, z = 0.0;
    // Serves as the move's start and as the default for absent coordinates, so {x = 10} leaves y
    // and z where they are.
    b.host->GetPos(x, y, z);
    const MacroArgs args(L, "MoveTo");
    const double toX = args.FieldNumber(1, "x", x);
    const double toY = args.FieldNumber(1, "y", y);
    const double toZ = args.FieldNumber(1, "z", z);
    double feed = args.FieldNumber(1, "feed", 1000.0);
    if (feed <= 0.0) feed = 1000.0;
    // Scripts give feed per minute and the host takes mm/s: the default 1000 is sent as about
    // 16.67.
    const std::uint32_t id = b.host->SendMove(x, y, z, toX, toY, toZ, feed / 60.0);
    if (id == 0) throw MacroError("MoveTo: no se pudo enviar el movimiento");
    AwaitBoard(
        b, [&] { return b.host->CompletedSeq() >= id; }, "MoveTo: timeout esperando al firmware");
    return 0;
}

// Only watches the input, so it needs no readiness and stops no motion; a time-out is returned as
// false, not raised.
int LuaWaitProbe(lua_State* L) {
    const MacroApiBinding& b = Binding(L);
    const std::int64_t timeout =
        MacroArgs(L, "WaitProbe").OptInteger(1, "timeout", kWaitProbeDefaultTimeoutMs);
    return PushBool(L, PollUntil(b, timeout, [&] { return b.host->Probe(); }));
}

int LuaProbeMove(lua_State* L) {
    const MacroApiBinding& b = Binding(L);
    RequireMayAct(b);
    const MacroArgs args(L, "ProbeMove");
    const std::int64_t axis = args.FieldInteger(1, "axis", 3);
    // Only the sign counts, and 0 means positive: dir 5 gives 1, dir -3 gives -1.
    const int direction = args.FieldInteger(1, "dir", -1) >= 0 ? 1 : -1;
    // Checked in 64 bits, before the cast to int below could cut a large value down to a valid
    // axis.
    if (axis < 1 || axis > 3) throw MacroError("ProbeMove: axis debe ser 1, 2 o 3");
    double feed = args.FieldNumber(1, "feed", 100.0);
    if (feed <= 0.0) feed = 100.0;
    const double travel = std::max(0.0, args.FieldNumber(1, "maxtravel", 50.0));
    if (!b.host->StartProbe(static_cast<int>(axis), direction, feed / 60.0, travel))
        throw MacroError("ProbeMove: no se pudo iniciar el palpado");
    int code = -1;
    double x = 0.0, y = 0.0, z = 0.0;
    AwaitBoard(
        b, [&] { return (code = b.host->GetProbeResult(x, y, z)) >= 0; },
        "ProbeMove: timeout esperando al firmware");
    lua_createtable(L, 0, 5);
    lua_pushinteger(L, code);
    lua_setfield(L, -2, "result");
    // A final code other than 1 also returns normally, with hit false; the script must look at it.
    lua_pushboolean(L, code == 1 ? 1 : 0);
    lua_setfield(L, -2, "hit");
    lua_pushnumber(L, x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, y);
    lua_setfield(L, -2, "y");
    lua_pushnumber(L, z);
    lua_setfield(L, -2, "z");
    return 1;
}

int LuaGetCutParam(lua_State* L) {
    // Saturates rather than truncates: 4294967297 becomes 2147483647 and cannot pass for index 1.
    const int index = ClampToInt(MacroArgs(L, "GetCutParam").Integer(1, "n"));
    lua_pushnumber(L, Binding(L).host->GetCutParam(index));
    return 1;
}

int LuaLen(lua_State* L) {
    const MacroArgs args(L, "Len");
    const double mm = args.Number(1, "mm");
    // No double shows more than this many meaningful decimals; the cap keeps a script's figure
    // from making the host format a text of gigabytes.
    const int decimals =
        ClampToInt(std::min<std::int64_t>(kMacroMaxLengthDecimals, args.OptInteger(2, "decimals", 1)));
    // Only the upper end is capped: 50 decimals become 20, none given means 1, and a negative
    // count reaches the host.
    const std::string text = Binding(L).host->LengthText(mm, decimals);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int LuaSetAxisZero(lua_State* L) {
    const MacroApiBinding& b = Binding(L);
    RequireMayAct(b);
    const MacroArgs args(L, "SetAxisZero");
    const std::int64_t axis = args.Integer(1, "axis");
    if (axis < 1 || axis > 3) throw MacroError("SetAxisZero: axis debe ser 1, 2 o 3");
    const double value = args.OptNumber(2, "value", 0.0);
    b.host->SetAxisPosition(static_cast<int>(axis), value);
    return 0;
}

int LuaWaitForResume(lua_State* L) {
    const MacroApiBinding& b = Binding(L);
    // No readiness check and no time-out here: the wait ends with an answer or an abort.
    b.host->MacroPromptStart(MacroArgs(L, "WaitForResume").OptString(1, kWaitForResumeDefaultText));
    int answer = -1;
    while ((answer = b.host->MacroPromptResult()) < 0) {
        if (AbortSet(b)) {
            // Closed before the throw, or the notice would stay up after the macro has ended.
            b.host->MacroPromptCancel();
            throw MacroError(kMacroAbortText);
        }
        b.sleep(kMacroPromptPollMs);
    }
    return PushBool(L, answer == 1);
}

void SetBound(lua_State* L, MacroApiBinding& binding, const char* name, lua_CFunction fn) {
    // Lua neither owns nor frees a light userdata; the closure just keeps the bare pointer that
    // Binding reads back.
    lua_pushlightuserdata(L, &binding);
    lua_pushcclosure(L, fn, 1);
    lua_setglobal(L, name);
}

}  // namespace

void RegisterMacroApi(lua_State* L, MacroApiBinding& binding) {
    SetBound(L, binding, "GetPos", LuaTrampoline<LuaGetPos>);
    SetBound(L, binding, "IsConnected", LuaTrampoline<LuaIsConnected>);
    SetBound(L, binding, "IsRunning", LuaTrampoline<LuaIsRunning>);
    SetBound(L, binding, "IsPaused", LuaTrampoline<LuaIsPaused>);
    SetBound(L, binding, "IsTorchOn", LuaTrampoline<LuaIsTorchOn>);
    SetBound(L, binding, "Probe", LuaTrampoline<LuaProbe>);
    SetBound(L, binding, "Sleep", LuaTrampoline<LuaSleep>);
    SetBound(L, binding, "SetTorch", LuaTrampoline<LuaSetTorch>);
    SetBound(L, binding, "MoveTo", LuaTrampoline<LuaMoveTo>);
    SetBound(L, binding, "WaitProbe", LuaTrampoline<LuaWaitProbe>);
    SetBound(L, binding, "ProbeMove", LuaTrampoline<LuaProbeMove>);
    SetBound(L, binding, "GetCutParam", LuaTrampoline<LuaGetCutParam>);
    SetBound(L, binding, "Len", LuaTrampoline<LuaLen>);
    SetBound(L, binding, "SetAxisZero", LuaTrampoline<LuaSetAxisZero>);
    SetBound(L, binding, "WaitForResume", LuaTrampoline<LuaWaitForResume>);
}
