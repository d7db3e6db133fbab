// The X, Y, Z steps per mm, maximum speeds (mm/min) and accelerations (mm/s²) the whole console
// works with, copied from the working controller configuration whenever it changes. Written on
// the UI thread; the feed and plan threads read them, so each value is an atomic of its own.
#pragma once

#include <array>
#include <atomic>

struct ControllerConfig;
struct AxisMaxSpeeds;

using AxisTriple = std::array<std::atomic<float>, 3>;

extern AxisTriple axisStepsPerMm;
extern AxisTriple axisMaxSpeedMmMin;
extern AxisTriple axisMaxAccelMmS2;

// Copies the three triples from the configuration record.
void CopyAxisTriples(const ControllerConfig& config);
// The maximum speeds as the segment builder takes them.
AxisMaxSpeeds AxisMaxSpeedsNow();
// The feed (mm/s) of a rapid move by (dx, dy, dz) mm outside a program (the safe-height rise, an
// MDI G0, a direct move's pieces, a jog's move): as fast as its most limited axis allows at the
// current maximum speeds; 0 for a move of no length or without any axis speed. The builder's
// AxisLimitedSpeed with these speeds.
double RapidFeedForMove(double dx, double dy, double dz);
