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
// Rows blended and put into the bitmap at most at once.
constexpr int kBandRows = 64;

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

PreviewCanvas::PreviewCanvas(wxSize size) : size_(size) {}

void PreviewCanvas::Recycle(wxBitmap& picture) {
    // One something else still holds would be copied by the toolkit before it is drawn on.
    if (!picture_.IsOk() && picture.IsOk() && picture.GetSize() == size_ &&
        picture.GetRefData()->GetRefCount() == 1)
        picture_ = picture;
    picture = wxNullBitmap;
}

std::size_t PreviewCanvas::MemoryBytes() const {
    const std::size_t pixels = static_cast<std::size_t>(std::max(0, size_.x)) * std::max(0, size_.y);
    const std::size_t masks = (grid_ ? 1 : 0) + (rapids_ ? 1 : 0) + (cuts_ ? 1 : 0);
    return masks * pixels + band_.capacity() + (picture_.IsOk() ? pixels * 4 : 0);
}

PreviewRenderJob::PreviewRenderJob(PreviewScene scene, PreviewCanvas* canvas)
    : scene_(std::move(scene)), map_(PreviewScreenMap(scene_.view, scene_.size.y)), canvas_(canvas) {
    if (!canvas_ || canvas_->Size() != scene_.size) {
        ownCanvas_ = std::make_unique<PreviewCanvas>(scene_.size);
        canvas_ = ownCanvas_.get();
    }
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
            case Phase::Prepare:
                spent += PrepareSlice();
                break;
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
    if (phase_ != Phase::Done) return wxNullBitmap;
    wxBitmap picture = canvas_->picture_;
    canvas_->picture_ = wxNullBitmap;
    return picture;
}

std::size_t PreviewRenderJob::PrepareSlice() {
    PreviewCanvas& c = *canvas_;
    const int w = scene_.size.x;
    const int h = scene_.size.y;
    // Each new mask is a panel's worth of memory touched for the first time: one a slice.
    const std::size_t maskWork = static_cast<std::size_t>(w) * h;
    if (!c.grid_) {
        c.grid_.emplace(w, h, 1);
        return maskWork;
    }
    if (!c.rapids_) {
        c.rapids_.emplace(w, h, kRapidWidth, kRapidDash);
        return maskWork;
    }
    if (!c.cuts_) {
        c.cuts_.emplace(w, h, kCutWidth);
        return maskWork;
    }
    std::size_t spent = 0;
    for (CoverageMask* mask : {&*c.grid_, &*c.rapids_, &*c.cuts_}) {
        if (mask->FirstRow() <= mask->LastRow())
            spent += static_cast<std::size_t>(mask->LastRow() - mask->FirstRow() + 1) * w;
        mask->Clear();
    }
    DrawGrid();
    spent += c.grid_->PixelsVisited();
    phase_ = scene_.paths && !scene_.paths->Empty() ? Phase::Rapids : Phase::Blend;
    next_ = 0;
    return spent;
}

void PreviewRenderJob::DrawGrid() {
    CoverageMask& grid = *canvas_->grid_;
    const double stepPx = scene_.view.zoom * PreviewGridStep(scene_.view.zoom);
    for (double x : PreviewGridLines(map_.originX, stepPx, scene_.size.x)) {
        grid.MoveTo(x, 0);
        grid.LineTo(x, scene_.size.y);
    }
    for (double y : PreviewGridLines(map_.originY, stepPx, scene_.size.y)) {
        grid.MoveTo(0, y);
        grid.LineTo(scene_.size.x, y);
    }
}

