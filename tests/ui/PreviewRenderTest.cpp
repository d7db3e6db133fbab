// The toolpath preview's picture as the main window draws it, pixels probed: rapids dashed with
// their arrows from 20 px on, cuts solid, the selected line, the trace, the crosshair and the
// rounded frame; and small programs at the zooms a person uses compared with a straightforward
// drawing (one graphics path per block, every chord), region by region: the path where it must
// be drawn, nothing where it must not, and the grid.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <cmath>
#include <string>

#include "UiTestSupport.h"
#include "motion/ArcGeometry.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/Theme.h"

namespace {

using framehx::FrameHarness;
using uitest::PixelAt;

const wxSize kSize(400, 300);
const wxColour kRed(255, 0, 0);

class PreviewPicture : public testing::Test {
protected:
    void Load(const std::string& text) {
        testsupport::WriteFile(h.Dir() / "part.nc", text);
        ASSERT_TRUE(h.LoadFile(wxString::FromUTF8((h.Dir() / "part.nc").string())));
    }
    void View(double zoom, double panX, double panY) { h->SetPreviewView({zoom, panX, panY}); }
    ScreenPoint At(double x, double y) const {
        return PreviewScreenMap({h_->previewZoom, h_->previewPanX, h_->previewPanY}, kSize.y).ToScreen(x, y);
    }
    wxImage Picture() {
        wxBitmap bitmap;
        h->RenderPreview(bitmap, kSize);
        return bitmap.ConvertToImage();
    }
    // The whole paint: picture, crosshair and frame, on a panel of kSize.
    wxImage Painted() {
        h->previewPanel->SetSize(kSize);
        h->firstPreviewPaint = true;  // keep the test's view
        wxBitmap target(kSize.x, kSize.y, 24);
        {
            wxMemoryDC dc(target);
            h->PaintPreview(dc);
        }
        return target.ConvertToImage();
    }
    void SetTool(double x, double y) {
        const std::lock_guard lock(h->positionMutex);
        h->machineX = x;
        h->machineY = y;
    }

