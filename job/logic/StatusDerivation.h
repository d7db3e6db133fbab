// The status tick's decisions, free of the window: what one status reply says, the latches the tick
// keeps between statuses, the alarm stop's trigger, the running rule, the job state with its
// priority, the arc-trip map and the values the log lines and the feed read-out show.
#pragma once

#include <cstdint>
#include <optional>

#include "job/JobEvent.h"
#include "link/WireFormat.h"
#include "motion/MotionState.h"

// The bits of one status reply as the tick takes them over.
struct StatusFlags {
    bool motionActive = false;
    bool busy = false;  // mf bit 1
    bool queueEmpty = false;
    bool motionPaused = false;
    bool torchOn = false;     // io bit 0
    bool probeInput = false;  // io bit 1
    bool eStop = false;       // lf bit 0
    bool limitX = false;
    bool limitY = false;
    bool limitZ = false;
    bool eStopLatched = false;  // lf bit 4
    bool linkLost = false;      // lf bit 5
    bool thcCorrecting = false;
    bool arcOk = false;
    bool voltageFresh = false;
};
StatusFlags DecodeStatusFlags(const StatusReply& status);

// An axis read-out in mm from its step counter; an axis without a positive scale keeps its
// previous value.
double AxisPositionMm(std::int32_t steps, float stepsPerMm, double previousMm);
// The A read-out in degrees; without a usable scale the raw step count.
double APositionDeg(std::int32_t steps, float stepsPerDeg);

// The no-readings alert: while the readings are watched and missing, `sinceMs` holds when they
// went missing and the alert holds from 1000 ms on; otherwise both are cleared.
inline constexpr std::int64_t kNoReadingsAlertMs = 1000;
bool NoReadingsAlert(bool watched, bool voltageFresh, std::int64_t nowMs, std::int64_t& sinceMs);

// The LF_LINK_LOST latch: true on the first status of an episode (the one to report); `seen`
// follows the bit.
bool LinkLostBegins(bool bitSet, bool& seen);
// The job event a link loss records: only for a running or paused job with no event yet.
JobEvent EventAfterLinkLoss(JobEvent current, bool running, bool paused);

// The dropped-chord counter: true when it rose (as an unsigned byte); it is remembered both ways,
// so a board restart that resets it writes nothing.
bool DroppedChordsRose(std::uint8_t counter, std::uint8_t& last);

// The alarms the stop acts on, one bit each.
inline constexpr std::uint8_t kAlarmEStop = 0x01;
inline constexpr std::uint8_t kAlarmEStopLatched = 0x02;
inline constexpr std::uint8_t kAlarmLimitX = 0x04;
inline constexpr std::uint8_t kAlarmLimitY = 0x08;
inline constexpr std::uint8_t kAlarmLimitZ = 0x10;
inline constexpr std::uint8_t kAlarmNeedsReset = 0x20;
std::uint8_t AlarmBits(bool eStop, bool eStopLatched, bool limitX, bool limitY, bool limitZ, bool needsReset);
// The alarm stop runs for an alarm while no stop is in force, and for every alarm that is new
// since the previous status whatever `stop` says: a job stopped for another reason (a flush, a
// confirmed stop, a failed send) must still be stopped and switched off by a new e-stop.
bool AlarmStopDue(std::uint8_t alarms, std::uint8_t previousAlarms, bool stop);

// A step jog is over once a status answering a request sent after its Jog packet shows the board
// idle with an empty queue: an older status may predate the move.
bool StepJogFinished(bool inFlight, bool motionActive, bool queueEmpty, std::uint32_t statusSequence,
                     std::uint32_t jogSequence);

struct RunningInputs {
    bool stop = false;
    bool stepJogInFlight = false;
    bool motionActive = false;
    bool queueEmpty = true;
    bool stopPend = false;
    bool segmentsUnsent = false;   // nextIndex below the buffer size
    bool planPending = false;      // Run's plan is still being computed
    bool recordsInFlight = false;  // records went out after the request this status answers
    bool paused = false;           // the job's pause is confirmed
    bool pausePend = false;
    bool reversing = false;  // a reverse is fed, or its last record went out and its end is awaited
};
// The new isRunning, or nothing while a stop, a step jog, a pause or a pending pause holds its
// value: a board held on the last record it was given reports no motion and an empty queue, which
// is no end of the job. A pending stop ends running as soon as motion stops even with a queue
// left; a plan being computed counts as running, so the screen never shows idle (and allows jogs)
// while a job is about to start; and records the status could not know of yet count as queued, so
// a status older than the job's last batch does not end it. A reverse runs from its click to its
// pause: a status older than its first batch shows the board idle after the reverse's flush.
std::optional<bool> RunningRule(const RunningInputs& in);
// Reads what the rule takes of a job being built: `planPending` first, then the unsent segments.
// The plan thread installs its program before it clears the flag, so an install between the two
// reads is seen by one of them; in the other order neither may see it, and a job that is about to
// feed reads as ended for one status.
template <class PlanPending, class SegmentsUnsent>
void ReadJobBuild(RunningInputs& in, PlanPending&& planPending, SegmentsUnsent&& segmentsUnsent) {
    in.planPending = planPending();
    in.segmentsUnsent = segmentsUnsent();
}

// The eight job flags in the order of their bits.
struct JobFlags {
    bool isRunning = false;
    bool stop = false;
    bool isPaused = false;
    bool pausePend = false;
    bool resumePend = false;
    bool stopPend = false;
    bool resetPend = false;
    bool reverseRunning = false;
};
std::uint16_t JobFlagBits(const JobFlags& flags);
// INCOHERENTE for a pending pause together with a confirmed pause or a pending resume; otherwise
// the first that holds of reset, stop, reverse, pausing, resuming, paused, aborted, running.
MotionState DeriveMotionState(const JobFlags& flags);

// What an arc trip records (the event) and runs (the script name); None / null for no trip.
JobEvent TripEvent(std::uint32_t trip);
const char* TripScriptName(std::uint32_t trip);

// Whether the arc monitor steps this status.
bool ArcMonitorActive(bool enabled, bool running, bool paused, bool pausePend, bool macroRunning);

// The feed read-out (mm/min): while running, a rapid shows the lower positive X / Y maximum speed
// (the status feed when neither is positive), a cut the status feed; idle, the modal feed.
double FeedDisplayValue(bool running, std::int32_t activeSegCode, float xMaxMmMin, float yMaxMmMin,
                        std::uint16_t statusFeedMmMin, double defaultFeedMmMin);

// The commanded feed (mm/min) of the executing segment, 0 when it is unknown or has no feed.
double CommandedFeedMmMin(bool found, double segmentFeedMmS, std::int32_t feedOverridePct);
// 255 without a commanded feed, 1 when the board runs below the anti-dive share of it, else 0.
int AntiDiveMark(double commandedMmMin, std::uint8_t antiDivePct, std::uint16_t statusFeedMmMin);

struct UnderrunInputs {
    bool running = false;
    bool paused = false;
    bool stopPend = false;
    bool resetPend = false;
    bool motionActive = false;
    std::uint16_t qFill = 0;
    std::uint32_t nextIndex = 0;
    std::uint32_t size = 0;
};
// True when this status starts an underrun episode (log it); `logged` is the episode latch,
// re-armed only once the board's queue holds more than one segment again.
bool UnderrunBegins(const UnderrunInputs& in, bool& logged);
