// The confirmation of pending commands, once per status, free of the window: one step over the
// job flags with the status bits and a clock, in the fixed order stop, drain timer, pause (or the
// stop it turns into), pause not confirmed, still pending, reverse at start, resume, reset, and
// the stop that holds everything. The frame copies the flags in, applies the changed ones and does
// what the outcome asks (packets, anchor, banners, log lines).
#pragma once

#include <cstdint>

// What the step reads and writes.
struct PendingState {
    // the session's job flags
    bool isRunning = false;
    bool stop = false;
    bool isPaused = false;
    bool feedEnable = false;
    bool pausePend = false;
    bool resumePend = false;
    bool stopPend = false;
    bool resetPend = false;
    bool fromRev = false;
    bool reverseAtStart = false;
    bool movedInPause = false;
    bool pausedByDrain = false;
    // the frame's
    bool stopAfterPause = false;
    bool cancelConfirmPend = false;
    bool needsReset = false;
    bool eStopInput = false;
    bool limitX = false;
    bool limitY = false;
    bool limitZ = false;
    std::int32_t recutPhase = 0;
    // clocks (ms, 0 = unset)
    std::int64_t drainSinceMs = 0;
    std::int64_t pauseWaitSinceMs = 0;
    std::int64_t stillPendingLogMs = 0;  // the last "SIGUE pendiente" line
};

struct PendingStatus {
    bool motionActive = false;
    bool queueEmpty = true;
    bool motionPaused = false;
    std::uint8_t alarmByte = 0;
    // The status answers a request sent after the last motion record went out: an idle board
    // before that may not have started on what was just sent.
    bool afterLastMotion = true;
};

// What happened, for the frame to carry out in this order.
struct PendingOutcome {
    bool stopConfirmed = false;      // banner "cancelled"
    bool pauseConfirmed = false;     // (or turned into a stop) the log line
    bool pauseByDrain = false;       // ... confirmed by the queue draining
    bool pauseBecomesStop = false;   // ResetController, lastSentId 0
    bool pausedNow = false;          // boundary, anchor, banner, label
    bool askCancel = false;          // post the cancel question
    bool pauseNotConfirmed = false;  // banner
    bool logStillPending = false;    // the "SIGUE" line
    bool pausedAtStart = false;      // the reverse reached its start: paused there
    bool resumeConfirmed = false;    // banner, label
    bool resetConfirmed = false;     // banner, buttons, timer
};

inline constexpr std::int64_t kDrainConfirmMs = 800;
inline constexpr std::int64_t kPauseNotConfirmedMs = 1500;
inline constexpr std::int64_t kStillPendingLogMs = 1000;

PendingOutcome StepPendingTransitions(PendingState& s, const PendingStatus& status, std::int64_t nowMs);