    FrameHarness h;
    MyFrame* h_ = &h.Frame();
};

bool Near(const wxColour& a, const wxColour& b, int tolerance = 12) {
    return uitest::Near(a, b, tolerance);
}

#define EXPECT_COLOUR(image, p, colour)                                                                     \
    EXPECT_PRED3(Near, PixelAt(image, static_cast<int>(p.x), static_cast<int>(p.y)), colour, 12)            \
        << "at (" << static_cast<int>(p.x) << ", " << static_cast<int>(p.y)                                 \
        << "): " << uitest::Rgb(PixelAt(image, static_cast<int>(p.x), static_cast<int>(p.y))) << " wanted " \
        << uitest::Rgb(colour)

// World coordinates on pixel centres at zoom 2 with the origin at (100, 150): x = k/2 + 0.25
// lands on the centre of column 100 + k, y = m/2 - 0.25 on the centre of row 150 - m.
TEST_F(PreviewPicture, RapidsDashedCutsSolidArrowsFromTwentyPixels) {
    // A rapid to (12.25, 12.75), a 100 px rapid along row 124, a cut up column 224.
    Load("G0 X12.25 Y12.75\nG0 X62.25 Y12.75\nG1 X62.25 Y52.75 F1000\n");
    View(2, 100, 0);
    const wxImage picture = Picture();
    // Dashes of 9 px with gaps of 6 from the rapid's start at column 124.
    EXPECT_COLOUR(picture, At(14.25, 12.75), ThemePreviewRapid);       // 4 px along
    EXPECT_COLOUR(picture, At(18.25, 12.75), ThemeConsoleBackground);  // 12 px along: a gap
    EXPECT_COLOUR(picture, At(21.75, 12.75), ThemePreviewRapid);       // 19 px along
    EXPECT_COLOUR(picture, At(62.25, 32.75), ThemePreviewCut);
    EXPECT_COLOUR(picture, At(62.25, 50.25), ThemePreviewCut);
    EXPECT_COLOUR(picture, At(62.25, 57.25), ThemeConsoleBackground);  // past the end and its cap
    // The arrow: 2 px beside the rapid near the arrow's base, 3 px behind the midpoint.
    const ScreenPoint base = At(35.75, 13.75);
    EXPECT_COLOUR(picture, base, ThemePreviewRapid);
    EXPECT_COLOUR(picture, At(35.75, 15.25), ThemeConsoleBackground);  // 5 px beside: outside it
}

struct ArrowCase {
    double zoom;
    bool arrow;
};

class PreviewArrowThreshold : public PreviewPicture, public testing::WithParamInterface<ArrowCase> {};

TEST_P(PreviewArrowThreshold, ARapidShorterThanTwentyPixelsHasNone) {
    // A 10 mm rapid upwards whose middle sits on the centre of pixel (210, 150); the arrow's base
    // is 4.5 px below the middle, 6.5 px wide.
    const double zoom = GetParam().zoom;
    const double x = 10.5 / zoom;
    const double y0 = 99.5 / zoom - 5;
    Load("G0 X" + std::to_string(x) + " Y" + std::to_string(y0 - 3) + "\nG0 Y" + std::to_string(y0) +
         "\nG0 Y" + std::to_string(y0 + 10) + "\n");
    View(zoom, 200, 100);
    const wxImage picture = Picture();
    const wxColour beside = PixelAt(picture, 212, 154);  // 2 px right, 4 px towards the base
    EXPECT_EQ(Near(beside, ThemePreviewRapid, 24), GetParam().arrow) << uitest::Rgb(beside);
}

INSTANTIATE_TEST_SUITE_P(Zooms, PreviewArrowThreshold,
                         testing::Values(ArrowCase{1.9, false}, ArrowCase{2.1, true}, ArrowCase{6, true}));

TEST_F(PreviewPicture, TheSelectedLineInRedWithAHaloAndARingWhenSmall) {
    Load("G0 X12.25 Y12.75\nG1 X62.25 Y12.75 F1000\nG1 X63.25 Y12.75\n");
    View(2, 100, 0);
    h->selectedLine = 1;
    wxImage picture = Picture();
    EXPECT_COLOUR(picture, At(40.25, 12.75), kRed);
    const wxColour halo =
        PixelAt(picture, static_cast<int>(At(41.25, 12.75).x), static_cast<int>(At(41.25, 12.75).y) - 3);
    EXPECT_GT(halo.Red(), ThemeConsoleBackground.Red() + 50) << uitest::Rgb(halo);  // reddened background
    EXPECT_LT(halo.Green(), 60) << uitest::Rgb(halo);
    EXPECT_COLOUR(picture, At(40.25, 8.75), ThemeConsoleBackground);  // 8 px off: nothing
    // A 2 px line is marked with a ring of 11 px around it as well.
    h->selectedLine = 2;
    picture = Picture();
    const ScreenPoint centre = At(62.75, 12.75);
    EXPECT_COLOUR(picture, (ScreenPoint{centre.x, centre.y - 11}), kRed);
    EXPECT_COLOUR(picture, At(40.25, 12.75), ThemePreviewCut);  // the other line is back to normal
}

TEST_F(PreviewPicture, TheTraceAndItsMarkers) {
    View(2, 100, 0);
    h->tracePoints = {{0, 0}, {30.25, 20.25}, {60.25, 20.25}};
    ++h->traceRevision;
    const wxImage picture = Picture();
    EXPECT_COLOUR(picture, At(45.25, 20.25), ThemePreviewTrace);  // the polyline
    EXPECT_COLOUR(picture, At(60.25, 20.25), ThemePreviewTrace);  // a filled marker
    EXPECT_COLOUR(picture, At(60.25, 21.75), ThemePreviewTrace);  // its inside, off the line
    const ScreenPoint start = At(0, 0);
    EXPECT_COLOUR(picture, (ScreenPoint{start.x + 1.5, start.y + 1.5}), ThemeConsoleBackground);  // open ring
    // The ring itself (4 px out, not on a pixel centre).
    EXPECT_PRED3(Near, PixelAt(picture, static_cast<int>(start.x) + 4, static_cast<int>(start.y)),
                 ThemePreviewTrace, 90);
    // A trace of its start point only shows nothing yet.
    h->tracePoints = {{30.25, 20.25}};
    ++h->traceRevision;
    EXPECT_COLOUR(Picture(), At(32.25, 20.25), ThemeConsoleBackground);
}

TEST_F(PreviewPicture, TheCrosshairFollowsTheToolAndTheFrameRoundsTheCorners) {
    Load("G0 X12.25 Y12.75\n");
    View(2, 100, 0);
    SetTool(30.25, 40.25);  // column 160, row 69
    wxImage painted = Painted();
    EXPECT_COLOUR(painted, (ScreenPoint{160, 250}), kRed);
    EXPECT_COLOUR(painted, (ScreenPoint{330, 69}), kRed);
    EXPECT_COLOUR(painted, (ScreenPoint{170, 80}), ThemeConsoleBackground);
    EXPECT_COLOUR(painted, (ScreenPoint{0, 0}), ThemeWhite);  // outside the rounded corner
    EXPECT_COLOUR(painted, (ScreenPoint{kSize.x - 1.0, kSize.y - 1.0}), ThemeWhite);
    EXPECT_COLOUR(painted, (ScreenPoint{1, 150}), ThemeBorder);
    // The tool moves: the crosshair with it, the picture is not drawn again.
    const std::uint64_t renders = h->previewRenderCount;
    SetTool(50.25, 40.25);
    painted = Painted();
    EXPECT_EQ(h->previewRenderCount, renders);
    EXPECT_COLOUR(painted, (ScreenPoint{200, 250}), kRed);
    EXPECT_FALSE(Near(PixelAt(painted, 160, 250), kRed, 60));
}

// While the picture of a new view is drawn, the last one stands in, scaled and moved to where
// the new view puts it.
TEST_F(PreviewPicture, TheLastPictureStandsInWhereTheNewViewPutsIt) {
    // A cut along row 69 and one up column 260 at zoom 2.
    Load("G1 X10.25 Y40.25 F1000\nG1 X80.25 Y40.25\nG1 X80.25 Y5.25\n");
    View(2, 100, 0);
    SetTool(-200, -200);  // the crosshair out of the way
    Painted();
    ASSERT_TRUE(h.PumpUntil([&] { return !h->previewJob; }));
    h->previewSliceWork = 1;  // the new view's picture stays in progress
    View(3, 60, 20);
    const wxImage painted = Painted();
    ASSERT_TRUE(h->previewJob);
    // Scaled by 1.5, the cuts blur a little at their edges.
    for (const ScreenPoint on : {At(45, 40.25), At(20.25, 40.25), At(80.25, 20.25), At(80.25, 10.25)})
        EXPECT_PRED3(Near, PixelAt(painted, static_cast<int>(on.x), static_cast<int>(on.y)), ThemePreviewCut,
                     40)
            << "at " << on.x << ", " << on.y;
    for (const ScreenPoint off : {At(45, 43.25), At(45, 37.25), At(83.25, 25.25), At(77.25, 25.25)})
        EXPECT_COLOUR(painted, off, ThemeConsoleBackground);
}

// ---- The straightforward drawing: one path per block, every chord, pens in pixels. ----

// What the straightforward drawing shows: the program or not, and its grid shifted by some pixels
// (to show that a wrong grid is caught).
struct ReferenceContent {
    bool program = true;
    bool grid = true;
    double gridShiftPx = 0;
};

wxImage ReferencePicture(const std::vector<GcodeBlock>& blocks, const PreviewView& view, wxSize size,
                         const ReferenceContent& content = {}) {
    wxBitmap bitmap(size.x, size.y, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(ThemeConsoleBackground));
    dc.Clear();
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    gc->DisableOffset();  // coordinates are pixels as they are
    const ScreenMap map = PreviewScreenMap(view, size.y);
    const double stepPx = view.zoom * PreviewGridStep(view.zoom);
    wxGraphicsPath grid = gc->CreatePath();
    const double gridX = map.originX + content.gridShiftPx;
    const double gridY = map.originY + content.gridShiftPx;
    for (double x = gridX - std::floor(gridX / stepPx) * stepPx; x <= size.x; x += stepPx) {
        grid.MoveToPoint(x, 0);
        grid.AddLineToPoint(x, size.y);
    }
    for (double y = gridY - std::floor(gridY / stepPx) * stepPx; y <= size.y; y += stepPx) {
        grid.MoveToPoint(0, y);
        grid.AddLineToPoint(size.x, y);
    }
    gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(ThemePreviewGrid, 1)));
    if (content.grid) gc->StrokePath(grid);

    // Each block a path of its own, merged by colour into one path per pen.
    wxGraphicsPath rapidPath = gc->CreatePath();
    wxGraphicsPath cutPath = gc->CreatePath();
    std::vector<std::pair<PreviewPoint, PreviewPoint>> rapids;
    double cx = 0, cy = 0;
    for (const GcodeBlock& b : blocks) {
        if (!content.program) break;
        if (!b.command.present) continue;
        const double ex = b.x.present ? b.x.value : cx;
        const double ey = b.y.present ? b.y.value : cy;
        const int code = b.command.value;
        if (code >= 0 && code <= 3) {
            wxGraphicsPath path = gc->CreatePath();
            const ScreenPoint s = map.ToScreen(cx, cy);
            path.MoveToPoint(s.x, s.y);
            if (code >= 2 && (b.i.present || b.j.present)) {
                const double i = b.i.present ? b.i.value : 0, j = b.j.present ? b.j.value : 0;
                const double theta = ArcSweepAngle(code == 2, cx, cy, ex, ey, i, j, b.arcClosure);
                int n = static_cast<int>(std::ceil(std::fabs(theta) / 0.05));
                if (n <= 1) n = 2;
                const double a0 = std::atan2(-j, -i), r = std::hypot(i, j);
                for (int k = 1; k < n; ++k) {
                    const ScreenPoint p = map.ToScreen(cx + i + r * std::cos(a0 + theta * k / n),
                                                       cy + j + r * std::sin(a0 + theta * k / n));
                    path.AddLineToPoint(p.x, p.y);
                }
            }
            const ScreenPoint e = map.ToScreen(ex, ey);
            path.AddLineToPoint(e.x, e.y);
            (code == 0 ? rapidPath : cutPath).AddPath(path);
            if (code == 0) rapids.push_back({{cx, cy}, {ex, ey}});
        }
        cx = ex;
        cy = ey;
    }
    gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(ThemePreviewRapid, 1.3, wxPENSTYLE_SHORT_DASH)));
    gc->StrokePath(rapidPath);
    gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(ThemePreviewCut, 2.2)));
    gc->StrokePath(cutPath);
    gc->SetBrush(wxBrush(ThemePreviewRapid));
    for (const auto& [a, b] : rapids) {
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (!(length > 1e-9) || length * view.zoom < 20) continue;
        const double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
        const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
        const double half = 4.5 / view.zoom, wide = 3.25 / view.zoom;
        const ScreenPoint tip = map.ToScreen(mx + ux * half, my + uy * half);
        const ScreenPoint left = map.ToScreen(mx - ux * half - uy * wide, my - uy * half + ux * wide);
        const ScreenPoint right = map.ToScreen(mx - ux * half + uy * wide, my - uy * half - ux * wide);
        wxGraphicsPath arrow = gc->CreatePath();
        arrow.MoveToPoint(tip.x, tip.y);
        arrow.AddLineToPoint(left.x, left.y);
        arrow.AddLineToPoint(right.x, right.y);
        arrow.CloseSubpath();
        gc->FillPath(arrow, wxODDEVEN_RULE);
    }
    wxGraphicsPath axes = gc->CreatePath();
    axes.MoveToPoint(0, map.originY);
    axes.AddLineToPoint(size.x, map.originY);
    axes.MoveToPoint(map.originX, size.y);
    axes.AddLineToPoint(map.originX, 0);
    gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(ThemePreviewAxes, 0.6, wxPENSTYLE_LONG_DASH)));
    gc->StrokePath(axes);
    gc.reset();
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

