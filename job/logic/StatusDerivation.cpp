/*
 * Derives what the program shows and decides from controller status replies and job flags:
 * positions, alarms, motion state, trip events and feed figures. The functions keep no state of
 * their own. Those that detect a beginning or a change take the remembered value by reference, so
 * the caller must pass the same variable with each new status.
 */
#include "job/logic/StatusDerivation.h"

#include <cmath>

StatusFlags DecodeStatusFlags(const StatusReply& status) {
    StatusFlags f;
    f.motionActive = status.MotionActive();
    f.busy = status.MotionBusyBit();
    f.queueEmpty = status.QueueEmpty();
    f.motionPaused = status.MotionPaused();
    f.torchOn = status.TorchOutputOn();
    f.probeInput = status.ProbeInputActive();
    f.eStop = status.EStopActive();
    f.limitX = status.LimitXActive();
    f.limitY = status.LimitYActive();
    f.limitZ = status.LimitZActive();
    f.eStopLatched = status.EStopLatched();
    f.linkLost = status.LinkLost();
    f.thcCorrecting = status.ThcCorrecting();
    f.arcOk = status.ArcOk();
    f.voltageFresh = status.ArcVoltageFresh();
    return f;
}

double AxisPositionMm(std::int32_t steps, float stepsPerMm, double previousMm) {
    // Written as a negation to catch NaN along with zero and negative scales; the last known
    // position then stays instead of a division by zero.
    if (!(stepsPerMm > 0.0f)) return previousMm;
    return static_cast<double>(steps) / static_cast<double>(stepsPerMm);
}

double APositionDeg(std::int32_t steps, float stepsPerDeg) {
    // Without a usable scale the raw step count is returned as the angle; no earlier value is kept
    // here.
    const double scale = stepsPerDeg > 1e-6f ? static_cast<double>(stepsPerDeg) : 1.0;
    return static_cast<double>(steps) / scale;
}

bool NoReadingsAlert(bool watched, bool voltageFresh, std::int64_t nowMs, std::int64_t& sinceMs) {
    if (!watched || voltageFresh) {
        sinceMs = 0;
        return false;
    }
    // 0 means the clock is not running. The first call without fresh voltage starts it, and the
    // alert then holds from `kNoReadingsAlertMs` later until a fresh reading or the end of
    // watching resets it.
    if (sinceMs == 0) sinceMs = nowMs;
    return nowMs - sinceMs >= kNoReadingsAlertMs;
}

bool LinkLostBegins(bool bitSet, bool& seen) {
    // A cleared bit re-arms the detection, so each loss is reported once, however many replies
    // repeat it.
    if (!bitSet) {
        seen = false;
        return false;
    }
    if (seen) return false;
    seen = true;
    return true;
}

JobEvent EventAfterLinkLoss(JobEvent current, bool running, bool paused) {
    // An event already recorded is kept, so a link loss does not hide the earlier cause.
    if ((running || paused) && current == JobEvent::None) return JobEvent::LinkLost;
    return current;
}

bool DroppedChordsRose(std::uint8_t counter, std::uint8_t& last) {
    const bool rose = counter > last;
    // Stored even when the counter fell: a wrap from 255 to 0 is no rise, but the following 0 to 1
    // is.
    last = counter;
    return rose;
}

std::uint8_t AlarmBits(bool eStop, bool eStopLatched, bool limitX, bool limitY, bool limitZ,
                       bool needsReset) {
    std::uint8_t bits = 0;
    if (eStop) bits |= kAlarmEStop;
    if (eStopLatched) bits |= kAlarmEStopLatched;
    if (limitX) bits |= kAlarmLimitX;
    if (limitY) bits |= kAlarmLimitY;
    if (limitZ) bits |= kAlarmLimitZ;
    if (needsReset) bits |= kAlarmNeedsReset;
    return bits;
}

bool AlarmStopDue(std::uint8_t alarms, std::uint8_t previousAlarms, bool stop) {
    if (alarms == 0) return false;
    // Keeps only bits that were not set before: previous 0b001 and current 0b011 leave 0b010, so a
    // stop is due again although `stop` is already set.
    const bool fresh = (alarms & ~previousAlarms) != 0;
    return !stop || fresh;
}

bool StepJogFinished(bool inFlight, bool motionActive, bool queueEmpty, std::uint32_t statusSequence,
                     std::uint32_t jogSequence) {
    // An idle status sent before the jog would look just like a finished one, so only a status
    // newer than the jog counts.
    return inFlight && !motionActive && queueEmpty && SequenceIsNewer(statusSequence, jogSequence);
}

std::optional<bool> RunningRule(const RunningInputs& in) {
    // Nothing means that no verdict is given, which differs from false.
    if (in.stop || in.stepJogInFlight || in.paused || in.pausePend) return std::nullopt;
    // Records still on their way count as queued, as the controller may report an empty queue
    // before they arrive. A pending stop discounts this queued work only; actual motion still
    // counts as running.
    const bool queued = !in.queueEmpty || in.recordsInFlight;
    return in.motionActive || (queued && !in.stopPend) || in.segmentsUnsent || in.planPending || in.reversing;
}

