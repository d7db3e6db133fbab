/*
 * Turns a polyline into antialiased coverage bytes, one per pixel. MoveTo starts a run and each
 * LineTo hands one segment to Stroke together with the run length so far, so that dashes carry on
 * across vertices. Stroke works row by row: AddDisc and LinearRange find the x interval the
 * segment can touch, and only the pixels in it get a distance test. A pixel keeps the highest
 * value it was given, and the range of touched rows tells Clear how much to wipe.
 */
#include "ui/logic/CoverageMask.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Narrows [lo, hi] to the x of a disc of radius r around c on the row whose offset from c is ry.
void AddDisc(double cx, double ry, double r, double& lo, double& hi) {
    if (std::fabs(ry) > r) return;
    const double h = std::sqrt(r * r - ry * ry);
    // Widens the interval, so that the calls for both caps and the band add up to their union; a
    // row that misses the disc leaves it alone.
    lo = std::min(lo, cx - h);
    hi = std::max(hi, cx + h);
}

// The x interval where k (x - x0) + c lies in [low, high], with inverse = 1 / k (0 when k is 0).
bool LinearRange(double k, double inverse, double c, double low, double high, double x0, double& from,
                 double& to) {
    // Without a slope the value is the same at each x, so the row lies wholly inside the range or
    // wholly outside.
    if (inverse == 0) {
        from = -kInf;
        to = kInf;
        return c >= low && c <= high;
    }
    double a = x0 + (low - c) * inverse;
    double b = x0 + (high - c) * inverse;
    if (k < 0) std::swap(a, b);
    from = a;
    to = b;
    return true;
}

}  // namespace

// Negative sizes count as 0. mask_ and firstRow_ are computed from width_ and height_, so those
// two must stay declared ahead of them.
CoverageMask::CoverageMask(int width, int height, double penWidth, DashPattern dash)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      radius_(penWidth / 2),
      dash_(dash),
      mask_(static_cast<std::size_t>(width_) * height_, 0),
      firstRow_(height_) {}

void CoverageMask::MoveTo(double x, double y) {
    at_ = {x, y};
    runLength_ = 0;
}

void CoverageMask::Clear() {
    if (firstRow_ <= lastRow_)
        std::fill(mask_.begin() + static_cast<std::ptrdiff_t>(firstRow_) * width_,
                  mask_.begin() + static_cast<std::ptrdiff_t>(lastRow_ + 1) * width_, std::uint8_t{0});
    firstRow_ = height_;
    lastRow_ = -1;
    at_ = {};
    runLength_ = 0;
    visited_ = 0;
}

void CoverageMask::LineTo(double x, double y) {
    const ScreenPoint to{x, y};
    Stroke(at_, to, runLength_);
    // Only dashes need the run length; a solid pen skips the square root.
    if (dash_.period > 0) {
        const double dx = to.x - at_.x;
        const double dy = to.y - at_.y;
        runLength_ += std::sqrt(dx * dx + dy * dy);
    }
    at_ = to;
}