int MaxDifference(const wxColour& a, const wxColour& b) {
    return std::max(
        {std::abs(a.Red() - b.Red()), std::abs(a.Green() - b.Green()), std::abs(a.Blue() - b.Blue())});
}

int Brightness(const wxColour& c) {
    return c.Red() + c.Green() + c.Blue();
}

// A picture against the straightforward drawing, region by region, so that neither a small program
// nor a faint grid drowns in the pixel count of the whole panel:
// - path: where the reference shows a cut or a rapid in its full colour, the picture must show
//   that colour there or one pixel off (anti-aliasing and rounding may move a line that far);
// - clear: away from the program and the axes the picture must be what the reference's background
//   and grid are there, never a path colour;
// - grid: in the clear region, the grid's brightness per column and per row (smoothed over three
//   pixels, so anti-aliasing may spread a line differently) must follow the reference's.
struct RegionComparison {
    int pathPixels = 0;
    int pathMissed = 0;
    int clearPixels = 0;
    int clearDrawn = 0;
    int gridPixels = 0;    // clear pixels on the reference's grid lines
    int gridLines = 0;     // columns and rows with enough clear pixels to compare
    int gridLinesOff = 0;  // of them, where the grid's brightness differs
};

RegionComparison CompareRegions(const wxImage& picture, const wxImage& reference, const wxImage& empty,
                                const PreviewView& view) {
    const int w = reference.GetWidth();
    const int h = reference.GetHeight();
    const ScreenMap map = PreviewScreenMap(view, h);
    const auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * w + x; };
    // Where the reference differs from its empty drawing at all, widened by two pixels.
    std::vector<char> program(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (MaxDifference(PixelAt(reference, x, y), PixelAt(empty, x, y)) > 2)
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h)
                            program[at(x + dx, y + dy)] = 1;
    const auto onAxes = [&](int x, int y) {
        return std::abs(x - map.originX) <= 2.5 || std::abs(y - map.originY) <= 2.5;
    };

    RegionComparison r;
    std::vector<double> pictureColumns(w, 0), referenceColumns(w, 0), pictureRows(h, 0), referenceRows(h, 0);
    std::vector<int> clearInColumn(w, 0), clearInRow(h, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const wxColour ref = PixelAt(reference, x, y);
            for (const wxColour& pen : {ThemePreviewCut, ThemePreviewRapid}) {
                if (MaxDifference(ref, pen) > 40) continue;
                ++r.pathPixels;
                bool seen = false;
                for (int dy = -1; dy <= 1 && !seen; ++dy)
                    for (int dx = -1; dx <= 1 && !seen; ++dx)
                        seen = x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h &&
                               MaxDifference(PixelAt(picture, x + dx, y + dy), pen) <= 64;
                if (!seen) ++r.pathMissed;
            }
            if (program[at(x, y)] || onAxes(x, y)) continue;
            ++r.clearPixels;
            const wxColour shown = PixelAt(picture, x, y);
            const wxColour wanted = PixelAt(empty, x, y);
            // More than the grid itself stands out from the background.
            if (MaxDifference(shown, wanted) > 24) ++r.clearDrawn;
            const int pictureGrid = Brightness(shown) - Brightness(ThemeConsoleBackground);
            const int referenceGrid = Brightness(wanted) - Brightness(ThemeConsoleBackground);
            if (referenceGrid > 0) ++r.gridPixels;
            pictureColumns[x] += pictureGrid;
            referenceColumns[x] += referenceGrid;
            pictureRows[y] += pictureGrid;
            referenceRows[y] += referenceGrid;
            ++clearInColumn[x];
            ++clearInRow[y];
        }
    }
    const double line = Brightness(ThemePreviewGrid) - Brightness(ThemeConsoleBackground);
    const auto compareProfiles = [&r, line](const std::vector<double>& pictureSums,
                                            const std::vector<double>& referenceSums,
                                            const std::vector<int>& counts, int across) {
        const int n = static_cast<int>(counts.size());
        for (int i = 1; i + 1 < n; ++i) {
            double p = 0, q = 0;
            int c = 0;
            for (int k = i - 1; k <= i + 1; ++k) {
                p += pictureSums[k];
                q += referenceSums[k];
                c += counts[k];
            }
            if (c < 3 * across / 4) continue;  // mostly program or axes here
            ++r.gridLines;
            // Off by more than a third of a grid line within the three pixels.
            if (std::abs(p - q) / c > line / 9) ++r.gridLinesOff;
        }
    };
    compareProfiles(pictureColumns, referenceColumns, clearInColumn, h);
    compareProfiles(pictureRows, referenceRows, clearInRow, w);
    return r;
}

