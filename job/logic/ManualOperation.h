// Decisions of the manual operation, free of the window: which axis a jog button moves, the step
// count of the step mode, the jog speed and its override, a typed axis position, the path an axis
// position takes (at once, the rezero in a pause, or refused) and the alarms that block a command.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>

// The fixed ids of the eight jog buttons: X+, X-, Y+, Y-, Z+, Z-, A+, A-.
inline constexpr int kFirstJogButtonId = 116;
inline constexpr int kLastJogButtonId = 123;

struct JogTarget {
    std::uint8_t axis = 0;  // 1 X, 2 Y, 3 Z, 4 A
    std::int8_t direction = 0;
};
// The axis and direction of a jog button id; nothing for any other id.
std::optional<JogTarget> JogButtonTarget(int id);

// Motor steps per press of the step choice's index: 1, 10 or 100; 0 for continuous (index 0) and
// for an index outside the choice.
int StepJogCount(int choiceIndex);

// The maximum speed (mm/min) a jog of `axis` is scaled from: its own for X, Y and Z, the lowest of
// the three for any other axis.
double JogAxisMaxSpeed(std::uint8_t axis, double xMax, double yMax, double zMax);
// `percent` of the maximum speed, never below 1 mm/min.
double JogSpeedMmMin(double maxSpeedMmMin, std::int32_t percent);

// The jog override after the speed keys: +10 capped at 100, -10 floored at 10; a value already at
// its end stays.
std::int32_t JogOverrideUp(std::int32_t percent);
std::int32_t JogOverrideDown(std::int32_t percent);

// A position typed into an axis read-out, in mm (degrees for A): the whole text a finite decimal
// number, scaled by 25.4 for a length in inch mode, and within the 32-bit float the board takes.
std::optional<float> TypedAxisPosition(const wxString& text, bool inches, bool angular);

// What an axis position request meets in the job.
struct AxisSetInputs {
    bool running = false;  // a job (or its plan, or an MDI move) runs
    bool isPaused = false;
    bool pausePend = false;
    bool resumePend = false;
    bool stopPend = false;
    bool resetPend = false;
    bool reverseRunning = false;
    bool macroRunning = false;
    std::int32_t recutPhase = 0;
    std::int32_t axis = 0;
    bool allowInPause = false;
};
enum class AxisSetPath {
    Direct,   // sent at once
    Rezero,   // the guarded change in the pause
    Refused,  // "message.no_rezero_pausing"
};
// Direct only while no job runs and no pause is confirmed or pending: a running job's queued
// records carry absolute coordinates and would all shift mid-cut.
AxisSetPath SelectAxisSetPath(const AxisSetInputs& in);

// The board's counter reads back the requested value (within 0.05 mm).
bool AxisPositionConfirmed(double read, double requested);

// An e-stop, a latched e-stop, a pending reset after the remote's e-stop or, where `withLimits`,
// a limit input blocks a command that moves the machine or switches an output.
struct AlarmInputs {
    bool eStopInput = false;
    bool eStopLatched = false;
    bool needsReset = false;
    bool limitX = false;
    bool limitY = false;
    bool limitZ = false;
};
bool ManualCommandBlocked(const AlarmInputs& in, bool withLimits);
