// A plain, step-by-step model of the planner: separate passes, full smoothing sweeps, nothing
// fused or skipped. The real planner must give the same speeds to the last bit.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "motion/MotionPlanner.h"
#include "motion/MotionSegment.h"

namespace plantest {

struct Vec {
    double x, y, z;
};

// Works from the end points instead of the stored length, which is not filled in until RefPlanRun.
// Keep the plain square root: std::hypot may round differently in the last bit.
inline double RefLength(const MotionSegment& s) {
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, dz = s.z1 - s.z0;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Divisions as the planner rounds them: the direction by one reciprocal of the length, an axis
// limit along it as the limit times 1/|u|.
inline Vec RefUnit(const MotionSegment& s) {
    const double l = RefLength(s);
    // A line without length gets the zero vector, for which RefAlong returns infinity, so callers
    // test the length before they use a limit.
    if (l <= 1e-12) return {0, 0, 0};
    const double inverse = 1 / l;
    return {(s.x1 - s.x0) * inverse, (s.y1 - s.y0) * inverse, (s.z1 - s.z0) * inverse};
}

// The tightest of the three axis values along u (axes with |u| <= 1e-9 left out).
inline double RefAlong(Vec u, double x, double y, double z) {
    // For u = (0.6, 0.8, 0) and 100 on each axis the candidates are 166.7 and 125, so the result
    // is 125, above the limit of a single axis.
    double a = std::numeric_limits<double>::infinity();
    if (std::fabs(u.x) > 1e-9) a = std::min(a, x * (1 / std::fabs(u.x)));
    if (std::fabs(u.y) > 1e-9) a = std::min(a, y * (1 / std::fabs(u.y)));
    if (std::fabs(u.z) > 1e-9) a = std::min(a, z * (1 / std::fabs(u.z)));
    return a;
}

inline double RefAccel(const PlannerConfig& c, Vec u) {
    return RefAlong(u, c.accelX, c.accelY, c.accelZ);
}

// Highest speed through the corner from a to b, never above either feed. Both feeds must already
// be capped. For a right angle with acc 100 and delta 0.05, f is 0.7071 and the speed is sqrt(5 /
// 0.2929) = 4.13 mm/s; for a full reversal f is 0 and it is sqrt(5) = 2.24.
inline double RefJunction(const PlannerConfig& c, const MotionSegment& a, const MotionSegment& b) {
    const double delta = std::max(c.junctionDev, 0.001);
    if (a.sourceIndex == b.sourceIndex) return std::min(a.feed, b.feed);
    if (RefLength(a) <= 1e-12 || RefLength(b) <= 1e-12) return 0;
    const Vec ua = RefUnit(a), ub = RefUnit(b);
    // Rounding can push the product of two unit vectors just past -1 or 1, and below -1 the square
    // root for f would be NaN.
    const double cosine = std::clamp(ua.x * ub.x + ua.y * ub.y + ua.z * ub.z, -1.0, 1.0);
    if (cosine > 0.999999) return std::min(a.feed, b.feed);
    const double f = std::sqrt((1 + cosine) / 2);
    if (1 - f <= 1e-9) return std::min(a.feed, b.feed);
    const double acc = std::min(RefAccel(c, ub), RefAccel(c, ua));
    const double v = std::sqrt(std::max(0.0, acc * delta / (1 - f)));
    return std::min(v, std::min(a.feed, b.feed));
}

// Plans the lines in [first, end) from rest to rest. The n + 1 entries of v are the speeds at the
// nodes: v[k] is where line k starts and v[k + 1] where it ends. After the corner limits, each
// later pass can only lower a node, so the order of the passes is part of the result.
inline void RefPlanRun(const PlannerConfig& c, std::vector<MotionSegment>& segs, std::size_t first,
                       std::size_t end) {
    const std::size_t n = end - first;
    auto seg = [&](std::size_t k) -> MotionSegment& { return segs[first + k]; };
    for (std::size_t k = 0; k < n; ++k) {
        MotionSegment& s = seg(k);
        s.length = RefLength(s);
        if (s.length > 1e-12) {
            // Axis speeds are in mm/min and feeds in mm/s, hence the 60. The lowered feed is
            // written back, and the corner speeds below depend on it.
            s.feed = std::min(s.feed, RefAlong(RefUnit(s), c.vMaxX / 60, c.vMaxY / 60, c.vMaxZ / 60));
        } else {
            s.feed = 0;
        }
    }
    std::vector<double> v(n + 1, 0.0);
    for (std::size_t k = 1; k < n; ++k) v[k] = seg(k).stopHere ? 0 : RefJunction(c, seg(k - 1), seg(k));
    auto accel = [&](std::size_t k) { return RefAccel(c, RefUnit(seg(k))); };
    // Backward pass: the fastest start from which line k can still brake to v[k + 1]. With 100
    // mm/s2 over 10 mm to a stop that is sqrt(2000) = 44.7 mm/s. The test comes before the
    // decrement, so the unsigned k reaches 0 without wrapping.
    for (std::size_t k = n; k-- > 0;) {
        const MotionSegment& s = seg(k);
        if (s.length <= 1e-12) {
            v[k] = 0;
            continue;
        }
        v[k] =
            std::min({v[k], std::sqrt(std::max(0.0, 2 * accel(k) * s.length + v[k + 1] * v[k + 1])), s.feed});
    }
    for (std::size_t k = 0; k < n; ++k) {
        const MotionSegment& s = seg(k);
        if (s.length <= 1e-12) {
            v[k + 1] = 0;
            continue;
        }
        // This limit only bites while speeding up and never goes below v[k], so the braking limits
        // from the pass before still hold.
        v[k + 1] =
            std::min({v[k + 1], std::sqrt(std::max(0.0, 2 * accel(k) * s.length + v[k] * v[k])), s.feed});
    }
    if (c.sCurve) {
        const double jerk = std::max(c.jerk, 1.0);
        // Deceleration of the line that follows, 0 at a stop. It lets braking build up by no more
        // than jerk times the duration of a line.
        double aNext = 0;
        for (std::size_t k = n; k-- > 0;) {
            const MotionSegment& s = seg(k);
            if (s.length <= 1e-12) {
                aNext = 0;
                continue;
            }
            const double ve = v[k + 1], vs = v[k];
            if (ve < vs) {
                // For 10 mm from 10 to 0 with jerk 2, t is 2 s; the three limits are the axis
                // value, 0 + 4 and sqrt(40) = 6.3. With 4 the start drops to sqrt(80) = 8.94.
                const double t = 2 * s.length / std::max(1e-9, vs + ve);
                const double aLim = std::min(
                    {accel(k), aNext + jerk * t, std::sqrt(std::max(0.0, 2 * jerk * (s.feed - ve)))});
                v[k] = std::min(v[k], std::sqrt(std::max(0.0, aLim) * 2 * s.length + ve * ve));
            }
            // Has to follow the update of v[k], so that the line before builds on the deceleration
            // really used.
            aNext = std::max(0.0, (v[k] * v[k] - ve * ve) / (2 * s.length));
        }
        double aPrev = 0;
        // The mirror image for speeding up, working forward from the acceleration of the line
        // before.
        for (std::size_t k = 0; k < n; ++k) {
            const MotionSegment& s = seg(k);
            if (s.length <= 1e-12) {
                aPrev = 0;
                continue;
            }
            const double vs = v[k], ve = v[k + 1];
            if (vs < ve) {
                const double t = 2 * s.length / std::max(1e-9, vs + ve);
                const double aLim = std::min(
                    {accel(k), aPrev + jerk * t, std::sqrt(std::max(0.0, 2 * jerk * (s.feed - vs)))});
                v[k + 1] = std::min(v[k + 1], std::sqrt(std::max(0.0, aLim) * 2 * s.length + vs * vs));
            }
            aPrev = std::max(0.0, (v[k + 1] * v[k + 1] - vs * vs) / (2 * s.length));
        }
        // Lowers the node between lines idx - 1 and idx when acceleration drops there by more than
        // jerk times the mean duration of both lines. It solves for the speed with that budget
        // held fixed. For 10 mm lines, jerk 2 and speeds 0, 8.94, 0 the budget is 4.47 against a
        // drop of 8, which gives sqrt(4.47 / 0.1) = 6.69.
        auto visit = [&](std::size_t idx) {
            const double l1 = seg(idx - 1).length, l2 = seg(idx).length;
            const double vc = v[idx], vp = v[idx - 1], vn = v[idx + 1];
            if (l1 <= 1e-12 || l2 <= 1e-12 || vc <= 1e-9) return false;
            const double budget =
                jerk * 0.5 * (2 * l2 / std::max(1e-9, vc + vn) + 2 * l1 / std::max(1e-9, vc + vp));
            const double a1 = (vc * vc - vp * vp) / (2 * l1), a2 = (vn * vn - vc * vc) / (2 * l2);
            if (budget >= a1 - a2) return false;
            double lowered = std::sqrt(std::max(
                0.0, (vp * vp / (2 * l1) + budget + vn * vn / (2 * l2)) / (1 / (2 * l1) + 1 / (2 * l2))));
            // Below this speed a neighbour could no longer be reached within its axis limit. From
            // vp = 50 with 100 mm/s2 over 10 mm the node cannot go under sqrt(2500 - 2000) = 22.4.
            const double floor =
                std::sqrt(std::max({0.0, vp * vp - 2 * accel(idx - 1) * l1, vn * vn - 2 * accel(idx) * l2}));
            lowered = std::max(lowered, floor);
            if (!(lowered < vc)) return false;
            v[idx] = lowered;
            return true;
        };
        // Nodes change in place, so a visit sees what the one before it left, and the alternating
        // direction affects the last bits. The end nodes are not visited and stay at 0.
        for (int sweep = 0; sweep < 32 && n >= 2; ++sweep) {
            bool changed = false;
            if (sweep % 2 == 0) {
                // The |= always calls visit; a short-circuit || would skip the nodes after the
                // first change.
                for (std::size_t idx = 1; idx <= n - 1; ++idx) changed |= visit(idx);
            } else {
                for (std::size_t idx = n - 1; idx >= 1; --idx) changed |= visit(idx);
            }
            if (!changed) break;
        }
    }
    for (std::size_t k = 0; k < n; ++k) {
        // Neighbouring lines copy the same node, so the end of one equals the start of the next
        // exactly.
        seg(k).vStart = v[k];
        seg(k).vEnd = v[k + 1];
    }
}

// Splits the program at everything that is not a line and plans each stretch on its own, so motion
// comes to rest there. The segments between the runs are left untouched.
inline void RefPlan(const PlannerConfig& c, std::vector<MotionSegment>& segs) {
    std::size_t k = 0;
    while (k < segs.size()) {
        if (segs[k].kind != 1 || segs[k].isMcode) {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end < segs.size() && segs[end].kind == 1 && !segs[end].isMcode) ++end;
        RefPlanRun(c, segs, k, end);
        k = end;
    }
}

}  // namespace plantest
