/*
 * Picks the speeds for a single segment: a fallback is always worked out, but replaces the
 * segment's own speeds only when none of them is positive.
 */
#include "job/logic/DirectMove.h"

#include <algorithm>

#include "link/WireFormat.h"

SingleSegmentSend SingleSegmentSpeeds(const MotionSegment& s, double rapidFeedMmS, std::int32_t feedMode,
                                      double defaultFeedMmMin) {
    SingleSegmentSend out;
    double v;
    if (s.code == 0) {
        v = rapidFeedMmS;
    } else if (s.feed > 0) {
        v = s.feed;
    } else {
        // A non-zero feed mode has no cut feed here (the console never enters one).
        const double base = feedMode == 0 ? defaultFeedMmMin : 0.0;
        // Converts mm/min to mm/s: a default of 600 gives 10.
        v = std::max(base, 1.0) / 60.0;
    }
    // Written negated so that NaN is caught along with zero and negative speeds.
    if (!(v > 0)) v = 1.0 / 60.0;
    out.fallback = v;
    out.flags = s.code == 0 ? kSegmentFlagRapid : 0;
    if (s.vStart > 0 || s.vEnd > 0 || s.feed > 0) {
        out.vStart = s.vStart;
        out.vEnd = s.vEnd;
        out.feed = s.feed;
    } else {
        out.feed = v;
    }
    return out;
}
