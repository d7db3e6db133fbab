/*
 * View arithmetic without state of its own: each zoom, reset or centring returns a new view and
 * leaves the one passed in unchanged. The vertical pan counts from the middle of the panel, so
 * code that needs a real screen y adds half the height first. PreviewGridStep answers in
 * millimetres while PreviewGridLines works in pixels, so the step has to be multiplied by the zoom
 * between the two.
 */
#include "ui/logic/PreviewView.h"

#include <algorithm>
#include <cmath>

ScreenMap PreviewScreenMap(const PreviewView& view, int height) {
    return {view.zoom, view.panX, height / 2.0 + view.panY};
}

double ClampPreviewZoom(double zoom) {
    return std::clamp(zoom, kPreviewMinZoom, kPreviewMaxZoom);
}

double PanelWheelFactor(int rotation) {
    return rotation < 1 ? 0.8 : 1.25;
}

double FrameWheelFactor(int rotation) {
    return rotation > 0 ? 1.1 : 0.9;
}

PreviewView ZoomAboutPoint(const PreviewView& view, int height, double mx, double my, double factor) {
    PreviewView next = view;
    next.zoom = ClampPreviewZoom(view.zoom * factor);
    // The ratio after clamping, not `factor`: at a zoom limit k is 1 and the pan stays put. With
    // zoom 2, factor 1.25, panX 100 and mx 300, panX becomes 300 - 200 x 1.25 = 50.
    const double k = next.zoom / view.zoom;
    next.panX = mx - (mx - view.panX) * k;
    // The vertical pan is measured from the panel's middle, so the anchor is too.
    const double m = my - height / 2.0;
    next.panY = m - (m - view.panY) * k;
    return next;
}

PreviewView ZoomAboutOrigin(const PreviewView& view, double factor) {
    PreviewView next = view;
    next.zoom = ClampPreviewZoom(view.zoom * factor);
    return next;
}

PreviewView ResetView(double zoom, int width) {
    return {zoom, width / 2.0, 0.0};
}

PreviewView CenterViewOn(const PreviewView& view, int width, double x, double y) {
    return {view.zoom, width / 2.0 - view.zoom * x, view.zoom * y};
}

double PreviewGridStep(double zoom) {
    const double target = 28.0 / std::max(1e-6, zoom);
    const double power = std::pow(10.0, std::floor(std::log10(target)));
    const double r = target / power;
    // At zoom 2 the target is 14 mm, so power is 10, r is 1.4 and the step is 10 mm, or 20 px.
    const double n = r < 1.5 ? 1 : r < 3.5 ? 2 : r < 7.5 ? 5 : 10;
    return n * power;
}

std::vector<double> PreviewGridLines(double origin, double stepPx, double limit) {
    std::vector<double> lines;
    // Written as a negation so that a NaN spacing also gives no lines.
    if (!(stepPx >= 2)) return lines;
    // origin - floor(origin / step) step, exact for any pan (a far pan must not lose the phase).
    double first = std::fmod(origin, stepPx);
    if (first < 0) first += stepPx;
    // Multiplied, not summed, so rounding does not build up from line to line.
    for (int i = 0; first + i * stepPx <= limit; ++i) lines.push_back(first + i * stepPx);
    return lines;
}

PicturePlacement PlacePicture(const PreviewCacheKeys& drawn, const PreviewView& now, int height) {
    PicturePlacement placement;
    placement.scale = now.zoom / drawn.zoom;
    placement.x = now.panX - placement.scale * drawn.panX;
    placement.y = (height / 2.0 + now.panY) - placement.scale * (drawn.height / 2.0 + drawn.panY);
    return placement;
}
