#include "ui/logic/FramePlacement.h"

#include <algorithm>

namespace {

int PlaceAlong(int start, int length, int areaStart, int areaLength) {
    const int end = std::min(start, areaStart + areaLength - length);
    return std::max(end, areaStart);
}

}  // namespace

ScreenRect PlaceInArea(const ScreenRect& window, const ScreenRect& area) {
    ScreenRect placed = window;
    if (area.width <= 0 || area.height <= 0) return placed;
    placed.x = PlaceAlong(window.x, window.width, area.x, area.width);
    placed.y = PlaceAlong(window.y, window.height, area.y, area.height);
    return placed;
}
