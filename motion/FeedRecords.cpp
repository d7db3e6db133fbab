/*
 * Gives lines their start speed, end speed and feed. Forward lines keep their planned speeds, or
 * run at one fallback speed when they have none. Reversed lines are planned one at a time: the
 * speed carried over from the previous line sets the start, and a backward pass over the coming
 * collinear lines limits the end so that the machine can stop in time. The carry links one call to
 * the next, so reversed lines must be planned in the order they run.
 */
#include "motion/FeedRecords.h"

#include <algorithm>
#include <cmath>

namespace {

double Norm(const std::array<double, 3>& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

double Dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

std::array<double, 3> Difference(const std::array<double, 3>& to, const std::array<double, 3>& from) {
    return {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
}

double AccelAlong(const PlannerConfig& limits, const std::array<double, 3>& u) {
    return DirectionAccelLimit(limits, u[0], u[1], u[2]);
}

double LineCap(const PlannerConfig& limits, bool rapid, double revFeed, const std::array<double, 3>& u) {
    // For a rapid, 1e9 leaves the axis limits to decide.
    return ReverseSpeedCap(limits, rapid ? 1e9 : revFeed, u);
}

// Highest speed at the start of ahead[0] from which the machine can still come to rest at the end
// of the collinear run that begins there (0 when the run is empty).
double StopLimitAhead(const std::array<double, 3>& u, std::span<const ReverseLine> ahead,
                      const PlannerConfig& limits, double revFeed, double ownCap, double ownAccel) {
    struct Piece {
        double length, cap, accel;
    };
    std::array<Piece, kReverseLookahead> run;
    std::size_t n = 0;
    std::array<double, 3> previous = u;
    double distance = 0;
    double highestCap = ownCap;
    double lowestAccel = ownAccel;
    for (const ReverseLine& next : ahead) {
        if (n == run.size()) break;
        const std::array<double, 3> d = Difference(next.to, next.from);
        const double length = Norm(d);
        // Written this way round so that a NaN length also ends the run; what follows counts as a
        // stop.
        if (!(length > 1e-9)) break;
        const std::array<double, 3> w = {d[0] / length, d[1] / length, d[2] / length};
        // Compared with its neighbour, not with the first line, so a gentle curve of many short
        // lines stays one run.
        if (Dot(previous, w) < kReverseCollinearDot) break;
        const double cap = LineCap(limits, next.rapid, revFeed, w);
        const double accel = AccelAlong(limits, w);
        run[n++] = Piece{length, cap, accel};
        previous = w;
        distance += length;
        highestCap = std::max(highestCap, cap);
        lowestAccel = std::min(lowestAccel, accel);
        // Far enough: from any allowed speed the machine stops within what was read.
        if (lowestAccel > 0 && distance * 2 * lowestAccel >= highestCap * highestCap) break;
    }
    // Works back from rest at the far end. At 500 mm/s2 a last piece of 4 mm may be entered at
    // 63.2 mm/s, and another 4 mm before it at 89.4 mm/s, unless a cap is lower.
    double v = 0;
    for (std::size_t k = n; k-- > 0;) {
        v = std::min(run[k].cap, std::sqrt(v * v + 2 * run[k].accel * run[k].length));
    }
    return v;
}

}  // namespace

double ForwardFallbackSpeed(const MotionSegment& line, const AxisMaxSpeeds& axisMax,
                            const ForwardFeedState& feed) {
    double v;
    if (line.code == 0) {
        v = AxisLimitedSpeed(axisMax, line.x1 - line.x0, line.y1 - line.y0, line.z1 - line.z0);
    } else if (line.feed > 0) {
        v = line.feed;
    } else if (feed.feedMode == 0) {
        v = std::max(1.0, feed.defaultFeed) / 60.0;
    } else {
        v = std::max(0.0, feed.cutFeed) * feed.feedFactor / 60.0;
    }
    if (!(v > 0) || !std::isfinite(v)) v = kMinRecordSpeed;
    return v;
}

SegmentRecord BuildForwardRecord(const MotionSegment& line, double fallbackSpeed,
                                 const std::array<double, 3>* resumeStart) {
    SegmentRecord r;
    double x0 = line.x0, y0 = line.y0, z0 = line.z0, z1 = line.z1;
    if (resumeStart != nullptr) {
        x0 = (*resumeStart)[0];
        y0 = (*resumeStart)[1];
        z0 = (*resumeStart)[2];
        // A level line stays level at the height of the pause instead of sloping back to its
        // programmed Z.
        if (std::fabs(line.z1 - line.z0) < 1e-9) z1 = (*resumeStart)[2];
    }
    r.x0 = static_cast<float>(x0);
    r.y0 = static_cast<float>(y0);
    r.z0 = static_cast<float>(z0);
    r.x1 = static_cast<float>(line.x1);
    r.y1 = static_cast<float>(line.y1);
    r.z1 = static_cast<float>(z1);
    // One positive value marks the line as planned, so a vStart of 0 beside a positive feed is
    // kept.
    const bool planned = line.vStart > 0 || line.vEnd > 0 || line.feed > 0;
    r.vStart = static_cast<float>(planned ? line.vStart : fallbackSpeed);
    r.vEnd = static_cast<float>(planned ? line.vEnd : fallbackSpeed);
    r.feed = static_cast<float>(planned ? line.feed : fallbackSpeed);
    r.flags = line.code == 0 ? kSegmentFlagRapid : 0;
    return r;
}

double ReverseSpeedCap(const PlannerConfig& limits, double start, const std::array<double, 3>& u) {
    double cap = start;
    const double vmax[3] = {limits.vMaxX, limits.vMaxY, limits.vMaxZ};
    for (int k = 0; k < 3; ++k) {
        const double share = std::fabs(u[static_cast<std::size_t>(k)]);
        // Limits are in mm/min: with 6000 on X and Y, direction (0.6, 0.8, 0) allows 166.7 and 125
        // mm/s, so Y decides.
        if (share > 1e-9) cap = std::min(cap, vmax[k] / 60.0 / share);
    }
    return cap;
}

ReverseSpeeds PlanReverseRecord(const ReverseLine& line, std::span<const ReverseLine> ahead,
                                const PlannerConfig& limits, double revFeed, ReverseCarry& carry) {
    const std::array<double, 3> d = Difference(line.to, line.from);
    const double length = Norm(d);
    ReverseSpeeds s;
    if (!(length > 1e-9)) {
        // The carry stays untouched, so the next real line still joins the one before this.
        s.vStart = s.vEnd = s.feed = std::max(kMinRecordSpeed, carry.valid ? carry.endSpeed : 0.0);
        return s;
    }
    const std::array<double, 3> u = {d[0] / length, d[1] / length, d[2] / length};
    const double cap = LineCap(limits, line.rapid, revFeed, u);
    const double accel = AccelAlong(limits, u);
    // The first line and a line after a corner start from rest.
    const double vIn =
        carry.valid && Dot(u, carry.dir) >= kReverseCollinearDot ? std::min(carry.endSpeed, cap) : 0.0;
    const double stopLimit = StopLimitAhead(u, ahead, limits, revFeed, cap, accel);
    s.vEnd = std::min({cap, stopLimit, std::sqrt(2 * accel * length + vIn * vIn)});
    // Braking inside the line is bounded too; with consistent limits this changes nothing.
    s.vStart = std::min(vIn, std::sqrt(s.vEnd * s.vEnd + 2 * accel * length));
    // Peak of speeding up and then braking within the length: from rest to rest over 4 mm at 500
    // mm/s2 it is 44.7 mm/s, reached halfway.
    s.feed = std::max(kMinRecordSpeed,
                      std::min(cap, std::sqrt((s.vEnd * s.vEnd + s.vStart * s.vStart) / 2 + accel * length)));
    carry.valid = true;
    carry.dir = u;
    carry.endSpeed = s.vEnd;
    return s;
}
