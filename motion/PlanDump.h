// The readable plan summary written into the diagnostic log after each plan.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "motion/MotionSegment.h"

struct PlannerConfig;

// Angle in degrees between lines k and k+1 (0 for the last line; a line that does not move
// has no direction).
double TurnAngleDeg(std::span<const MotionSegment> lines, std::size_t k);
// The whole "[PLAN]" text: header, one row per slow line or cruise group, summary.
std::string FormatPlanDump(const PlannerConfig& config, std::span<const MotionSegment> segments);
