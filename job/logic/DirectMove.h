// What one segment the UI thread sends outside the feed carries, free of the window.
#pragma once

#include <cstdint>

#include "motion/MotionSegment.h"

struct SingleSegmentSend {
    std::uint16_t flags = 0;  // the rapid bit for a G0
    double vStart = 0;        // mm/s
    double vEnd = 0;
    double feed = 0;
    double fallback = 0;  // the speed used when the segment has none, as the warning shows it
};
// A planned segment goes with its own speeds; one with none runs at rest-to-rest at the fallback:
// the axis-limited rapid speed for a G0 (`rapidFeedMmS`), else its feed or the modal feed, never
// below 1 mm/min.
SingleSegmentSend SingleSegmentSpeeds(const MotionSegment& s, double rapidFeedMmS, std::int32_t feedMode,
                                      double defaultFeedMmMin);
