#include "motion/MotionPlanner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

#include "core/LogChannels.h"
#include "motion/PlanDump.h"

namespace {

constexpr double kTinyLength = 1e-12;  // mm: a segment this short does not move
constexpr double kTinyAxis = 1e-9;     // |u| at or below this: the axis takes no part
constexpr int kMaxSmoothingSweeps = 32;

bool IsPlannedLine(const MotionSegment& s) {
    return s.kind == 1 && s.isMcode == 0;
}

// 1/|u| per axis of a unit direction: an axis limit times it is that axis's limit along the
// direction. 0 for an axis with |u| <= 1e-9, which imposes nothing.
struct AxisStretch {
    double x = 0, y = 0, z = 0;
};

[[gnu::always_inline]] inline AxisStretch StretchOf(double ux, double uy, double uz) {
    AxisStretch r;
    if (std::fabs(ux) > kTinyAxis) r.x = 1.0 / std::fabs(ux);
    if (std::fabs(uy) > kTinyAxis) r.y = 1.0 / std::fabs(uy);
    if (std::fabs(uz) > kTinyAxis) r.z = 1.0 / std::fabs(uz);
    return r;
}

// The smallest of the three axis values scaled to the direction; +infinity when no axis moves.
[[gnu::always_inline]] inline double TightestAlong(const AxisStretch& r, double x, double y, double z) {
    double limit = std::numeric_limits<double>::infinity();
    if (r.x > 0) limit = std::min(limit, x * r.x);
    if (r.y > 0) limit = std::min(limit, y * r.y);
    if (r.z > 0) limit = std::min(limit, z * r.z);
    return limit;
}

// What a junction needs of one segment: its unit direction (0 when it does not move), length,
// axis stretch, direction acceleration limit, feed and source block.
struct SegmentDirection {
    double ux = 0, uy = 0, uz = 0;
    double length = 0;
    AxisStretch stretch;
    double accel = 0;
    double feed = 0;
    std::int32_t source = -1;
};

// The planning loop calls these once per segment: keep them inline.
[[gnu::always_inline]] inline SegmentDirection DirectionOf(const PlannerConfig& config,
                                                           const MotionSegment& s) {
    SegmentDirection d;
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, dz = s.z1 - s.z0;
    d.length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d.length > kTinyLength) {
        const double inverse = 1.0 / d.length;
        d.ux = dx * inverse;
        d.uy = dy * inverse;
        d.uz = dz * inverse;
    }
    d.stretch = StretchOf(d.ux, d.uy, d.uz);
    d.accel = TightestAlong(d.stretch, config.accelX, config.accelY, config.accelZ);
    d.feed = s.feed;
    d.source = s.sourceIndex;
    return d;
}

// The corner rule, shared by MotionPlanner::JunctionSpeed and the planning loop so both agree
// to the last bit.
[[gnu::always_inline]] inline double CornerSpeed(const SegmentDirection& a, const SegmentDirection& b,
                                                 double delta) {
    const double feedCap = std::min(a.feed, b.feed);
    // Chords of one arc and the pieces of one split rapid flow through at full feed.
    if (a.source == b.source) return feedCap;
    if (a.length <= kTinyLength || b.length <= kTinyLength) return 0.0;
    const double c = std::clamp(a.ux * b.ux + a.uy * b.uy + a.uz * b.uz, -1.0, 1.0);
    if (c > 0.999999) return feedCap;
    const double f = std::sqrt((1.0 + c) / 2.0);
    if (1.0 - f <= 1e-9) return feedCap;
    const double accel = std::min(b.accel, a.accel);
    const double v = std::sqrt(std::max(0.0, accel * delta / (1.0 - f)));
    return std::min(v, feedCap);
}

// Per-run scratch, entry k: segment k's length, capped feed and acceleration limit, and the
// junction speed v[k] into it; entry n holds only v[n], the end of the run.
struct RunEntry {
    double length;
    double feed;
    double accel;
    double v;
};