std::uint16_t JobFlagBits(const JobFlags& f) {
    // The order fixes the bit numbers, from `isRunning` at bit 0 to `reverseRunning` at bit 7.
    // Running and paused together give 5. A new flag also needs the loop bound below changed.
    const bool bits[] = {f.isRunning,  f.stop,     f.isPaused,  f.pausePend,
                         f.resumePend, f.stopPend, f.resetPend, f.reverseRunning};
    std::uint16_t out = 0;
    for (int k = 0; k < 8; ++k)
        if (bits[k]) out = static_cast<std::uint16_t>(out | (1u << k));
    return out;
}

MotionState DeriveMotionState(const JobFlags& f) {
    // Order is priority, and the first match wins. The contradictory combination must come first,
    // or one of the plain states would hide it. A job both running and paused reports Pausado,
    // since `isRunning` is looked at last.
    if (f.pausePend && (f.isPaused || f.resumePend)) return MotionState::Incoherente;
    if (f.resetPend) return MotionState::Reseteando;
    if (f.stopPend) return MotionState::Parando;
    if (f.reverseRunning) return MotionState::Retrocediendo;
    if (f.pausePend) return MotionState::Pausando;
    if (f.resumePend) return MotionState::Reanudando;
    if (f.isPaused) return MotionState::Pausado;
    if (f.stop) return MotionState::Abortado;
    if (f.isRunning) return MotionState::Corriendo;
    return MotionState::Parado;
}

// The trip numbers must stay in step with those in `TripScriptName`.
JobEvent TripEvent(std::uint32_t trip) {
    switch (trip) {
        case 1:
            return JobEvent::ArcLost;
        case 2:
            return JobEvent::ArcNoFire;
        case 3:
            return JobEvent::ArcNoTransfer;
        case 4:
            return JobEvent::Collision;
        case 5:
            return JobEvent::SensorLost;
        default:
            return JobEvent::None;
    }
}

// Returns nullptr for a trip without a script, so test it before using it as a string. The names
// are literals and must not be freed.
const char* TripScriptName(std::uint32_t trip) {
    switch (trip) {
        case 1:
            return "onArcLost";
        case 2:
            return "onArcNoFire";
        case 3:
            return "onArcNoTransfer";
        case 4:
            return "onCollision";
        case 5:
            return "onSensorLost";
        default:
            return nullptr;
    }
}

bool ArcMonitorActive(bool enabled, bool running, bool paused, bool pausePend, bool macroRunning) {
    return enabled && running && !paused && !pausePend && !macroRunning;
}

double FeedDisplayValue(bool running, std::int32_t activeSegCode, float xMaxMmMin, float yMaxMmMin,
                        std::uint16_t statusFeedMmMin, double defaultFeedMmMin) {
    if (!running) return defaultFeedMmMin;
    // Code 0 shows the slower of the axis maxima instead: 6000 and 4000 give 4000. A maximum that
    // is not above 0 is ignored, and with neither usable the reported feed is shown.
    if (activeSegCode != 0) return statusFeedMmMin;
    const bool x = xMaxMmMin > 0.0f;
    const bool y = yMaxMmMin > 0.0f;
    if (x && y) return std::fmin(xMaxMmMin, yMaxMmMin);
    if (x) return xMaxMmMin;
    if (y) return yMaxMmMin;
    return statusFeedMmMin;
}

double CommandedFeedMmMin(bool found, double segmentFeedMmS, std::int32_t feedOverridePct) {
    // 50 mm/s at 120 % gives 3600 mm/min. The 0 returned here makes `AntiDiveMark` answer 255.
    if (!found || !(segmentFeedMmS > 0.0)) return 0.0;
    return feedOverridePct / 100.0 * segmentFeedMmS * 60.0;
}

int AntiDiveMark(double commandedMmMin, std::uint8_t antiDivePct, std::uint16_t statusFeedMmMin) {
    // 255 means there is no commanded feed to compare with. Otherwise, 3000 mm/min at 80 % sets
    // the threshold at 2400: a reported 2300 gives 1, and 2500 gives 0.
    if (commandedMmMin < 1.0) return 255;
    return antiDivePct * 0.01 * commandedMmMin > statusFeedMmMin ? 1 : 0;
}

bool UnderrunBegins(const UnderrunInputs& in, bool& logged) {
    const bool starved =
        in.running && !in.paused && !in.stopPend && !in.resetPend && in.motionActive && in.qFill == 0;
    if (starved) {
        // An empty queue with every segment sent is just the end of the job, not an underrun.
        if (in.nextIndex < in.size && !logged) {
            logged = true;
            return true;
        }
        return false;
    }
    // Re-arms only above one queued record, so a queue flickering between 0 and 1 is logged once.
    if (in.qFill > 1) logged = false;
    return false;
}
