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

bool SameWrittenCoordinate(double a, double b) {
    return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

constexpr double kTwoPi = 2 * std::numbers::pi;

// The sweep from start to end in the arc's direction, a whole turn for an end angle equal to the
// start's.
double SweepApart(bool clockwise, double startX, double startY, double endX, double endY, double i,
                  double j) {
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

}  // namespace

bool ArcEndMeetsStart(double startX, double startY, double endX, double endY) {
    return SameStoredCoordinate(startX, endX) && SameStoredCoordinate(startY, endY);
}

ArcClosure WrittenArcClosure(bool clockwise, double startX, double startY, double endX, double endY, double i,
                             double j) {
    if (SameWrittenCoordinate(startX, endX) && SameWrittenCoordinate(startY, endY))
        return ArcClosure::FullTurn;
    const double sweep = SweepApart(clockwise, startX, startY, endX, endY, i, j);
    return std::fabs(sweep) < std::numbers::pi ? ArcClosure::UnderHalfTurn : ArcClosure::HalfTurnOrMore;
}

double ArcSweepAngle(bool clockwise, double startX, double startY, double endX, double endY, double i,
                     double j, ArcClosure closure) {
    const double r = std::sqrt(i * i + j * j);
    if (!(r > 0)) return 0;
    const double fullTurn = clockwise ? -kTwoPi : kTwoPi;
    if (closure == ArcClosure::FullTurn) return fullTurn;
    if (closure == ArcClosure::Unknown && ArcEndMeetsStart(startX, startY, endX, endY)) return fullTurn;
    const double d = SweepApart(clockwise, startX, startY, endX, endY, i, j);
    // Stored ends within rounding of each other may coincide or swap sides, and the wrap would
    // turn a written tiny arc into a whole turn, or the other way round: the written values decide.
    if (closure == ArcClosure::UnderHalfTurn && std::fabs(d) > 1.5 * std::numbers::pi) return 0;
    if (closure == ArcClosure::HalfTurnOrMore && std::fabs(d) < 0.5 * std::numbers::pi) return fullTurn;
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
