#include "job/logic/PendingTransitions.h"

PendingOutcome StepPendingTransitions(PendingState& s, const PendingStatus& status, std::int64_t nowMs) {
    PendingOutcome out;
    const bool active = status.motionActive;
    const bool empty = status.queueEmpty;

    // The stop of a cancelled MDI move: idle with the queue empty.
    if (s.stopPend && !active && empty) {
        s.stopPend = false;
        s.stop = true;
        s.isRunning = false;
        s.isPaused = false;
        s.feedEnable = false;
        out.stopConfirmed = true;
    }

    // A board that stopped without holding (nothing was moving) confirms by staying drained.
    bool drained = false;
    if (s.pausePend && !active && !status.motionPaused && empty) {
        if (s.drainSinceMs == 0)
            s.drainSinceMs = nowMs;
        else
            drained = nowMs - s.drainSinceMs >= kDrainConfirmMs;
    } else {
        s.drainSinceMs = 0;
    }

    if (s.pausePend && (status.motionPaused || drained)) {
        s.drainSinceMs = 0;
        out.pauseConfirmed = true;
        out.pauseByDrain = drained;
        if (s.stopAfterPause) {
            s.stopAfterPause = false;
            s.pausePend = false;
            s.stopPend = true;
            s.feedEnable = false;
            out.pauseBecomesStop = true;
        } else {
            s.pausePend = false;
            s.isPaused = true;
            s.feedEnable = false;
            s.pausedByDrain = drained;
            s.reverseAtStart = false;
            s.movedInPause = false;
            out.pausedNow = true;
            out.askCancel = s.cancelConfirmPend;
        }
    }

    if (s.pausePend && !s.isPaused && active) {
        if (s.pauseWaitSinceMs == 0)
            s.pauseWaitSinceMs = nowMs;
        else if (nowMs - s.pauseWaitSinceMs >= kPauseNotConfirmedMs)
            out.pauseNotConfirmed = true;
    } else {
        s.pauseWaitSinceMs = 0;
    }

    if (s.pausePend && nowMs - s.stillPendingLogMs >= kStillPendingLogMs) {
        s.stillPendingLogMs = nowMs;
        out.logStillPending = true;
    }

    // The reverse's last records may have gone out just before this status: only a board seen
    // idle after them has run them all.
    if (s.reverseAtStart && !active && empty && !s.pausePend && status.afterLastMotion) {
        s.reverseAtStart = false;
        s.fromRev = true;
        s.isPaused = true;
        s.feedEnable = false;
        s.movedInPause = false;
        out.pausedAtStart = true;
    }

    if (s.resumePend && !status.motionPaused) {
        s.resumePend = false;
        s.isPaused = false;
        s.feedEnable = true;
        out.resumeConfirmed = true;
    }

    if (s.resetPend && !s.eStopInput && !s.limitX && !s.limitY && !s.limitZ && !s.needsReset &&
        status.alarmByte == 0 && !active && empty) {
        s.resetPend = false;
        s.stop = false;
        s.feedEnable = true;
        s.stopPend = false;
        s.pausePend = false;
        s.resumePend = false;
        // A cancel or an MDI stop waiting for a pause died with the job.
        s.stopAfterPause = false;
        s.cancelConfirmPend = false;
        out.resetConfirmed = true;
    }

    if (s.stop) {
        s.isRunning = false;
        s.isPaused = false;
        s.feedEnable = false;
        s.recutPhase = 0;
    }
    return out;
}
