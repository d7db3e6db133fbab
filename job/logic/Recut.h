// The recut's decisions, free of the window.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "job/JobEvent.h"
#include "motion/MotionSegment.h"

// The tool stands at a point (P, B, a segment's end) within this XY distance (mm).
inline constexpr double kRecutAtPointMm = 0.05;

struct RecutGate {
    bool connected = false;
    bool isPaused = false;
    std::int32_t recutPhase = 0;
    JobEvent eventCode = JobEvent::None;
    bool macroRunning = false;
    bool boundaryNotCut = true;  // the pause boundary is no XY cutting move
    bool fromRev = false;
    bool reverseRunning = false;
    bool pausePend = false;
    bool resumePend = false;
    bool stopPend = false;
    bool resetPend = false;
};
// Only after an arc, collision, link or sensor event interrupted a cut, with nothing pending.
bool RecutAllowed(const RecutGate& g);

// ---- where a reverse starts
// The boundary is the last segment the board completed; a pause can hold the tool in the middle
// of the segment after it. The reverse (and the recut's track) then starts with that segment,
// from the tool's position, instead of cutting straight across to the boundary's start.
// `x`, `y` is the pause point.
std::uint32_t ReverseStartIndex(const std::vector<MotionSegment>& segments, std::uint32_t boundaryIndex,
                                double x, double y);
// After a pause a reverse came to, the boundary is the last record the board completed: going
// back (the head then holds in the next plain line below it, or at the boundary's start) or, when
// the reverse had not yet completed its first record, going forward (the head holds in the line
// after it). What goes on from there runs first along the line the head stands on: of those
// three, the first whose straight line passes the pause point `at` (X, Y, Z; within
// kRecutAtPointMm) away from the end the move runs to (its end going forward, its start going back). The
// boundary's own index when none does. Across a corner, the boundary's line is not the head's.
enum class GoesOn { Forward, Back };
std::uint32_t ReversePauseIndex(const std::vector<MotionSegment>& segments, std::uint32_t boundaryIndex,
                                const std::array<double, 3>& at, GoesOn way);

// ---- the recut's plan
struct RecutParams {
    double torchTimeS = 0;     // "/Torch/TimeS", read as milliseconds
    double recutMarginMm = 0;  // "/Torch/RecutMarginMm"
    double defaultFeed = 0;    // mm/min
    double accelX = 0;         // mm/s^2
    double accelY = 0;
    JobEvent eventCode = JobEvent::None;
    double x = 0;  // the pause point P
    double y = 0;
};
struct RecutPlan {
    double fireDist = 0;      // mm before P at which the torch fires
    double n = 0;             // the reverse distance wanted when firing on the way back
    double track = 0;         // XY path behind P that may be reversed
    std::uint32_t floor = 0;  // earliest segment the reverse may reach
    bool pierceInPlace = false;
    double dwellMs = 0;
    bool reverse = false;    // false: no track (0.3 mm or less), resume from P at once
    double reverseDist = 0;  // with reverse
};
// The plan from the reverse's start index (ReverseStartIndex) down the buffer.
RecutPlan PlanRecut(const RecutParams& p, const std::vector<MotionSegment>& segments,
                    std::uint32_t startIndex);

// ---- the recut's step per status
enum class RecutAction {
    None,
    Pause,  // the synthetic Pause click that halts the reverse at B
    TorchOn,
    TorchOff,
    // Steps that resume the job or light the torch in the pause. A resume may ask a question
    // first, so the window takes these outside the status tick and checks the job again.
    Resume,     // the synthetic Resume click at B, to fire on the way
    PierceAtB,  // the resume's checks, then the torch on: the dwell starts
    ResumeLit,  // the dwell is over: the resume with the arc lit
};
struct RecutTickInputs {
    std::int32_t phase = 0;
    bool isRunning = false;
    bool isPaused = false;
    bool pausePend = false;
    bool stopPend = false;
    bool resetPend = false;
    bool cancelConfirmPend = false;
    bool reverseRunning = false;
    bool pierceInPlace = false;
    bool pierceForResume = false;  // a resume's sequence: B is the pause point, set at its start
    bool returning = false;        // the head is still on its way back to P: no reverse yet
    bool pastCutEnd = false;       // the feed is past the cut's M5: nothing left to light
    double x = 0;                  // tool position now
    double y = 0;
    std::int64_t nowMs = 0;
};
struct RecutTickState {
    double travel = 0;
    double lastX = 0;
    double lastY = 0;
    double reverseDist = 0;
    double reversed = 0;
    double fireDist = 0;
    double dwellMs = 0;
    std::int64_t pierceStartMs = 0;
    // B, where the reverse halted (set as the halt is confirmed): the pierce and the lit dwell's
    // resume happen only there.
    double bX = 0;
    double bY = 0;
};
struct RecutTickResult {
    std::int32_t phase = 0;
    RecutAction action = RecutAction::None;
    std::string log;   // the "RECUT" line of the step (empty: none)
    std::string log2;  // a second line (the transition), when there is one
};
RecutTickResult StepRecut(const RecutTickInputs& in, RecutTickState& s, double marginMm);
