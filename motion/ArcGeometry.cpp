#include "motion/ArcGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double ArcSweepAngle(bool clockwise, double startX, double startY, double endX, double endY, double i,
                     double j) {
    const double r = std::sqrt(i * i + j * j);
    if (!(r > 0)) return 0;
    constexpr double kTwoPi = 2 * std::numbers::pi;
    if (std::fabs(endX - startX) < 1e-6 && std::fabs(endY - startY) < 1e-6) {
        return clockwise ? -kTwoPi : kTwoPi;
    }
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

std::size_t ArcChordCount(double absSweep, double radius) {
    const double byAngle = std::ceil(absSweep / 0.05);
    const double byLength = std::ceil(absSweep * radius / 5.0);
    const double n = std::max({2.0, byAngle, byLength});
    if (!(n <= static_cast<double>(kMaxArcChords))) return kMaxArcChords + 1;
    return static_cast<std::size_t>(n);
}
