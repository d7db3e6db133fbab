// The macro API: the global Lua functions through which a macro reaches the machine (IMacroHost).
// They run on the macro's thread and block it while they wait, polling the host at fixed intervals
// and checking the engine's abort flag between polls.
#pragma once

#include <atomic>
#include <functional>
#include <lua.hpp>

#include "macros/IMacroHost.h"

// Blocks the macro's thread for the given milliseconds; injectable so waits can be tested at once.
using MacroSleepFn = std::function<void(int ms)>;

inline constexpr char kMachineNotReadyText[] = "machine not ready (connect and leave the machine idle)";
// Time-out of the motion and probe waits, counted in nominal poll intervals rather than by a clock.
inline constexpr int kMacroFirmwareTimeoutMs = 120000;
inline constexpr int kMacroMotionPollMs = 5;
inline constexpr int kMacroPromptPollMs = 20;
inline constexpr int kMacroSleepStepMs = 10;
inline constexpr int kWaitProbeDefaultTimeoutMs = 10000;
inline constexpr int kMacroMaxLengthDecimals = 20;
inline constexpr char kWaitForResumeDefaultText[] = "Cambia la herramienta y pulsa Continuar.";

// What the API functions keep as their bound value; must outlive the state.
struct MacroApiBinding {
    IMacroHost* host = nullptr;
    const std::atomic<bool>* abortFlag = nullptr;
    MacroSleepFn sleep;
};

// Sets "GetPos", "IsConnected", "IsRunning", "IsPaused", "IsTorchOn", "Probe", "Sleep", "SetTorch",
// "MoveTo", "WaitProbe", "ProbeMove", "GetCutParam", "Len", "SetAxisZero", "WaitForResume".
// Raises Lua errors, so call it in protected mode.
void RegisterMacroApi(lua_State* L, MacroApiBinding& binding);
