/*
 * Plans the same program twice, with the S-curve flag off and on, and judges both plans.
 * RunPlanTestOnProgram sets the order: PlanTestPass for each setting, ComparePlanTestPasses for
 * the metrics and verdict, then the CSV and the report from the finished outcome. The comparison
 * goes by position, so both plans must hold equally many lines. Speeds stay in mm/s here, unlike
 * the mm/min of the plan dump.
 */
#include "motion/PlanTest.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "motion/NumberText.h"

namespace {

constexpr double kTolerance = 1e-6;

// The limit depends on the direction of travel, so the line's unit vector is passed on; a line too
// short to have one passes zeros rather than dividing by zero.
double LineAccelLimit(const PlannerConfig& limits, const MotionSegment& s) {
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, dz = s.z1 - s.z0;
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d <= 1e-12) return DirectionAccelLimit(limits, 0, 0, 0);
    return DirectionAccelLimit(limits, dx / d, dy / d, dz / d);
}

// Constant acceleration from the speed change over the length: 10 to 20 mm/s over 5 mm gives (400
// - 100) / 10 = 30 mm/s². Braking gives a negative value.
double LineAccel(const MotionSegment& s) {
    return s.length > 1e-12 ? (s.vEnd * s.vEnd - s.vStart * s.vStart) / (2.0 * s.length) : 0.0;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (!out.is_open()) return false;
    out << text;
    // Closing before the check flushes the buffered text, so a failed final write also shows up in
    // fail().
    out.close();
    return !out.fail();
}

}  // namespace

std::vector<MotionSegment> PlannedLines(std::span<const MotionSegment> segments) {
    std::vector<MotionSegment> lines;
    lines.reserve(segments.size());
    for (const MotionSegment& s : segments) {
        if (s.kind == 1 && s.isMcode == 0) lines.push_back(s);
    }
    return lines;
}

std::vector<MotionSegment> PlanTestPass(std::span<const MotionSegment> prepared, const PlannerConfig& limits,
                                        bool sCurve) {
    PlannerConfig config = limits;
    // Replaces whatever flag limits carries, so the two passes differ in this setting alone.
    config.sCurve = sCurve ? 1 : 0;
    std::vector<MotionSegment> segments(prepared.begin(), prepared.end());
    MotionPlanner(config).Plan(segments);
    return PlannedLines(segments);
}

PlanMetrics PlanTestMetrics(std::span<const MotionSegment> lines, const PlannerConfig& limits) {
    PlanMetrics m;
    bool havePrevious = false;
    double previousA = 0, previousT = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const MotionSegment& s = lines[k];
        // Tested before the skip below, so junctions next to a standing line are checked too.
        if (k + 1 < lines.size() && std::fabs(s.vEnd - lines[k + 1].vStart) > kTolerance) ++m.violCont;
        if (s.length <= 1e-12 || s.vStart + s.vEnd <= kTolerance) {
            havePrevious = false;  // a line that does not move breaks the jerk chain
            continue;
        }
        if (s.vStart > s.feed + kTolerance || s.vEnd > s.feed + kTolerance) ++m.violVm;
        // Length over mean speed: 5 mm from 10 to 20 mm/s takes 2 * 5 / 30 = 0.333 s. The skip
        // above keeps the divisor above zero.
        const double t = 2.0 * s.length / (s.vStart + s.vEnd);
        const double a = LineAccel(s);
        m.maxA = std::max(m.maxA, std::fabs(a));
        const double limit = LineAccelLimit(limits, s);
        // A non-finite limit switches the check off. Otherwise 1 % slack applies: a limit of 500
        // flags values above about 505.
        if (std::isfinite(limit) && std::fabs(a) > limit * 1.01 + kTolerance) ++m.violAccel;
        if (havePrevious) {
            // The acceleration step is spread over the time between the two lines' midpoints: 0 to
            // 30 mm/s² with line times of 0.3 and 0.1 s gives 30 / 0.2 = 150 mm/s³.
            const double jerk = std::fabs(a - previousA) / std::max(1e-9, (t + previousT) / 2.0);
            m.maxJerk = std::max(m.maxJerk, jerk);
            if (jerk > 1.25 * limits.jerk) ++m.jerkOver;
        }
        havePrevious = true;
        previousA = a;
        previousT = t;
        m.totalTime += t;
    }
    return m;
}

std::optional<PlanTestOutcome> ComparePlanTestPasses(std::vector<MotionSegment> off,
                                                     std::vector<MotionSegment> on,
                                                     const PlannerConfig& limits) {
    if (off.empty() || off.size() != on.size()) return std::nullopt;
    PlanTestOutcome outcome;
    for (std::size_t k = 0; k < off.size(); ++k) {
        if (on[k].vStart > off[k].vStart + kTolerance || on[k].vEnd > off[k].vEnd + kTolerance)
            ++outcome.raised;
    }
    // Both metrics must be taken before the moves below hand the line vectors over to the outcome.
    outcome.offMetrics = PlanTestMetrics(off, limits);
    outcome.onMetrics = PlanTestMetrics(on, limits);
    // Jerk stays out of the verdict: maxJerk and jerkOver are reported but cannot fail the test.
    auto clean = [](const PlanMetrics& m) { return m.violAccel == 0 && m.violVm == 0 && m.violCont == 0; };
    outcome.pass = outcome.raised == 0 && clean(outcome.offMetrics) && clean(outcome.onMetrics);
    outcome.off = std::move(off);
    outcome.on = std::move(on);
    return outcome;
}

