// World polylines on their way to the screen: vertices closer than a fraction of a pixel to the
// last one drawn are dropped (a program of a million chords is mostly sub-pixel at the zooms
// that show it whole), segments outside the panel are left out, and segments reaching far out
// are clipped, since the rasteriser's fixed-point coordinates end near 8 million pixels.
// Window-free: the sink is anything with MoveTo(x, y) and LineTo(x, y) in screen pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "ui/logic/PreviewPaths.h"
#include "ui/logic/PreviewView.h"

// The screen area a drawing must reach: the panel with a margin for pen widths.
struct ScreenBox {
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
};

// Segments with a coordinate beyond this (px) are clipped to the guard box.
inline constexpr double kPreviewFarPx = 1e6;

// Parameters t0 <= t1 in [0, 1] of the part of segment a-b inside the box; false when none is.
bool ClipSegmentToBox(ScreenPoint a, ScreenPoint b, const ScreenBox& box, double& t0, double& t1);

template <class Sink>
class ScreenPolyline {
public:
    // minStepPx: vertices nearer than this to the last one kept are dropped (the last vertex of
    // a run is always drawn). mergePx: a kept vertex within this of the line from the vertex
    // before it to the one after it is dropped too (0: never), so nearly straight stretches and
    // flat arcs become single segments. dashPeriodPx > 0: a clipped start keeps a dash
    // pattern's phase (for runs of one segment, which is what dashed lines here are).
    ScreenPolyline(const ScreenMap& map, const ScreenBox& guard, double minStepPx, double mergePx,
                   double dashPeriodPx, Sink& sink)
        : map_(map),
          guard_(guard),
          minStepSq_(minStepPx * minStepPx),
          mergeSq_(mergePx * mergePx),
          dashPeriod_(dashPeriodPx),
          sink_(sink) {}

    // A new run (subpath) from p; nothing is drawn until a visible segment follows.
    void Start(PreviewPoint p) {
        Finish();
        prev_ = map_.ToScreen(p.x, p.y);
    }

    void LineTo(PreviewPoint p) {
        const ScreenPoint a = prev_;
        const ScreenPoint b = map_.ToScreen(p.x, p.y);
        prev_ = b;
        if (std::max(a.x, b.x) < guard_.minX || std::min(a.x, b.x) > guard_.maxX ||
            std::max(a.y, b.y) < guard_.minY || std::min(a.y, b.y) > guard_.maxY) {
            Finish();
            return;
        }
        if (Far(a) || Far(b)) {
            Clipped(a, b);
            return;
        }
        if (!open_) Move(a);
        const ScreenPoint kept = hasTentative_ ? tentative_ : sent_;
        const double dx = b.x - kept.x;
        const double dy = b.y - kept.y;
        if (dx * dx + dy * dy < minStepSq_) {
            pending_ = b;
            hasPending_ = true;
            return;
        }
        hasPending_ = false;
        Keep(b);
    }

    // Ends the run: the vertices held back are drawn.
    void Finish() {
        if (hasPending_) {
            hasPending_ = false;
            Keep(pending_);
        }
        Flush();
        open_ = false;
    }

    // Points handed to the sink so far.
    std::size_t Emitted() const { return emitted_; }

private:
    static bool Far(ScreenPoint s) {
        return std::fabs(s.x) > kPreviewFarPx || std::fabs(s.y) > kPreviewFarPx;
    }

    void Move(ScreenPoint s) {
        Flush();
        sink_.MoveTo(s.x, s.y);
        sent_ = s;
        open_ = true;
        ++emitted_;
    }