// min(v, sqrt(x)), without the square root when v is plainly the smaller: then v² < x holds
// even with the rounding of both products, so the root would round to v or above. Most
// speeds are held by a corner or a feed, not by the distance to the next one, so the passes
// mostly skip the root and no longer wait for it from one segment to the next.
[[gnu::always_inline]] inline double MinWithRoot(double v, double x) {
    if (v * v < x * (1.0 - 1e-15)) return v;
    return std::min(v, std::sqrt(x));
}

void BackwardPass(RunEntry* e, std::size_t n) {
    for (std::size_t k = n; k-- > 0;) {
        if (e[k].length <= kTinyLength) {
            e[k].v = 0.0;
            continue;
        }
        const double reach2 = std::max(0.0, 2.0 * e[k].accel * e[k].length + e[k + 1].v * e[k + 1].v);
        e[k].v = MinWithRoot(std::min(e[k].v, e[k].feed), reach2);
    }
}

void ForwardPass(RunEntry* e, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) {
        if (e[k].length <= kTinyLength) {
            e[k + 1].v = 0.0;
            continue;
        }
        const double reach2 = std::max(0.0, 2.0 * e[k].accel * e[k].length + e[k].v * e[k].v);
        e[k + 1].v = MinWithRoot(std::min(e[k + 1].v, e[k].feed), reach2);
    }
}

// Limits each decelerating segment so its deceleration grows from the next one's by at most
// jerk times its own duration.
void JerkBackwardPass(RunEntry* e, std::size_t n, double jerk) {
    double aNext = 0.0;
    for (std::size_t k = n; k-- > 0;) {
        const double length = e[k].length;
        if (length <= kTinyLength) {
            aNext = 0.0;
            continue;
        }
        const double ve = e[k + 1].v;
        const double vs = e[k].v;
        if (ve < vs) {
            const double t = 2.0 * length / std::max(1e-9, vs + ve);
            const double aLim = std::min(std::min(e[k].accel, aNext + jerk * t),
                                         std::sqrt(std::max(0.0, 2.0 * jerk * (e[k].feed - ve))));
            e[k].v = MinWithRoot(vs, std::max(0.0, aLim) * 2.0 * length + ve * ve);
        }
        aNext = std::max(0.0, (e[k].v * e[k].v - ve * ve) / (2.0 * length));
    }
}

void JerkForwardPass(RunEntry* e, std::size_t n, double jerk) {
    double aPrev = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double length = e[k].length;
        if (length <= kTinyLength) {
            aPrev = 0.0;
            continue;
        }
        const double vs = e[k].v;
        const double ve = e[k + 1].v;
        if (vs < ve) {
            const double t = 2.0 * length / std::max(1e-9, vs + ve);
            const double aLim = std::min(std::min(e[k].accel, aPrev + jerk * t),
                                         std::sqrt(std::max(0.0, 2.0 * jerk * (e[k].feed - vs))));
            e[k + 1].v = MinWithRoot(ve, std::max(0.0, aLim) * 2.0 * length + vs * vs);
        }
        aPrev = std::max(0.0, (e[k + 1].v * e[k + 1].v - vs * vs) / (2.0 * length));
    }
}

// One smoothing step at junction idx; true when it lowered v[idx].
[[gnu::always_inline]] inline bool SmoothJunction(RunEntry* e, std::size_t idx, double jerk) {
    const double l1 = e[idx - 1].length;
    const double l2 = e[idx].length;
    const double v = e[idx].v;
    if (l1 <= kTinyLength || l2 <= kTinyLength || v <= 1e-9) return false;
    const double vp = e[idx - 1].v;
    const double vn = e[idx + 1].v;
    // The jerk budget: J times the mean duration of the two segments.
    const double budget =
        jerk * 0.5 * (2.0 * l2 / std::max(1e-9, v + vn) + 2.0 * l1 / std::max(1e-9, v + vp));
    const double a1 = (v * v - vp * vp) / (2.0 * l1);
    const double a2 = (vn * vn - v * v) / (2.0 * l2);
    if (budget >= a1 - a2) return false;
    double lowered = std::sqrt(std::max(
        0.0, (vp * vp / (2.0 * l1) + budget + vn * vn / (2.0 * l2)) / (1.0 / (2.0 * l1) + 1.0 / (2.0 * l2))));
    // Lowering the junction must not make either neighbour brake harder than its limit allows.
    // (A floor of 0 cannot raise it: skip that root.)
    const double floor2 =
        std::max(0.0, std::max(vp * vp - 2.0 * e[idx - 1].accel * l1, vn * vn - 2.0 * e[idx].accel * l2));
    if (floor2 > 0.0) lowered = std::max(lowered, std::sqrt(floor2));
    if (!(lowered < v)) return false;
    e[idx].v = lowered;
    return true;
}