std::size_t PreviewRenderJob::RapidSlice(std::size_t work) {
    const PreviewPaths& paths = *scene_.paths;
    CoverageMask& rapids = *canvas_->rapids_;
    // Each rapid is a run of its own: its dashes start at its start.
    ScreenPolyline<CoverageMask> line(map_, GuardBox(scene_.size), kMinStepPx, 0, kRapidDash.period, rapids);
    const std::size_t pixelsBefore = rapids.PixelsVisited();
    std::size_t visited = 0;
    const auto spent = [&] { return visited + (rapids.PixelsVisited() - pixelsBefore); };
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
    CoverageMask& cuts = *canvas_->cuts_;
    // Cuts that follow each other make one run, joined round; a run goes on in the next slice
    // as it was, or the vertices it drops, and so the pixels, would depend on where slices end.
    if (!cutLine_) cutLine_.emplace(map_, GuardBox(scene_.size), kMinStepPx, kMergePx, 0, cuts);
    const std::size_t pixelsBefore = cuts.PixelsVisited();
    std::size_t visited = 0;
    const auto spent = [&] { return visited + (cuts.PixelsVisited() - pixelsBefore); };
    while (next_ < paths.entries.size() && spent() < work) {
        const PreviewPathEntry& e = paths.entries[next_++];
        ++visited;
        if (e.pen != PreviewPen::Cut) continue;
        if (e.first != cutRunEnd_) cutLine_->Start(paths.vertices[e.first]);
        for (std::uint32_t v = e.first + 1; v <= e.last; ++v) cutLine_->LineTo(paths.vertices[v]);
        cutRunEnd_ = e.last;
        visited += e.last - e.first;
    }
    if (next_ >= paths.entries.size()) {
        cutLine_->Finish();
        cutLine_.reset();
        phase_ = Phase::Blend;
        next_ = 0;
    }
    return spent();
}

std::size_t PreviewRenderJob::BlendSlice(std::size_t work) {
    PreviewCanvas& c = *canvas_;
    const int width = scene_.size.x;
    const int height = scene_.size.y;
    if (!dc_) {
        if (!c.picture_.IsOk()) c.picture_ = wxBitmap(width, height, 24);
        dc_ = std::make_unique<wxMemoryDC>(c.picture_);
        c.band_.resize(static_cast<std::size_t>(width) * kBandRows * 3);
    }
    const CoverageMask& grid = *c.grid_;
    const CoverageMask& rapids = *c.rapids_;
    const CoverageMask& cuts = *c.cuts_;
    const int first = std::max(0, std::min({grid.FirstRow(), rapids.FirstRow(), cuts.FirstRow()}));
    const int last = std::max({grid.LastRow(), rapids.LastRow(), cuts.LastRow()});
    const struct {
        const CoverageMask& mask;
        wxColour colour;
    } pens[] = {{grid, ThemePreviewGrid}, {rapids, ThemePreviewRapid}, {cuts, ThemePreviewCut}};
    const unsigned char background[3] = {scene_.background.Red(), scene_.background.Green(),
                                         scene_.background.Blue()};
    // A row costs its pixels once per pen; next_ is the row the band starts at.
    const std::size_t rowWork = static_cast<std::size_t>(width) * std::size(pens);
    const int top = static_cast<int>(next_);
    const int rows = static_cast<int>(
        std::max<std::size_t>(1, std::min({work / rowWork, static_cast<std::size_t>(kBandRows),
                                           static_cast<std::size_t>(height - top)})));
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    unsigned char* band = c.band_.data();
    for (int x = 0; x < width; ++x) std::memcpy(band + 3 * x, background, 3);
    for (int r = 1; r < rows; ++r) std::memcpy(band + static_cast<std::size_t>(r) * rowBytes, band, rowBytes);
    for (int y = std::max(top, first); y < top + rows && y <= last; ++y) {
        unsigned char* row = band + static_cast<std::size_t>(y - top) * rowBytes;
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
                const int k = cover[x];
                if (k == 0) continue;
                // Over: the pen's colour with the coverage as its alpha.
                unsigned char* p = row + 3 * x;
                for (int ch = 0; ch < 3; ++ch)
                    p[ch] = static_cast<unsigned char>(p[ch] + (rgb[ch] - p[ch]) * k / 255);
            }
        }
    }
    // The band goes into the bitmap as a small image of its own: the toolkit's conversion of a
    // whole panel at once was the longest step of a picture.
    const wxImage image(width, rows, band, true);
    dc_->DrawBitmap(wxBitmap(image, 24), 0, top);
    next_ = static_cast<std::size_t>(top + rows);
    const std::size_t spent = static_cast<std::size_t>(rows) * rowWork;
    if (top + rows < height) return spent;
    next_ = 0;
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
