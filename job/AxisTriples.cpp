/*
 * Holds the per-axis limits in globals that start at zero; a copy overwrites them from a
 * configuration, and the rapid feed is computed afresh from them on each call.
 */
#include "job/AxisTriples.h"

#include "link/ControllerConfig.h"
#include "motion/SegmentBuilder.h"

AxisTriple axisStepsPerMm{};
AxisTriple axisMaxSpeedMmMin{};
AxisTriple axisMaxAccelMmS2{};

void CopyAxisTriples(const ControllerConfig& config) {
    axisStepsPerMm[0] = config.xStepsPerMm;
    axisStepsPerMm[1] = config.yStepsPerMm;
    axisStepsPerMm[2] = config.zStepsPerMm;
    axisMaxSpeedMmMin[0] = config.xMaxSpeedMmMin;
    axisMaxSpeedMmMin[1] = config.yMaxSpeedMmMin;
    axisMaxSpeedMmMin[2] = config.zMaxSpeedMmMin;
    axisMaxAccelMmS2[0] = config.xMaxAccelMmS2;
    axisMaxAccelMmS2[1] = config.yMaxAccelMmS2;
    axisMaxAccelMmS2[2] = config.zMaxAccelMmS2;
}

// Three separate loads: each is atomic, the set as a whole is not.
AxisMaxSpeeds AxisMaxSpeedsNow() {
    return {axisMaxSpeedMmMin[0].load(), axisMaxSpeedMmMin[1].load(), axisMaxSpeedMmMin[2].load()};
}

double RapidFeedForMove(double dx, double dy, double dz) {
    return AxisLimitedSpeed(AxisMaxSpeedsNow(), dx, dy, dz);
}