// Why the picture does not match; empty when it does.
std::string Mismatch(const RegionComparison& r) {
    std::string why;
    if (r.pathPixels <= 20) why += "the reference shows too little of the program to compare; ";
    if (r.pathMissed > r.pathPixels / 50)
        why +=
            std::to_string(r.pathMissed) + " of " + std::to_string(r.pathPixels) + " path pixels not drawn; ";
    if (r.clearDrawn > r.clearPixels / 1000)
        why += std::to_string(r.clearDrawn) + " of " + std::to_string(r.clearPixels) +
               " pixels drawn where nothing belongs; ";
    if (r.gridLines <= 100 || r.gridPixels <= 1000) why += "too little of the grid to compare; ";
    if (r.gridLinesOff > r.gridLines / 50)
        why += std::to_string(r.gridLinesOff) + " of " + std::to_string(r.gridLines) +
               " grid columns and rows differ; ";
    return why;
}

// A flange with four bolt holes, a bracket with rounded corners and a slot, the rapids between.
const char* const kPlasmaParts =
    "G21 G90\n"
    "G0 X-8 Y-45\nM3\nG1 X0 Y-45 F2200\nG3 X0 Y-45 I0 J45\nM5\n"
    "G0 X27 Y0\nM3\nG3 X27 Y0 I-7 J0\nM5\n"
    "G0 X-13 Y0\nM3\nG3 X-13 Y0 I-7 J0\nM5\n"
    "G0 X7 Y20\nM3\nG3 X7 Y20 I-7 J0\nM5\n"
    "G0 X7 Y-20\nM3\nG3 X7 Y-20 I-7 J0\nM5\n"
    "G0 X60 Y-40\nM3\nG1 X60 Y-35\nG1 X140 Y-35\nG3 X150 Y-25 I0 J10\nG1 X150 Y25\nG3 X140 Y35 I-10 J0\n"
    "G1 X70 Y35\nG3 X60 Y25 I0 J-10\nG1 X60 Y-35\nM5\n"
    "G0 X85 Y0\nM3\nG1 X125 Y0\nG3 X125 Y8 I0 J4\nG1 X85 Y8\nG3 X85 Y0 I0 J-4\nM5\n"
    "G0 X0 Y0\nM30\n";

