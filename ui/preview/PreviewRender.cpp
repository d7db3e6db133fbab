#include "ui/preview/PreviewRender.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "ui/Theme.h"
#include "ui/logic/ScreenPolyline.h"

namespace {

// Pen widths and sizes on screen, px.
constexpr double kRapidWidth = 1.3;
constexpr double kCutWidth = 2.2;
constexpr double kSelectionHaloWidth = 7;
constexpr double kSelectionWidth = 3;
constexpr double kSelectionRingWidth = 1.6;
constexpr double kSelectionRingRadius = 11;
constexpr double kSmallSelectionPx = 18;  // a selected path shorter than this also gets a ring
constexpr double kAxesWidth = 0.6;
constexpr double kTraceWidth = 2;
constexpr double kMarkerWidth = 1.5;
constexpr double kMarkerRadius = 4;
// A vertex nearer than this to the last one drawn adds nothing a person could see, nor does one
// this near the line between its neighbours.
constexpr double kMinStepPx = 0.5;
constexpr double kMergePx = 0.2;
// The toolkit's short dash on this back-end: 9 px on, 6 off.
constexpr DashPattern kRapidDash{9, 15};
// Beyond the panel by more than the widest pen, ring or arrow reaches.
constexpr double kGuardPx = 16;

struct PathSink {
    wxGraphicsPath& path;
    void MoveTo(double x, double y) { path.MoveToPoint(x, y); }
    void LineTo(double x, double y) { path.AddLineToPoint(x, y); }
};

ScreenBox GuardBox(const wxSize& size) {
    return {-kGuardPx, -kGuardPx, size.x + kGuardPx, size.y + kGuardPx};
}

bool Inside(const ScreenBox& box, ScreenPoint p) {
    return p.x >= box.minX && p.x <= box.maxX && p.y >= box.minY && p.y <= box.maxY;
}

}  // namespace

PreviewRenderJob::PreviewRenderJob(PreviewScene scene)
    : scene_(std::move(scene)),
      map_(PreviewScreenMap(scene_.view, scene_.size.y)),
      image_(scene_.size.x, scene_.size.y, false),
      grid_(scene_.size.x, scene_.size.y, 1),
      rapids_(scene_.size.x, scene_.size.y, kRapidWidth, kRapidDash),
      cuts_(scene_.size.x, scene_.size.y, kCutWidth) {
    image_.SetRGB(wxRect(0, 0, scene_.size.x, scene_.size.y), scene_.background.Red(),
                  scene_.background.Green(), scene_.background.Blue());
    DrawGrid();
    phase_ = scene_.paths && !scene_.paths->Empty() ? Phase::Rapids : Phase::Blend;
}

PreviewRenderJob::~PreviewRenderJob() {
    gc_.reset();
    if (dc_) dc_->SelectObject(wxNullBitmap);
}

bool PreviewRenderJob::RunSlice(std::size_t work) {
    // Phases that end early leave their budget to the next, so a small picture takes one slice.
    std::size_t spent = 0;
    while (phase_ != Phase::Done && spent < work) {
        const std::size_t left = work - spent;
        switch (phase_) {
            case Phase::Rapids:
                spent += RapidSlice(left);
                break;
            case Phase::Cuts:
                spent += CutSlice(left);
                break;
            case Phase::Blend:
                spent += BlendSlice(left);
                break;
            case Phase::Arrows:
                spent += ArrowSlice(left);
                break;
            case Phase::Overlay:
                DrawOverlay();
                phase_ = Phase::Done;
                break;
            case Phase::Done:
                break;
        }
    }
    return phase_ == Phase::Done;
}

wxBitmap PreviewRenderJob::TakeBitmap() {
    gc_.reset();
    if (dc_) dc_->SelectObject(wxNullBitmap);
    dc_.reset();
    wxBitmap picture = bitmap_;
    bitmap_ = wxNullBitmap;
    return picture;
}

void PreviewRenderJob::DrawGrid() {
    const double stepPx = scene_.view.zoom * PreviewGridStep(scene_.view.zoom);
    for (double x : PreviewGridLines(map_.originX, stepPx, scene_.size.x)) {
        grid_.MoveTo(x, 0);
        grid_.LineTo(x, scene_.size.y);
    }
    for (double y : PreviewGridLines(map_.originY, stepPx, scene_.size.y)) {
        grid_.MoveTo(0, y);
        grid_.LineTo(scene_.size.x, y);
    }
}

std::size_t PreviewRenderJob::RapidSlice(std::size_t work) {
    const PreviewPaths& paths = *scene_.paths;
    // Each rapid is a run of its own: its dashes start at its start.
    ScreenPolyline<CoverageMask> line(map_, GuardBox(scene_.size), kMinStepPx, 0, kRapidDash.period, rapids_);
    const std::size_t pixelsBefore = rapids_.PixelsVisited();
    std::size_t visited = 0;
    const auto spent = [&] { return visited + (rapids_.PixelsVisited() - pixelsBefore); };
    while (next_ < paths.entries.size() && spent() < work) {
        const PreviewPathEntry& e = paths.entries[next_++];
        ++visited;
        if (e.pen != PreviewPen::Rapid) continue;
        line.Start(paths.vertices[e.first]);
        for (std::uint32_t v = e.first + 1; v <= e.last; ++v) line.LineTo(paths.vertices[v]);
        line.Finish();
        visited += e.last - e.first;
    }
    if (next_ >= paths.entries.size()) {
        phase_ = Phase::Cuts;
        next_ = 0;
    }
    return spent();
}

