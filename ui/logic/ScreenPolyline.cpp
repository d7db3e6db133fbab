/*
 * Clips a segment against the four box edges in turn, raising t0 where it enters and lowering t1
 * where it leaves, and gives up once the two cross.
 */
#include "ui/logic/ScreenPolyline.h"

bool ClipSegmentToBox(ScreenPoint a, ScreenPoint b, const ScreenBox& box, double& t0, double& t1) {
    t0 = 0;
    t1 = 1;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    // Each edge in turn: p t <= q keeps the inside.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - box.minX, box.maxX - a.x, a.y - box.minY, box.maxY - a.y};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            // Parallel to this edge, so there is no crossing to divide for: a start outside it
            // rules out the whole segment.
            if (q[k] < 0) return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return false;
    }
    return true;
}
