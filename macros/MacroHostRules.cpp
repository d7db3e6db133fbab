/*
 * Decides from values the caller passes in when macros may act and which event scripts are due,
 * and hands an operator's answer between threads through one atomic word. StepScriptEdges keeps
 * its memory in the caller's ScriptEdgeState, which must be handed in again at the next status.
 */
#include "macros/MacroHostRules.h"

#include "core/SettingsMirror.h"

bool MacroMayAct(const MacroReadyInputs& in) {
    const bool alarm = in.eStop || in.eStopLatched || in.limitX || in.limitY || in.limitZ;
    return in.connected && !alarm && !in.needsReset && !in.resetPend && !in.stop &&
           (!in.isRunning || in.macroRunning);
}

bool MacroWaitStopDue(bool connected, bool isPaused, bool pausePend) {
    return connected && !isPaused && !pausePend;
}

double CutParamValue(const SettingsMirror& settings, int index) {
    switch (index) {
        case 1:
            return settings.torchOffDelayS.load();
        case 2:
            return settings.pierceHeightMm.load();
        case 3:
            return settings.torchOffsetMm.load();
        case 4:
            return settings.torchTimeS.load();
        case 5:
            return settings.m3TouchOff.load() ? 1.0 : 0.0;
        default:
            return 0.0;
    }
}

std::uint64_t MacroPromptAnswer::Begin() {
    std::uint64_t now = state.load();
    std::uint64_t id = 0;
    do {
        // A failed exchange reloads now, so the id is worked out afresh. From the initial state 1
        // the id becomes 1 and the state 256, whose low byte 0 reads as -1 in Result.
        id = (now >> kIdShift) + 1;
    } while (!state.compare_exchange_weak(now, id << kIdShift));  // answer -1: pending
    return id;
}

void MacroPromptAnswer::Answer(std::uint64_t id, int value) {
    std::uint64_t now = state.load();
    // The value must lie between -1 and 254, or value + 1 would spill into the id bits. Answer 1
    // to notice 1 stores 256 | 2 = 258.
    const std::uint64_t answered = (id << kIdShift) | static_cast<std::uint64_t>(value + 1);
    while ((now >> kIdShift) == id && !state.compare_exchange_weak(now, answered)) {
    }
}

int MacroPromptAnswer::Result() const {
    return static_cast<int>(state.load() & 0xFFu) - 1;
}

std::vector<const char*> StepScriptEdges(ScriptEdgeState& state, const ScriptEdgeInputs& in) {
    std::vector<const char*> due;
    if (in.connected && !state.prevConnected) due.push_back("onConnect");
    const bool generationStands = in.programRun != 0 && in.programRun == in.jobGeneration;
    // One call returns a start or an end, not both. If run 5 is over when first seen, this call
    // returns its start and leaves runStands false; the next call with the engine free returns its
    // end.
    if (state.endOwed) {
        state.runStands =
            state.runStands && in.running && generationStands && in.programRun == state.startedRun;
        if (!state.runStands && !in.macroBusy) {
            due.push_back("onProgramEnd");
            state.endOwed = false;
        }
    } else if (in.programRun != 0 && in.programRun != state.startedRun && !in.macroBusy) {
        due.push_back("onProgramStart");
        state.startedRun = in.programRun;
        state.endOwed = true;
        state.runStands = in.running && generationStands;
    }
    if (in.probe && !state.prevScriptProbe) due.push_back("onProbeTrip");
    // These move on even while macroBusy is set, so a connect or probe edge is returned once and
    // not held back as the program events are.
    state.prevConnected = in.connected;
    state.prevScriptProbe = in.probe;
    return due;
}