// Index lists of the smoothing sweeps.
struct SweepLists {
    std::vector<std::size_t> candidates;  // junctions the current sweep must visit, in its order
    std::vector<std::size_t> changed;     // junctions the current sweep lowered, in its order
};

// Alternating sweeps over the interior junctions until one changes nothing (at most 32).
// A junction whose three speeds did not change since it was last visited cannot change, so
// after a first full sweep each sweep visits only the neighbours of the previous sweep's
// changes, and the junction after each change in its own direction; the result is that of
// full sweeps, at a cost that follows the changes instead of the run length.
void SmoothingSweeps(RunEntry* e, std::size_t n, double jerk, SweepLists& lists) {
    if (n < 2) return;
    const std::size_t last = n - 1;  // interior junctions are 1 .. n-1
    lists.changed.clear();
    for (std::size_t idx = 1; idx <= last; ++idx) {
        if (SmoothJunction(e, idx, jerk)) lists.changed.push_back(idx);
    }
    for (int sweep = 1; sweep < kMaxSmoothingSweeps && !lists.changed.empty(); ++sweep) {
        const bool ascending = sweep % 2 == 0;
        // The previous sweep ran the other way: walk its changes backwards to get this sweep's
        // order, each with both neighbours, without repeats.
        lists.candidates.clear();
        for (auto it = lists.changed.rbegin(); it != lists.changed.rend(); ++it) {
            const std::size_t m = *it;
            const std::size_t around[3] = {ascending ? m - 1 : m + 1, m, ascending ? m + 1 : m - 1};
            for (std::size_t j : around) {
                if (j < 1 || j > last) continue;
                if (!lists.candidates.empty()) {
                    const std::size_t previous = lists.candidates.back();
                    if (ascending ? j <= previous : j >= previous) continue;
                }
                lists.candidates.push_back(j);
            }
        }
        lists.changed.clear();
        // Visit the candidates in order; a change also sends the sweep on to the next junction.
        std::size_t next = 0;  // candidate cursor
        bool follow = false;   // the junction after the last visited one must be visited
        std::size_t idx = 0;
        for (;;) {
            std::size_t target;
            if (follow) {
                target = ascending ? idx + 1 : idx - 1;
                if (target < 1 || target > last) follow = false;
            }
            if (!follow) {
                if (next == lists.candidates.size()) break;
                target = lists.candidates[next];
            }
            while (next < lists.candidates.size() &&
                   (ascending ? lists.candidates[next] <= target : lists.candidates[next] >= target)) {
                ++next;
            }
            idx = target;
            follow = SmoothJunction(e, idx, jerk);
            if (follow) lists.changed.push_back(idx);
        }
    }
}

// Working memory of one plan, reused by every run: the entries grow to the longest run (and
// the sweeps' lists to their longest), a few times per plan at most, never per segment.
struct PlanScratch {
    std::unique_ptr<RunEntry[]> entries;
    std::size_t capacity = 0;
    SweepLists lists;

    // Room for count entries; what they held before is not kept.
    RunEntry* Room(std::size_t count) {
        if (count > capacity) {
            entries.reset();
            capacity = std::max(count, 2 * capacity);
            entries = std::make_unique_for_overwrite<RunEntry[]>(capacity);
        }
        return entries.get();
    }
};