    // A vertex to draw. The one kept before it waits: it is passed over when the line from the
    // last point drawn to the new one passes within the merge distance of every vertex passed
    // over since that point, and goes no shorter than any of them (no turning back).
    void Keep(ScreenPoint b) {
        if (hasTentative_) {
            const double vx = b.x - sent_.x;
            const double vy = b.y - sent_.y;
            const double distanceSq = vx * vx + vy * vy;
            if (mergeSq_ > 0 && distanceSq >= reachSq_ && corridor_.Admits(vx, vy)) {
                corridor_.Narrow(Cone(b));
                reachSq_ = distanceSq;
                tentative_ = b;
                return;
            }
            Flush();
        }
        tentative_ = b;
        hasTentative_ = true;
        corridor_ = Cone(b);
        reachSq_ = (b.x - sent_.x) * (b.x - sent_.x) + (b.y - sent_.y) * (b.y - sent_.y);
    }

    void Flush() {
        if (!hasTentative_) return;
        sink_.LineTo(tentative_.x, tentative_.y);
        sent_ = tentative_;
        hasTentative_ = false;
        ++emitted_;
    }

    // Directions from the last point drawn that pass within the merge distance of some points:
    // between the right edge r and the left edge l (less than a half turn), or any.
    struct Corridor {
        bool any = true;
        bool none = false;
        double rx = 0, ry = 0, lx = 0, ly = 0;

        static double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }
        bool Admits(double vx, double vy) const {
            if (none) return false;
            return any || (Cross(rx, ry, vx, vy) >= 0 && Cross(vx, vy, lx, ly) >= 0);
        }
        void Narrow(const Corridor& other) {
            if (none || other.any) return;
            if (other.none || any) {
                *this = other;
                return;
            }
            if (Cross(rx, ry, other.rx, other.ry) > 0) {
                rx = other.rx;
                ry = other.ry;
            }
            if (Cross(other.lx, other.ly, lx, ly) > 0) {
                lx = other.lx;
                ly = other.ly;
            }
            if (Cross(rx, ry, lx, ly) < 0) none = true;
        }
    };

    // The directions passing within the merge distance of p.
    Corridor Cone(ScreenPoint p) const {
        Corridor cone;
        const double dx = p.x - sent_.x;
        const double dy = p.y - sent_.y;
        const double distanceSq = dx * dx + dy * dy;
        if (mergeSq_ <= 0 || distanceSq <= mergeSq_) return cone;
        const double distance = std::sqrt(distanceSq);
        const double ux = dx / distance;
        const double uy = dy / distance;
        const double sine = std::sqrt(mergeSq_) / distance;
        const double cosine = std::sqrt(1 - sine * sine);
        cone.any = false;
        cone.lx = ux * cosine - uy * sine;
        cone.ly = ux * sine + uy * cosine;
        cone.rx = ux * cosine + uy * sine;
        cone.ry = uy * cosine - ux * sine;
        return cone;
    }

    void Clipped(ScreenPoint a, ScreenPoint b) {
        if (hasPending_) {
            hasPending_ = false;
            Keep(pending_);
        }
        Flush();
        double t0 = 0;
        double t1 = 1;
        if (!ClipSegmentToBox(a, b, guard_, t0, t1)) {
            open_ = false;
            return;
        }
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        if (t0 > 0 && dashPeriod_ > 0) {
            const double length = std::sqrt(dx * dx + dy * dy);
            t0 = std::floor(t0 * length / dashPeriod_) * dashPeriod_ / length;
        }
        if (!open_ || t0 > 0) Move({a.x + t0 * dx, a.y + t0 * dy});
        Keep({a.x + t1 * dx, a.y + t1 * dy});
        Flush();
        if (t1 < 1) open_ = false;
    }

    ScreenMap map_;
    ScreenBox guard_;
    double minStepSq_;
    double mergeSq_;
    double dashPeriod_;
    Sink& sink_;
    ScreenPoint prev_;       // the previous vertex of the run, drawn or not
    ScreenPoint sent_;       // the last point handed to the sink
    ScreenPoint tentative_;  // kept, not yet handed on
    ScreenPoint pending_;    // too near to keep yet; drawn when the run ends there
    Corridor corridor_;      // for the line from sent_ past the tentative vertex
    double reachSq_ = 0;     // squared distance of the farthest vertex passed over
    bool hasTentative_ = false;
    bool hasPending_ = false;
    bool open_ = false;
    std::size_t emitted_ = 0;
};
