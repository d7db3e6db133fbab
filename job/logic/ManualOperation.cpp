/*
 * Pure decisions for jogging, typed axis positions and the alarms that hold manual commands. Each
 * function works only on its arguments and keeps nothing between calls, so the caller must pass
 * current flags and values. Unusable input comes back as an empty optional, a zero count or a
 * refusal.
 */
#include "job/logic/ManualOperation.h"

#include <algorithm>
#include <cmath>

#include "core/EntryNumbers.h"

namespace {

constexpr double kMmPerTypedInch = 25.4;
constexpr double kConfirmToleranceMm = 0.05;

}  // namespace

std::optional<JogTarget> JogButtonTarget(int id) {
    if (id < kFirstJogButtonId || id > kLastJogButtonId) return std::nullopt;
    // Buttons come in plus/minus pairs per axis: id 119 gives offset 3, so axis 3 / 2 + 1 = 2 with
    // direction -1, which is Y-.
    const int offset = id - kFirstJogButtonId;
    return JogTarget{static_cast<std::uint8_t>(offset / 2 + 1),
                     static_cast<std::int8_t>(offset % 2 == 0 ? 1 : -1)};
}

int StepJogCount(int choiceIndex) {
    switch (choiceIndex) {
        case 1:
            return 1;
        case 2:
            return 10;
        case 3:
            return 100;
        default:
            return 0;
    }
}

double JogAxisMaxSpeed(std::uint8_t axis, double xMax, double yMax, double zMax) {
    switch (axis) {
        case 1:
            return xMax;
        case 2:
            return yMax;
        case 3:
            return zMax;
        default:
            return std::min({xMax, yMax, zMax});
    }
}

double JogSpeedMmMin(double maxSpeedMmMin, std::int32_t percent) {
    return std::max(1.0, maxSpeedMmMin * percent / 100.0);
}

std::int32_t JogOverrideUp(std::int32_t percent) {
    // Returned before the cap, so a value above 100 is not pulled down; 95 goes through the cap
    // and becomes 100.
    if (percent > 99) return percent;
    return std::min(100, percent + 10);
}

std::int32_t JogOverrideDown(std::int32_t percent) {
    // Without this a value such as 5 would be raised to the floor of 10 by the key that slows
    // down.
    if (percent < 11) return percent;
    return std::max(10, percent - 10);
}

std::optional<float> TypedAxisPosition(const wxString& text, bool inches, bool angular) {
    const std::optional<double> value = ParseEntryNumber(text);
    if (!value) return std::nullopt;
    // Degrees are never scaled: 2 typed in inch mode becomes 50.8 for a length but stays 2 for an
    // angular axis.
    return ToConfigFloat(inches && !angular ? *value * kMmPerTypedInch : *value);
}

AxisSetPath SelectAxisSetPath(const AxisSetInputs& in) {
    if (!in.isPaused && !in.pausePend) return in.running ? AxisSetPath::Refused : AxisSetPath::Direct;
    // Reached with a pause confirmed or pending; a pending one fails here too, so it ends in
    // Refused.
    const bool rezero = in.isPaused && !in.pausePend && !in.resumePend && !in.stopPend && !in.resetPend &&
                        !in.reverseRunning && !in.macroRunning && in.recutPhase == 0 && in.axis != 4 &&
                        in.allowInPause;
    return rezero ? AxisSetPath::Rezero : AxisSetPath::Refused;
}

bool AxisPositionConfirmed(double read, double requested) {
    // A NaN on either side compares false and so counts as not confirmed.
    return std::fabs(read - requested) < kConfirmToleranceMm;
}

bool ManualCommandBlocked(const AlarmInputs& in, bool withLimits) {
    if (in.eStopInput || in.eStopLatched || in.needsReset) return true;
    return withLimits && (in.limitX || in.limitY || in.limitZ);
}
