// The toolpath preview's view: pixels per millimetre and the pan, the map from world millimetres
// to panel pixels, the wheel zooms, the resets, the centring on the tool, the grid and the keys
// of the cached picture. Window-free.
//
// World to screen: sx = panX + zoom x; sy = H/2 + panY - zoom y (H the panel height, y up).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The zoom a person uses: from a whole table far smaller than the panel to a fraction of a
// micrometre per pixel. Beyond it the pixel arithmetic loses its meaning.
inline constexpr double kPreviewMinZoom = 0.001;    // px/mm
inline constexpr double kPreviewMaxZoom = 10000.0;  // px/mm

// A picture is drawn in slices of about this much work (vertices visited and pixels stroked), a
// few milliseconds each: status ticks queued meanwhile run between them.
inline constexpr std::size_t kPreviewSliceWork = 400000;

struct PreviewView {
    double zoom = 2.0;  // px/mm
    double panX = 0;    // screen x of the world origin
    double panY = 0;    // the world origin is at screen y = H/2 + panY
};

struct ScreenPoint {
    double x = 0;
    double y = 0;
};

// The world-to-screen map of a view on a panel of the given height.
struct ScreenMap {
    double zoom = 1;
    double originX = 0;  // screen point of the world origin
    double originY = 0;

    ScreenPoint ToScreen(double x, double y) const { return {originX + zoom * x, originY - zoom * y}; }
    double WorldX(double sx) const { return (sx - originX) / zoom; }
    double WorldY(double sy) const { return (originY - sy) / zoom; }
};

ScreenMap PreviewScreenMap(const PreviewView& view, int height);

double ClampPreviewZoom(double zoom);

// The panel's wheel: 0.8 for a rotation below 1, else 1.25.
double PanelWheelFactor(int rotation);
// The frame's wheel: 1.1 for a positive rotation, else 0.9.
double FrameWheelFactor(int rotation);

// Zoom by factor (clamped to the zoom range) keeping the world point under the mouse (mx, my) of
// a panel of height `height` where it is.
PreviewView ZoomAboutPoint(const PreviewView& view, int height, double mx, double my, double factor);
// Zoom by factor (clamped) keeping the world origin where it is.
PreviewView ZoomAboutOrigin(const PreviewView& view, double factor);
// The given zoom with the world origin at the left-right centre of a panel of that width.
PreviewView ResetView(double zoom, int width);
// The same zoom with the world point (x, y) at the centre of the panel.
PreviewView CenterViewOn(const PreviewView& view, int width, double x, double y);

// Grid spacing in mm for a zoom: about 28 px rounded to 1, 2 or 5 times a power of ten.
double PreviewGridStep(double zoom);
// Positions of grid lines spaced stepPx through `origin`, from the first at or right of 0 to the
// last at or left of `limit`. Empty when stepPx is below 2 px.
std::vector<double> PreviewGridLines(double origin, double stepPx, double limit);

// The view a cached picture was drawn for; a paint draws anew when any of them changed.
struct PreviewCacheKeys {
    int width = -1;
    int height = -1;
    double zoom = -1.0;
    double panX = 0;
    double panY = 0;
    std::int32_t selectedLine = -2;
    std::uint64_t programRevision = 0;
    std::uint64_t traceRevision = 0;

    bool operator==(const PreviewCacheKeys&) const = default;
};

// Where a picture drawn for `drawn` lands in the view `now`: the offset of its top-left corner and
// its scale (both views on panels of the same height as `now`).
struct PicturePlacement {
    double x = 0;
    double y = 0;
    double scale = 1;
};
PicturePlacement PlacePicture(const PreviewCacheKeys& drawn, const PreviewView& now, int height);