// Plans the run [first, end): gathers the segment terms and junction speeds, runs the passes
// and writes the speeds back.
void PlanRunAt(const MotionPlanner& planner, std::vector<MotionSegment>& segments, std::size_t first,
               std::size_t end, PlanScratch& scratch) {
    const PlannerConfig& config = planner.Config();
    const double delta = planner.EffectiveJunctionDev();
    const double capX = config.vMaxX / 60.0, capY = config.vMaxY / 60.0, capZ = config.vMaxZ / 60.0;

    const std::size_t n = end - first;
    RunEntry* e = scratch.Room(n + 1);
    SegmentDirection previous;
    for (std::size_t k = first; k < end; ++k) {
        MotionSegment& s = segments[k];
        SegmentDirection d = DirectionOf(config, s);
        double feed = s.feed;
        if (d.length > kTinyLength) {
            feed = std::min(feed, TightestAlong(d.stretch, capX, capY, capZ));
        } else {
            feed = 0.0;
        }
        s.length = d.length;
        s.feed = feed;
        d.feed = feed;
        const std::size_t i = k - first;
        double v = 0.0;
        if (i > 0 && !s.stopHere) v = CornerSpeed(previous, d, delta);
        e[i] = RunEntry{d.length, feed, d.accel, v};
        previous = d;
    }
    e[n] = RunEntry{0.0, 0.0, 0.0, 0.0};

    BackwardPass(e, n);
    ForwardPass(e, n);
    if (config.sCurve) {
        const double jerk = planner.EffectiveJerk();
        JerkBackwardPass(e, n, jerk);
        JerkForwardPass(e, n, jerk);
        SmoothingSweeps(e, n, jerk, scratch.lists);
    }
    for (std::size_t i = 0; i < n; ++i) {
        MotionSegment& s = segments[first + i];
        s.vStart = e[i].v;
        s.vEnd = e[i + 1].v;
    }
}

}  // namespace

double DirectionAccelLimit(const PlannerConfig& config, double ux, double uy, double uz) {
    return TightestAlong(StretchOf(ux, uy, uz), config.accelX, config.accelY, config.accelZ);
}

// A deviation of 0.001 mm or less (or an unset one) counts as 0.001.
double MotionPlanner::EffectiveJunctionDev() const {
    return config_.junctionDev > 0.001 ? config_.junctionDev : 0.001;
}

double MotionPlanner::EffectiveJerk() const {
    return config_.jerk > 1.0 ? config_.jerk : 1.0;
}

double MotionPlanner::JunctionSpeed(const MotionSegment& a, const MotionSegment& b) const {
    return CornerSpeed(DirectionOf(config_, a), DirectionOf(config_, b), EffectiveJunctionDev());
}

void MotionPlanner::PlanRun(std::vector<MotionSegment>& segments, std::size_t first, std::size_t end) const {
    end = std::min(end, segments.size());
    if (first >= end) return;
    PlanScratch scratch;
    PlanRunAt(*this, segments, first, end, scratch);
}

void MotionPlanner::Plan(std::vector<MotionSegment>& segments) const {
    PlanScratch scratch;
    std::size_t k = 0;
    while (k < segments.size()) {
        if (!IsPlannedLine(segments[k])) {
            ++k;
            continue;
        }
        std::size_t end = k + 1;
        while (end < segments.size() && IsPlannedLine(segments[end])) ++end;
        PlanRunAt(*this, segments, k, end, scratch);
        k = end;
    }
    // Format before taking the log's lock: a long program must not hold up the other writers.
    if (DiagLog.IsEnabled()) {
        const std::string text = FormatPlanDump(config_, segments);
        DiagLog.WithOpenStream([&](std::ostream& out) {
            out << text;
            out.flush();
        });
    }
}

void MotionPlanner::DumpPlan(std::span<const MotionSegment> segments, std::ostream& out) const {
    out << FormatPlanDump(config_, segments);
    out.flush();
}