void CoverageMask::Stroke(ScreenPoint a, ScreenPoint b, double phase) {
    // Coverage falls from 1 to 0 over the pixel around the edge: exact for edges along the axes.
    const double reach = radius_ + 0.5;
    const double reachSq = reach * reach;
    const double full = std::max(0.0, reach - 1);  // nearer than this: covered
    const double fullSq = full * full;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    double length = std::sqrt(dx * dx + dy * dy);
    double ux = 1;
    double uy = 0;
    // A dot gets an arbitrary direction and length 0: `nearest` then clamps to 0 and the distance
    // is the plain one to the point.
    if (length < 1e-9) {
        length = 0;
    } else {
        ux = dx / length;
        uy = dy / length;
    }
    const double inverseUx = std::fabs(ux) < 1e-12 ? 0 : 1 / ux;
    // Negated because `across` falls by uy with each pixel to the right; 0 tells LinearRange that
    // there is no slope.
    const double inverseUy = std::fabs(uy) < 1e-12 ? 0 : -1 / uy;
    const bool dashed = dash_.period > 0;
    const int y0 = std::max(0, static_cast<int>(std::ceil(std::min(a.y, b.y) - reach - 0.5)));
    const int y1 = std::min(height_ - 1, static_cast<int>(std::floor(std::max(a.y, b.y) + reach - 0.5)));
    for (int py = y0; py <= y1; ++py) {
        const double ry = py + 0.5 - a.y;
        double lo = kInf;
        double hi = -kInf;
        AddDisc(a.x, ry, reach, lo, hi);
        AddDisc(b.x, py + 0.5 - b.y, reach, lo, hi);
        if (length > 0) {
            // The band between the caps: |across| <= reach and 0 <= along <= length.
            double fromAcross, toAcross, fromAlong, toAlong;
            if (LinearRange(-uy, inverseUy, ry * ux, -reach, reach, a.x, fromAcross, toAcross) &&
                LinearRange(ux, inverseUx, ry * uy, 0, length, a.x, fromAlong, toAlong)) {
                const double from = std::max(fromAcross, fromAlong);
                const double to = std::min(toAcross, toAlong);
                if (from <= to) {
                    lo = std::min(lo, from);
                    hi = std::max(hi, to);
                }
            }
        }
        if (!(lo <= hi)) continue;
        // A pixel counts by its centre: lo 2.3 and hi 5.2 give px0 2 and px1 4, with centres 2.5
        // and 4.5.
        const int px0 = std::max(0, static_cast<int>(std::ceil(lo - 0.5)));
        const int px1 = std::min(width_ - 1, static_cast<int>(std::floor(hi - 0.5)));
        if (px0 > px1) continue;
        // Noted before the dash and distance tests, so the range may hold blank rows but misses no
        // drawn one, which Clear relies on.
        firstRow_ = std::min(firstRow_, py);
        lastRow_ = std::max(lastRow_, py);
        visited_ += static_cast<std::size_t>(px1 - px0 + 1);
        std::uint8_t* row = mask_.data() + static_cast<std::size_t>(py) * width_;
        const double rx0 = px0 + 0.5 - a.x;
        double along = rx0 * ux + ry * uy;
        double across = ry * ux - rx0 * uy;
        for (int px = px0; px <= px1; ++px, along += ux, across -= uy) {
            double nearest = std::clamp(along, 0.0, length);
            if (dashed) {
                // The nearest point of the dashes of this segment, in run positions.
                const double at = phase + nearest;
                // With `on` 6 and period 10, position 9 lies in a gap: the dash before ends at 6,
                // the next starts at 10 and is nearer.
                const double k = std::floor(at / dash_.period);
                const double within = at - k * dash_.period;
                if (within > dash_.on) {
                    const double end = k * dash_.period + dash_.on;  // of the dash before
                    const double next = (k + 1) * dash_.period;      // start of the dash after
                    const bool endIn = end >= phase;
                    const bool nextIn = next <= phase + length;
                    if (!endIn && !nextIn) continue;
                    const double to = (!nextIn || (endIn && at - end <= next - at)) ? end : next;
                    nearest = to - phase;
                }
            }
            const double off = along - nearest;
            const double distanceSq = off * off + across * across;
            if (distanceSq >= reachSq) continue;
            std::uint8_t value = 255;
            // A pen 3 wide has reach 2 and full 1, so a distance of 1.5 gives 0.5 * 255 + 0.5 =
            // 128.
            if (distanceSq > fullSq)
                value = static_cast<std::uint8_t>((reach - std::sqrt(distanceSq)) * 255 + 0.5);
            // Taking the maximum instead of adding keeps joins and crossings no denser than a
            // single stroke.
            if (value > row[px]) row[px] = value;
        }
    }
}