void WritePlanTestSummary(std::string& out, std::string_view label, const PlanMetrics& m) {
    out += label;
    out += "  maxA=";
    AppendGeneral(out, m.maxA);
    out += " mm/s2  maxJerk=";
    AppendGeneral(out, m.maxJerk);
    out += " mm/s3  T=";
    AppendGeneral(out, m.totalTime);
    out += " s  violAccel=";
    AppendInt(out, m.violAccel);
    out += "  violVm=";
    AppendInt(out, m.violVm);
    out += "  violCont=";
    AppendInt(out, m.violCont);
    out += "  jerk>1.25J=";
    AppendInt(out, m.jerkOver);
    out += '\n';
}

std::string PlanTestCsv(const PlanTestOutcome& outcome) {
    std::string out = "idx,L_mm,cumS_mm,Vm,Vs_off,Ve_off,a_off,cumT_off,Vs_on,Ve_on,a_on,cumT_on\n";
    out.reserve(out.size() + outcome.off.size() * 96);
    double cumS = 0, cumTOff = 0, cumTOn = 0;
    // Uses the same condition and formula as PlanTestMetrics, so the last cumT values match each
    // pass's totalTime. A standing line adds no time but still gets a row.
    auto addTime = [](double& cum, const MotionSegment& s) {
        if (s.length > 1e-12 && s.vStart + s.vEnd > kTolerance) cum += 2.0 * s.length / (s.vStart + s.vEnd);
    };
    for (std::size_t k = 0; k < outcome.off.size(); ++k) {
        const MotionSegment& off = outcome.off[k];
        const MotionSegment& on = outcome.on[k];
        cumS += off.length;
        addTime(cumTOff, off);
        addTime(cumTOn, on);
        AppendInt(out, static_cast<std::int64_t>(k));
        // The order must follow the header row. Length, distance and feed are taken from the off
        // pass only.
        for (double value : {off.length, cumS, off.feed, off.vStart, off.vEnd, LineAccel(off), cumTOff,
                             on.vStart, on.vEnd, LineAccel(on), cumTOn}) {
            out += ',';
            AppendGeneral(out, value);
        }
        out += '\n';
    }
    return out;
}

std::string PlanTestReport(const PlanTestOutcome& outcome, const PlannerConfig& limits,
                           std::string_view gcodePathUtf8) {
    std::string out = "PLANTEST  ";
    out += gcodePathUtf8;
    out += "\nsegs motion=";
    AppendInt(out, static_cast<std::int64_t>(outcome.off.size()));
    out += "  J=";
    AppendGeneral(out, limits.jerk);
    out += " mm/s3  accel(mm/s2) X=";
    AppendGeneral(out, limits.accelX);
    out += " Y=";
    AppendGeneral(out, limits.accelY);
    out += " Z=";
    AppendGeneral(out, limits.accelZ);
    out += "\n\n";
    WritePlanTestSummary(out, "OFF", outcome.offMetrics);
    WritePlanTestSummary(out, "ON ", outcome.onMetrics);
    out += "\nnodos SUBIDOS por ON (debe ser 0): ";
    AppendInt(out, outcome.raised);
    const double onJerk = outcome.onMetrics.maxJerk;
    out += "\nreduccion maxJerk: x";
    // Off against on: 8000 to 2000 prints x4. An on plan with practically no jerk prints 0 instead
    // of dividing by it.
    AppendGeneral(out, onJerk > 1e-9 ? outcome.offMetrics.maxJerk / onJerk : 0.0);
    const double offTime = outcome.offMetrics.totalTime;
    out += "\ncoste de tiempo: +";
    AppendGeneral(out, offTime > 1e-9 ? (outcome.onMetrics.totalTime - offTime) * 100.0 / offTime : 0.0);
    out += " %\n\nRESULTADO: ";
    out += outcome.pass ? "PASS" : "FAIL";
    out += '\n';
    return out;
}

bool RunPlanTestOnProgram(std::span<const MotionSegment> prepared, const PlannerConfig& limits,
                          std::string_view gcodePathUtf8, const std::string& base) {
    // Each pass copies prepared, so the order in which C++ evaluates these two arguments does not
    // matter.
    std::optional<PlanTestOutcome> outcome = ComparePlanTestPasses(
        PlanTestPass(prepared, limits, false), PlanTestPass(prepared, limits, true), limits);
    if (!outcome) return false;
    if (!WriteTextFile(base + ".csv", PlanTestCsv(*outcome))) return false;
    if (!WriteTextFile(base + ".txt", PlanTestReport(*outcome, limits, gcodePathUtf8))) return false;
    // A failed verdict still leaves both files on disk, so the report can show why.
    return outcome->pass;
}