std::size_t PreviewRenderJob::CutSlice(std::size_t work) {
    const PreviewPaths& paths = *scene_.paths;
    // Cuts that follow each other make one run, joined round.
    ScreenPolyline<CoverageMask> line(map_, GuardBox(scene_.size), kMinStepPx, kMergePx, 0, cuts_);
    std::uint32_t runEnd = std::numeric_limits<std::uint32_t>::max();
    const std::size_t pixelsBefore = cuts_.PixelsVisited();
    std::size_t visited = 0;
    const auto spent = [&] { return visited + (cuts_.PixelsVisited() - pixelsBefore); };
    while (next_ < paths.entries.size() && spent() < work) {
        const PreviewPathEntry& e = paths.entries[next_++];
        ++visited;
        if (e.pen != PreviewPen::Cut) continue;
        if (e.first != runEnd) line.Start(paths.vertices[e.first]);
        for (std::uint32_t v = e.first + 1; v <= e.last; ++v) line.LineTo(paths.vertices[v]);
        runEnd = e.last;
        visited += e.last - e.first;
    }
    line.Finish();
    if (next_ >= paths.entries.size()) {
        phase_ = Phase::Blend;
        next_ = 0;
    }
    return spent();
}

std::size_t PreviewRenderJob::BlendSlice(std::size_t work) {
    const int width = scene_.size.x;
    const int first = std::max(0, std::min({grid_.FirstRow(), rapids_.FirstRow(), cuts_.FirstRow()}));
    const int last = std::max({grid_.LastRow(), rapids_.LastRow(), cuts_.LastRow()});
    const struct {
        const CoverageMask& mask;
        wxColour colour;
    } pens[] = {{grid_, ThemePreviewGrid}, {rapids_, ThemePreviewRapid}, {cuts_, ThemePreviewCut}};
    unsigned char* data = image_.GetData();
    // A row costs its pixels once per pen; next_ is the row the blend goes on at.
    const std::size_t rowWork = static_cast<std::size_t>(width) * std::size(pens);
    std::size_t spent = 0;
    int y = std::max(first, static_cast<int>(next_));
    for (; y <= last && spent < work; ++y, spent += rowWork) {
        unsigned char* row = data + static_cast<std::size_t>(y) * width * 3;
        for (const auto& pen : pens) {
            const std::uint8_t* cover = pen.mask.Row(y);
            const int rgb[3] = {pen.colour.Red(), pen.colour.Green(), pen.colour.Blue()};
            for (int x = 0; x < width; ++x) {
                // Most of a mask is empty: eight pixels at a time past it.
                std::uint64_t eight;
                if (x + 8 <= width && (std::memcpy(&eight, cover + x, 8), eight == 0)) {
                    x += 7;
                    continue;
                }
                const int c = cover[x];
                if (c == 0) continue;
                // Over: the pen's colour with the coverage as its alpha.
                unsigned char* p = row + 3 * x;
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<unsigned char>(p[k] + (rgb[k] - p[k]) * c / 255);
            }
        }
    }
    next_ = static_cast<std::size_t>(y);
    if (y <= last) return spent;
    next_ = 0;
    bitmap_ = wxBitmap(image_, 24);
    image_ = wxImage();
    dc_ = std::make_unique<wxMemoryDC>(bitmap_);
    gc_.reset(wxGraphicsContext::Create(*dc_));
    // Coordinates are where the pixels are: no half-pixel shift for odd pen widths.
    gc_->DisableOffset();
    phase_ = scene_.paths && !scene_.paths->Empty() ? Phase::Arrows : Phase::Overlay;
    return spent;
}

std::size_t PreviewRenderJob::ArrowSlice(std::size_t work) {
    const PreviewPaths& paths = *scene_.paths;
    const ScreenBox guard = GuardBox(scene_.size);
    wxGraphicsPath path = gc_->CreatePath();
    std::size_t spent = 0;
    while (next_ < paths.entries.size() && spent < work) {
        const PreviewPathEntry& e = paths.entries[next_++];
        ++spent;
        ArrowTriangle arrow;
        if (e.pen != PreviewPen::Rapid ||
            !RapidArrow(map_, paths.vertices[e.first], paths.vertices[e.last], arrow) ||
            !Inside(guard, arrow.tip))
            continue;
        path.MoveToPoint(arrow.tip.x, arrow.tip.y);
        path.AddLineToPoint(arrow.left.x, arrow.left.y);
        path.AddLineToPoint(arrow.right.x, arrow.right.y);
        path.CloseSubpath();
        spent += 32;  // a small fill
    }
    // All arrows turn the same way: the winding rule fills each whole where two overlap.
    gc_->SetBrush(gc_->CreateBrush(wxBrush(ThemePreviewRapid)));
    gc_->FillPath(path, wxWINDING_RULE);
    if (next_ >= paths.entries.size()) phase_ = Phase::Overlay;
    return spent;
}

