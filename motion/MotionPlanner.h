// The velocity planner: start and end speeds for every straight segment of a program, from the
// corner speeds of the junction deviation and the axis acceleration limits, optionally jerk-limited.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <vector>

#include "motion/MotionSegment.h"

// The planner limits, as the main window assembles them from the settings.
struct PlannerConfig {
    double vMaxX = 0, vMaxY = 0, vMaxZ = 0;     // mm/min
    double accelX = 0, accelY = 0, accelZ = 0;  // mm/s²
    double junctionDev = 0;                     // mm
    std::uint8_t sCurve = 0;                    // jerk-limited passes on
    double jerk = 0;                            // mm/s³
};

// Acceleration allowed along a unit direction (mm/s²): the tightest axis, where an axis with
// |u| <= 1e-9 imposes nothing; +infinity when no axis takes part.
double DirectionAccelLimit(const PlannerConfig& config, double ux, double uy, double uz);

class MotionPlanner {
public:
    explicit MotionPlanner(const PlannerConfig& config) : config_(config) {}

    const PlannerConfig& Config() const { return config_; }

    // Plans every run of lines in place (length, capped feed, vStart, vEnd), then dumps the plan
    // into DiagLog when that log is on.
    void Plan(std::vector<MotionSegment>& segments) const;
    // Plans the lines [first, end) as one run that starts and ends at rest.
    void PlanRun(std::vector<MotionSegment>& segments, std::size_t first, std::size_t end) const;
    // Corner speed (mm/s) from a into b.
    double JunctionSpeed(const MotionSegment& a, const MotionSegment& b) const;
    // Writes the readable plan summary into the stream and flushes it.
    void DumpPlan(std::span<const MotionSegment> segments, std::ostream& out) const;

    // Junction deviation and jerk as the passes use them (the settings may hold less).
    double EffectiveJunctionDev() const;
    double EffectiveJerk() const;

private:
    PlannerConfig config_;
};
