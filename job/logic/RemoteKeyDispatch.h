// What a remote key does once it has passed the emergency stop, the foreground rule, learning,
// the focused control and the alarms: the binding a press runs (trace keys while the trace
// records, the jog speed, the step mode, go to zero, the action rows once per press, the jog
// rows), the kind of jog it starts, and what its release clears.
#pragma once

#include <cstdint>

#include "core/JogKeyBindings.h"

enum class RemoteAction {
    None,     // a held key that already acted, or a trace key pressed again while held
    Unbound,  // no row has the key: only the log line
    TraceAdd,
    TraceReset,
    TraceUndo,
    SpeedUp,
    SpeedDown,
    StepModeNext,
    GoToZero,
    RunPause,
    Stop,
    Torch,
    Recut,
    FeedUp,
    FeedDown,
    ZeroX,
    ZeroY,
    ZeroZ,
    StepCont,
    StepFine,
    StepCoarse,
    Jog,
};

struct RemoteDispatch {
    RemoteAction action = RemoteAction::None;
    std::uint8_t axis = 0;  // Jog: 1 X, 2 Y, 3 Z, 4 A
    std::int8_t direction = 0;
};

// The binding a press runs, in the fixed order: trace keys while the trace records (a held one
// acts once, through `lastTraceKey`), jog speed, step mode and go to zero, the action rows, the
// jog rows. A row that runs once per press sets its held flag here; a press of a key whose flag
// is set runs nothing.
RemoteDispatch DispatchRemoteKey(JogKeyFields& keys, std::int32_t& lastTraceKey, bool traceRecording,
                                 std::int32_t wxk);

// The remote jog a jog row starts.
enum class RemoteJogKind {
    None,        // a job runs and is not paused, or A is slaved to another axis
    Continuous,  // Jog until the key's release sends StopJog
    Steps,       // one step jog; the release sends nothing
};
// A continues whatever the step mode (it has no step jog); X, Y and Z step in the step modes.
RemoteJogKind SelectRemoteJog(std::uint8_t axis, int stepChoiceIndex, std::int32_t aSlaveOf, bool running,
                              bool paused);

// A release that reached the bindings: the held flags of the rows bound to it and the trace key
// it held are cleared, so the next press acts again.
void ReleaseRemoteKey(JogKeyFields& keys, std::int32_t& lastTraceKey, std::int32_t wxk);
