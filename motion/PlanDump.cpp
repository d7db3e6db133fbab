/*
 * Renders a planned segment list as tab-separated text. FormatPlanDump first picks out the plain
 * lines; the corner count, the rows and the closing totals come from that list, while the header's
 * segs counts every record. One walk then gives each braking line a row of its own and folds
 * steady neighbours into a shared one. TurnAngleDeg offers callers the same angle calculation on a
 * list that already holds only lines.
 */
#include "motion/PlanDump.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "motion/MotionPlanner.h"
#include "motion/NumberText.h"

namespace {

struct Direction {
    double x = 0, y = 0, z = 0;
};

Direction UnitDirection(const MotionSegment& s) {
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, dz = s.z1 - s.z0;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A line too short to have a direction yields the zero vector instead of a division by zero;
    // its dot product is 0, so AngleBetween reports 90 degrees.
    if (length <= 1e-12) return {};
    return {dx / length, dy / length, dz / length};
}

double AngleBetween(const MotionSegment& a, const MotionSegment& b) {
    const Direction ua = UnitDirection(a), ub = UnitDirection(b);
    // Rounding can push the dot product of two parallel unit vectors just past 1, where acos would
    // return NaN.
    const double c = std::clamp(ua.x * ub.x + ua.y * ub.y + ua.z * ub.z, -1.0, 1.0);
    return std::acos(c) * 180.0 / 3.141592653589793;
}

// Slow means entering or leaving below 99.5 % of the feed: at feed 50 the threshold is 49.75, so
// an end speed of 49.7 counts. A line with almost no feed is never slow and lands in a cruise
// group.
bool IsSlow(const MotionSegment& s) {
    return s.feed > 1e-6 && (0.995 * s.feed > s.vStart || 0.995 * s.feed > s.vEnd);
}

}  // namespace

double TurnAngleDeg(std::span<const MotionSegment> lines, std::size_t k) {
    if (k + 1 >= lines.size()) return 0.0;
    return AngleBetween(lines[k], lines[k + 1]);
}

std::string FormatPlanDump(const PlannerConfig& config, std::span<const MotionSegment> segments) {
    std::vector<const MotionSegment*> lines;
    lines.reserve(segments.size());
    for (const MotionSegment& s : segments) {
        if (s.kind == 1 && s.isMcode == 0) lines.push_back(&s);
    }
    const std::size_t count = lines.size();
    auto turnAt = [&](std::size_t k) { return k + 1 < count ? AngleBetween(*lines[k], *lines[k + 1]) : 0.0; };

    std::string out;
    out.reserve(256 + count * 24);
    out += "[PLAN]  segs=";
    AppendInt(out, static_cast<std::int64_t>(segments.size()));
    out += "  scurve=";
    AppendInt(out, config.sCurve ? 1 : 0);
    out += "  jerk(mm/s3)=";
    AppendGeneral(out, config.jerk);
    out += "  vMax(mm/min) X=";
    AppendGeneral(out, config.vMaxX);
    out += " Y=";
    AppendGeneral(out, config.vMaxY);
    out += " Z=";
    AppendGeneral(out, config.vMaxZ);
    out += "  accel(mm/s2) X=";
    AppendGeneral(out, config.accelX);
    out += " Y=";
    AppendGeneral(out, config.accelY);
    out += " Z=";
    AppendGeneral(out, config.accelZ);
    out += "\n# idx\tG\tturn_deg\tVs_mmmin\tVm_mmmin\tVe_mmmin\tnota\n";

    std::int64_t corners = 0;
    for (std::size_t k = 0; k + 1 < count; ++k) {
        if (turnAt(k) > 1.0) ++corners;
    }

    std::int64_t braked = 0;
    std::size_t i = 0;
    while (i < count) {
        const MotionSegment& s = *lines[i];
        AppendInt(out, s.sourceIndex);
        out += '\t';
        AppendInt(out, s.code);
        if (IsSlow(s)) {
            out += '\t';
            AppendFixed1(out, turnAt(i));
            out += '\t';
            // Segment speeds are in mm/s and the columns in mm/min, so 50 prints as 3000.0.
            AppendFixed1(out, s.vStart * 60.0);
            out += '\t';
            AppendFixed1(out, s.feed * 60.0);
            out += '\t';
            AppendFixed1(out, s.vEnd * 60.0);
            out += "\t<-slow\n";
            ++braked;
            ++i;
            continue;
        }
        // A cruise group: this line and every following steady line at the same feed. The walk
        // resumes after the group, so each line is looked at once.
        std::size_t j = i + 1;
        while (j < count && !IsSlow(*lines[j]) && std::fabs(lines[j]->feed - s.feed) < 1e-6) ++j;
        // The row carries the index and code of the group's first line and repeats its feed in all
        // three speed columns, though the real end speeds may lie slightly lower.
        out += "\t-";
        for (int column = 0; column < 3; ++column) {
            out += '\t';
            AppendFixed1(out, s.feed * 60.0);
        }
        out += "\tcruise x";
        AppendInt(out, static_cast<std::int64_t>(j - i));
        out += '\n';
        i = j;
    }

    out += "# motion segs=";
    AppendInt(out, static_cast<std::int64_t>(count));
    out += "  esquinas(>1deg)=";
    AppendInt(out, corners);
    out += "  segs con freno=";
    AppendInt(out, braked);
    out += "\n\n";
    return out;
}
