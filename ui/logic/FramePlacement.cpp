/*
 * Fits a window into an area one axis at a time, size first, because the position depends on the
 * fitted length.
 */
#include "ui/logic/FramePlacement.h"

#include <algorithm>

namespace {

int FitAlong(int length, int areaLength, int minimum) {
    // A window already below the minimum is not enlarged; length 1200, area 800 and minimum 1000
    // give 1000.
    return std::max(std::min(length, areaLength), std::min(minimum, length));
}

int PlaceAlong(int start, int length, int areaStart, int areaLength) {
    const int end = std::min(start, areaStart + areaLength - length);
    // The near edge is applied last, so it wins when the length exceeds the area.
    return std::max(end, areaStart);
}

}  // namespace

ScreenRect PlaceInArea(const ScreenRect& window, const ScreenRect& area, const ScreenSize& minimum) {
    ScreenRect placed = window;
    if (area.width <= 0 || area.height <= 0) return placed;
    placed.width = FitAlong(window.width, area.width, minimum.width);
    placed.height = FitAlong(window.height, area.height, minimum.height);
    placed.x = PlaceAlong(window.x, placed.width, area.x, area.width);
    placed.y = PlaceAlong(window.y, placed.height, area.y, area.height);
    return placed;
}
