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
