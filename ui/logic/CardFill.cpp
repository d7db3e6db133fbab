#include "ui/logic/CardFill.h"

#include <cmath>

bool LiesInCardFill(int x, int y, int width, int height, int cardWidth, int cardHeight, double radius,
                    double border) {
    if (width <= 0 || height <= 0) return false;
    const double left = x, top = y, right = x + width, bottom = y + height;
    const double inset = border + 1;
    if (left < inset || top < inset || right > cardWidth - inset || bottom > cardHeight - inset) return false;
    // The outline's arcs are centred `centre` in from both edges; inside a corner the rectangle's
    // outermost point must stay within the arc, less the outline and the spare pixel.
    const double centre = border / 2 + radius;
    const double reach = radius - border / 2 - 1;
    const auto withinArc = [&](double px, double py, double cx, double cy) {
        return reach > 0 && std::hypot(px - cx, py - cy) <= reach;
    };
    const double farX = cardWidth - centre, farY = cardHeight - centre;
    if (left < centre && top < centre && !withinArc(left, top, centre, centre)) return false;
    if (right > farX && top < centre && !withinArc(right, top, farX, centre)) return false;
    if (left < centre && bottom > farY && !withinArc(left, bottom, centre, farY)) return false;
    if (right > farX && bottom > farY && !withinArc(right, bottom, farX, farY)) return false;
    return true;
}
