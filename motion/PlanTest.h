// The plan test's window-free core: plans one prepared program with the jerk-limited passes off
// and on, checks both plans against the limits and produces the CSV table and the text report.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "motion/MotionPlanner.h"
#include "motion/MotionSegment.h"

// The result of checking one plan.
struct PlanMetrics {
    double maxA = 0;             // largest |acceleration| of a line, mm/s²
    double maxJerk = 0;          // largest jerk estimate between consecutive moving lines, mm/s³
    double totalTime = 0;        // sum of the line times, s
    std::int32_t violAccel = 0;  // lines accelerating more than 1.01 times their direction limit
    std::int32_t violVm = 0;     // lines whose start or end speed exceeds their feed
    std::int32_t violCont = 0;   // junctions where one line's end speed is not the next one's start
    std::int32_t jerkOver = 0;   // junctions whose jerk estimate exceeds 1.25 times the jerk setting
};

// Both plans of one program and their verdict.
struct PlanTestOutcome {
    std::vector<MotionSegment> off, on;  // the planned lines of each pass
    std::int32_t raised = 0;             // positions where the jerk-limited plan is faster than the plain one
    PlanMetrics offMetrics, onMetrics;
    bool pass = false;
};

// The plain lines of a planned program (kind 1, not an M record), in order.
std::vector<MotionSegment> PlannedLines(std::span<const MotionSegment> segments);
// One pass: plans a copy of the prepared program (lines, dwells and M records) with the given
// S-curve flag and returns its lines. Every pass starts from the same prepared program.
std::vector<MotionSegment> PlanTestPass(std::span<const MotionSegment> prepared, const PlannerConfig& limits,
                                        bool sCurve);
PlanMetrics PlanTestMetrics(std::span<const MotionSegment> lines, const PlannerConfig& limits);
// Compares the two passes; empty when the plain plan is empty or the plans differ in length.
std::optional<PlanTestOutcome> ComparePlanTestPasses(std::vector<MotionSegment> off,
                                                     std::vector<MotionSegment> on,
                                                     const PlannerConfig& limits);

// One line of the text report, appended to out.
void WritePlanTestSummary(std::string& out, std::string_view label, const PlanMetrics& metrics);
std::string PlanTestCsv(const PlanTestOutcome& outcome);
std::string PlanTestReport(const PlanTestOutcome& outcome, const PlannerConfig& limits,
                           std::string_view gcodePathUtf8);

// The whole test after the program has been built and prepared: both passes, then base + ".csv"
// and base + ".txt". True on pass; false on a failed check, an empty or mismatched plan (no files
// written) or a report file that does not open.
bool RunPlanTestOnProgram(std::span<const MotionSegment> prepared, const PlannerConfig& limits,
                          std::string_view gcodePathUtf8, const std::string& base);
