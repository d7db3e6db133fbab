#include "motion/ArcGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Distance between neighbouring 32-bit floats at the size of v (v finite).
double FloatStepAt(double v) {
    int exponent = 0;
    static_cast<void>(std::frexp(v, &exponent));  // |v| = m * 2^exponent, 0.5 <= m < 1
    return std::ldexp(1.0, exponent - std::numeric_limits<float>::digits);
}

bool SameStoredCoordinate(double a, double b) {
    constexpr double kFloatSteps = 4;
    const double size = std::max(std::fabs(a), std::fabs(b));
    if (!std::isfinite(size)) return false;
    return std::fabs(a - b) <= std::max(1e-6, kFloatSteps * FloatStepAt(size));
}

}  // namespace

bool ArcEndMeetsStart(double startX, double startY, double endX, double endY) {
    return SameStoredCoordinate(startX, endX) && SameStoredCoordinate(startY, endY);
}

double ArcSweepAngle(bool clockwise, double startX, double startY, double endX, double endY, double i,
                     double j) {
    const double r = std::sqrt(i * i + j * j);
    if (!(r > 0)) return 0;
    constexpr double kTwoPi = 2 * std::numbers::pi;
    if (ArcEndMeetsStart(startX, startY, endX, endY)) return clockwise ? -kTwoPi : kTwoPi;
    const double cx = startX + i;
    const double cy = startY + j;
    double d = std::atan2(endY - cy, endX - cx) - std::atan2(startY - cy, startX - cx);
    if (clockwise) {
        if (d >= 0) d -= kTwoPi;
    } else {
        if (d <= 0) d += kTwoPi;
    }
    return d;
}

double ArcEndTolerance(double radius) {
    return std::min(2.0, std::max(0.1, 0.001 * radius));
}

bool ArcEndOnCircle(double startX, double startY, double endX, double endY, double i, double j) {
    const double radius = std::hypot(i, j);
    if (!(radius > 0)) return true;
    const double endRadius = std::hypot(endX - (startX + i), endY - (startY + j));
    return std::fabs(endRadius - radius) <= ArcEndTolerance(radius);
}

std::size_t ArcChordCount(double absSweep, double radius) {
    const double byAngle = std::ceil(absSweep / 0.05);
    const double byLength = std::ceil(absSweep * radius / 5.0);
    const double n = std::max({2.0, byAngle, byLength});
    if (!(n <= static_cast<double>(kMaxArcChords))) return kMaxArcChords + 1;
    return static_cast<std::size_t>(n);
}