struct ReferenceCase {
    const char* name;
    PreviewView view;
};

class PreviewMatchesReference : public PreviewPicture, public testing::WithParamInterface<ReferenceCase> {};

TEST_P(PreviewMatchesReference, DrawsThePathWhereItBelongsAndTheGridElsewhere) {
    Load(kPlasmaParts);
    const PreviewView view = GetParam().view;
    h->SetPreviewView(view);
    std::vector<GcodeBlock> blocks;
    {
        const std::lock_guard lock(h->positionMutex);
        blocks = h->gcodeBlocks;
    }
    // In slices too: the picture must not depend on where they fall.
    h->previewSliceWork = 997;
    const wxImage picture = Picture();
    const wxImage reference = ReferencePicture(blocks, view, kSize);
    const wxImage empty = ReferencePicture(blocks, view, kSize, {.program = false});
    const RegionComparison r = CompareRegions(picture, reference, empty, view);
    EXPECT_EQ(Mismatch(r), "");
    // ZELKA_PREVIEW_DUMP=folder keeps both pictures there, to look at.
    if (const char* dump = std::getenv("ZELKA_PREVIEW_DUMP")) {
        const std::string base = std::string(dump) + "/" + GetParam().name;
        picture.SaveFile(wxString::FromUTF8(base + "-picture.png"), wxBITMAP_TYPE_PNG);
        reference.SaveFile(wxString::FromUTF8(base + "-reference.png"), wxBITMAP_TYPE_PNG);
        std::printf("%s: path %d missed of %d, clear %d drawn of %d, grid %d off of %d\n", GetParam().name,
                    r.pathMissed, r.pathPixels, r.clearDrawn, r.clearPixels, r.gridLinesOff, r.gridLines);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Zooms, PreviewMatchesReference,
    testing::Values(ReferenceCase{"Whole", {1.6, 90, 0}}, ReferenceCase{"Small", {0.4, 170, 20}},
                    ReferenceCase{"Reset", {2, 200, 0}}, ReferenceCase{"Close", {8, -300, 200}},
                    ReferenceCase{"Closer", {40, -880, 0}}, ReferenceCase{"Far", {0.05, 200, 0}}),
    [](const testing::TestParamInfo<ReferenceCase>& param) { return std::string(param.param.name); });

// The comparison itself: the reference matches itself, and fails a picture without the program
// (also where the program is a few pixels small) and pictures whose grid is missing or misplaced.
TEST_F(PreviewPicture, TheRegionComparisonFailsAMissingProgramAndAWrongGrid) {
    Load(kPlasmaParts);
    std::vector<GcodeBlock> blocks;
    {
        const std::lock_guard lock(h->positionMutex);
        blocks = h->gcodeBlocks;
    }
    for (const PreviewView view : {PreviewView{1.6, 90, 0}, PreviewView{0.05, 200, 0}}) {
        SCOPED_TRACE(view.zoom);
        const wxImage reference = ReferencePicture(blocks, view, kSize);
        const wxImage empty = ReferencePicture(blocks, view, kSize, {.program = false});
        EXPECT_EQ(Mismatch(CompareRegions(reference, reference, empty, view)), "");
        // Against an empty drawing without its grid the grid would count as program: no comparison.
        const wxImage bare = ReferencePicture(blocks, view, kSize, {.program = false, .grid = false});
        EXPECT_NE(Mismatch(CompareRegions(reference, reference, bare, view)), "");
        const RegionComparison undrawn = CompareRegions(empty, reference, empty, view);
        EXPECT_EQ(undrawn.pathMissed, undrawn.pathPixels);
        EXPECT_NE(Mismatch(undrawn), "");
        const double halfStep = view.zoom * PreviewGridStep(view.zoom) / 2;
        for (const ReferenceContent wrong :
             {ReferenceContent{.grid = false}, ReferenceContent{.gridShiftPx = halfStep},
              ReferenceContent{.gridShiftPx = 2}}) {
            SCOPED_TRACE(wrong.gridShiftPx);
            const RegionComparison r =
                CompareRegions(ReferencePicture(blocks, view, kSize, wrong), reference, empty, view);
            EXPECT_GT(r.gridLinesOff, r.gridLines / 50);
            EXPECT_NE(Mismatch(r), "");
        }
    }
}

}  // namespace