void PreviewRenderJob::DrawOverlay() {
    if (scene_.paths && !scene_.paths->Empty()) DrawSelection();
    DrawAxes();
    DrawTrace();
}

void PreviewRenderJob::DrawSelection() {
    const PreviewPaths& paths = *scene_.paths;
    const PreviewPathEntry* e = FindPreviewEntry(paths, scene_.selectedLine);
    if (!e) return;
    wxGraphicsPath path = gc_->CreatePath();
    PathSink sink{path};
    ScreenPolyline<PathSink> line(map_, GuardBox(scene_.size), kMinStepPx, kMergePx, 0, sink);
    PreviewPoint low = paths.vertices[e->first];
    PreviewPoint high = low;
    line.Start(low);
    for (std::uint32_t v = e->first + 1; v <= e->last; ++v) {
        const PreviewPoint p = paths.vertices[v];
        line.LineTo(p);
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    line.Finish();
    gc_->SetPen(gc_->CreatePen(wxGraphicsPenInfo(wxColour(255, 0, 0, 70), kSelectionHaloWidth)));
    gc_->StrokePath(path);
    gc_->SetPen(gc_->CreatePen(wxGraphicsPenInfo(wxColour(255, 0, 0), kSelectionWidth)));
    gc_->StrokePath(path);

    const double diagonal = std::hypot(high.x - low.x, high.y - low.y);
    const ScreenPoint centre = map_.ToScreen((low.x + high.x) / 2, (low.y + high.y) / 2);
    if (diagonal * scene_.view.zoom < kSmallSelectionPx && Inside(GuardBox(scene_.size), centre)) {
        gc_->SetPen(gc_->CreatePen(wxGraphicsPenInfo(wxColour(255, 0, 0), kSelectionRingWidth)));
        gc_->SetBrush(gc_->CreateBrush(wxBrush(wxColour(255, 0, 0, 45))));
        gc_->DrawEllipse(centre.x - kSelectionRingRadius, centre.y - kSelectionRingRadius,
                         2 * kSelectionRingRadius, 2 * kSelectionRingRadius);
        gc_->SetBrush(*wxTRANSPARENT_BRUSH);
    }
}

void PreviewRenderJob::DrawAxes() {
    const double w = scene_.size.x;
    const double h = scene_.size.y;
    wxGraphicsPath path = gc_->CreatePath();
    if (map_.originY >= -kGuardPx && map_.originY <= h + kGuardPx) {
        path.MoveToPoint(0, map_.originY);
        path.AddLineToPoint(w, map_.originY);
    }
    // Upwards, as the world's y runs.
    if (map_.originX >= -kGuardPx && map_.originX <= w + kGuardPx) {
        path.MoveToPoint(map_.originX, h);
        path.AddLineToPoint(map_.originX, 0);
    }
    gc_->SetPen(gc_->CreatePen(wxGraphicsPenInfo(ThemePreviewAxes, kAxesWidth, wxPENSTYLE_LONG_DASH)));
    gc_->StrokePath(path);
}

void PreviewRenderJob::DrawTrace() {
    const std::vector<PreviewPoint>& trace = scene_.trace;
    if (trace.size() < 2) return;
    const ScreenBox guard = GuardBox(scene_.size);
    wxGraphicsPath path = gc_->CreatePath();
    PathSink sink{path};
    ScreenPolyline<PathSink> line(map_, guard, 0, 0, 0, sink);
    line.Start(trace.front());
    for (std::size_t k = 1; k < trace.size(); ++k) line.LineTo(trace[k]);
    line.Finish();
    gc_->SetPen(gc_->CreatePen(wxGraphicsPenInfo(ThemePreviewTrace, kTraceWidth)));
    gc_->StrokePath(path);
    // The start point's ring is open, the points added are filled.
    wxGraphicsPath start = gc_->CreatePath();
    wxGraphicsPath added = gc_->CreatePath();
    for (std::size_t k = 0; k < trace.size(); ++k) {
        const ScreenPoint s = map_.ToScreen(trace[k].x, trace[k].y);
        if (!Inside(guard, s)) continue;
        (k == 0 ? start : added).AddCircle(s.x, s.y, kMarkerRadius);
    }
    gc_->SetPen(gc_->CreatePen(wxGraphicsPenInfo(ThemePreviewTrace, kMarkerWidth)));
    gc_->StrokePath(start);
    gc_->SetBrush(gc_->CreateBrush(wxBrush(ThemePreviewTrace)));
    gc_->DrawPath(added);
    gc_->SetBrush(*wxTRANSPARENT_BRUSH);
}
