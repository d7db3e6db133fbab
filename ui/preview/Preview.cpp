// The toolpath preview on the main tab: its paint, the cached picture drawn in slices, the mouse
// (wheel zoom, right-button pan, the two resets, picking a line) and the centring on the tool.
//
// UI thread only. The drawing list previewPaths comes with a program opened from a file (built by
// the load's worker); otherwise it is built from gcodeBlocks under positionMutex when first needed
// (ClearPreviewCache forgets it when the program changes). The tool position
// comes through GetMachinePosition. A paint draws the cached picture, then the crosshair and the
// rounded frame; when the view changed since that picture, it starts a new one and draws its
// first slice at once, the rest from idle events, so that timers, input and the status ticks
// queued meanwhile run between slices. Until the new picture is complete the previous one is
// shown where the current view puts it. A right-button pan only shifts the picture; the release
// draws it anew, and so does the first motion without the right button (a release the panel
// never saw).
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <cmath>

#include "job/MyFrame.h"
#include "job/logic/StatusDisplay.h"
#include "ui/GcodeListBox.h"
#include "ui/preview/PreviewRender.h"

namespace {

constexpr double kPickRadiusPx = 6;
constexpr double kCrosshairWidth = 1.5;
constexpr double kFrameRadius = 10;
// How far from the panel's edges the frame draws: its outline 2 px deep along the sides, the
// rounded corners within the radius and a pixel of smoothing.
constexpr int kFrameEdgePx = 3;
constexpr int kFrameCornerPx = 13;
// A stand-in picture placed farther off or scaled more than this would show nothing of use (and
// its origin would not fit the device context's coordinates).
constexpr double kFarPx = 1e6;
constexpr double kFarScale = 1e3;

}  // namespace

void PreviewRenderJobDeleter::operator()(PreviewRenderJob* job) const {
    delete job;
}

void PreviewCanvasDeleter::operator()(PreviewCanvas* canvas) const {
    delete canvas;
}

PreviewView MyFrame::CurrentPreviewView() const {
    return {previewZoom, previewPanX, previewPanY};
}

void MyFrame::SetPreviewView(const PreviewView& view) {
    previewZoom = view.zoom;
    previewPanX = view.panX;
    previewPanY = view.panY;
}

void MyFrame::ClearPreviewCache() {
    previewJob.reset();
    previewPaths.Clear();
    previewCacheValid = false;
}

PreviewCacheKeys MyFrame::CurrentPreviewKeys(const wxSize& size) const {
    PreviewCacheKeys keys;
    keys.width = size.x;
    keys.height = size.y;
    keys.zoom = previewZoom;
    keys.panX = previewPanX;
    keys.panY = previewPanY;
    keys.selectedLine = selectedLine;
    keys.programRevision = programRevision;
    keys.traceRevision = traceRevision;
    return keys;
}

void MyFrame::EnsurePreviewPaths() {
    if (previewPaths.built) return;
    const std::lock_guard lock(positionMutex);
    previewPaths = BuildPreviewPaths(gcodeBlocks);
}

PreviewScene MyFrame::CurrentPreviewScene(const wxSize& size) {
    EnsurePreviewPaths();
    PreviewScene scene;
    scene.paths = &previewPaths;
    scene.view = CurrentPreviewView();
    scene.size = size;
    scene.selectedLine = selectedLine;
    scene.trace = tracePoints;
    scene.background = previewBackground;
    return scene;
}

void MyFrame::OnPreviewPaint(wxPaintEvent&) {
    wxPaintDC dc(previewPanel);
    PaintPreview(dc);
}

void MyFrame::PaintPreview(wxDC& dc) {
    if (!previewPanel) return;
    const wxSize size = previewPanel->GetClientSize();
    if (!firstPreviewPaint && size.x > 0) {
        firstPreviewPaint = true;
        previewPanX = size.x * 0.5;
    }
    if (size.x <= 0 || size.y <= 0) return;
    const PreviewCacheKeys keys = CurrentPreviewKeys(size);
    if (!previewPanning && !(previewCacheValid && previewCacheKeys == keys)) StartPreviewPicture(keys, size);

    dc.SetBackground(wxBrush(previewBackground));
    const bool havePicture = previewBitmap.IsOk() && previewCacheKeys.zoom > 0;
    if (previewCacheValid && previewCacheKeys == keys) {
        dc.DrawBitmap(previewBitmap, 0, 0);
    } else if (previewPanning && previewCacheValid) {
        if (panOffsetX != 0 || panOffsetY != 0) dc.Clear();
        dc.DrawBitmap(previewBitmap, panOffsetX, panOffsetY);
    } else if (const PicturePlacement at = PlacePicture(previewCacheKeys, CurrentPreviewView(), size.y);
               havePicture && previewCacheKeys.programRevision == programRevision &&
               std::fabs(at.x) < kFarPx && std::fabs(at.y) < kFarPx && at.scale > 1 / kFarScale &&
               at.scale < kFarScale) {
        // The new picture is still being drawn: the last one, where the current view puts it.
        // Scaled by the device context: a graphics bitmap made of the picture would copy all of
        // its pixels on every paint.
        dc.Clear();
        dc.SetDeviceOrigin(static_cast<wxCoord>(std::lround(at.x)), static_cast<wxCoord>(std::lround(at.y)));
        dc.SetUserScale(at.scale, at.scale);
        dc.DrawBitmap(previewBitmap, 0, 0);
        dc.SetUserScale(1, 1);
        dc.SetDeviceOrigin(0, 0);
    } else {
        dc.Clear();
    }
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    if (!gc) return;
    gc->DisableOffset();  // the crosshair sits where the tool is, not half a pixel off

    // The crosshair at the tool, across the panel. Each line is stroked alone, and the frame is
    // drawn band by band along the edges: the X server fills a mask as large as the shape it is
    // given, and a shape across the whole panel cost a panel-sized mask on every status, when the
    // crosshair's strips are all that changed.
    const MachinePosition tool = GetMachinePosition();
    const ScreenPoint at = PreviewScreenMap(CurrentPreviewView(), size.y).ToScreen(tool.x, tool.y);
    gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(wxColour(255, 0, 0), kCrosshairWidth)));
    if (at.y >= -kCrosshairWidth && at.y <= size.y + kCrosshairWidth) gc->StrokeLine(0, at.y, size.x, at.y);
    if (at.x >= -kCrosshairWidth && at.x <= size.x + kCrosshairWidth) gc->StrokeLine(at.x, size.y, at.x, 0);

    // The rounded frame: the corners outside the rounded rectangle in white, then its outline.
    wxGraphicsPath corners = gc->CreatePath();
    corners.AddRectangle(0, 0, size.x, size.y);
    corners.AddRoundedRectangle(0.5, 0.5, size.x - 1, size.y - 1, kFrameRadius);
    const wxGraphicsBrush white = gc->CreateBrush(wxBrush(ThemeWhite));
    const wxGraphicsPen outline = gc->CreatePen(wxGraphicsPenInfo(ThemeBorder, 2));
    for (const PixelRect& band : EdgeBands(size.x, size.y, kFrameCornerPx, kFrameEdgePx)) {
        gc->PushState();
        gc->Clip(band.x, band.y, band.width, band.height);
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(white);
        gc->FillPath(corners, wxODDEVEN_RULE);
        gc->SetBrush(*wxTRANSPARENT_BRUSH);
        gc->SetPen(outline);
        gc->DrawRoundedRectangle(1, 1, size.x - 2, size.y - 2, kFrameRadius);
        gc->PopState();
    }
}

void MyFrame::StartPreviewPicture(const PreviewCacheKeys& keys, const wxSize& size) {
    if (previewJob && previewJobKeys == keys) return;  // under way in queued slices
    previewJob.reset();
    if (size.x <= 0 || size.y <= 0) return;
    if (!previewCanvas || previewCanvas->Size() != size) previewCanvas.reset(new PreviewCanvas(size));
    previewJob.reset(new PreviewRenderJob(CurrentPreviewScene(size), previewCanvas.get()));
    previewJobKeys = keys;
    ++previewRenderCount;
    RunPreviewSlice();
}

bool MyFrame::RunPreviewSlice() {
    if (!previewJob) return false;
    if (previewJob->RunSlice(previewSliceWork)) {
        const wxBitmap picture = previewJob->TakeBitmap();
        previewJob.reset();
        // The picture replaced is what the next one is drawn on.
        if (previewCanvas) previewCanvas->Recycle(previewBitmap);
        previewBitmap = picture;
        previewCacheKeys = previewJobKeys;
        previewCacheValid = previewBitmap.IsOk();
        return true;
    }
    // The event loop's idle pass asks for each further slice once it has nothing else to do.
    wxWakeUpIdle();
    return false;
}

void MyFrame::OnPreviewIdle(wxIdleEvent& event) {
    event.Skip();
    ContinuePreviewPicture();
    if (previewJob) event.RequestMore();
}

void MyFrame::ContinuePreviewPicture() {
    if (session.closing.load() || !previewJob || !previewPanel) return;
    // A view changed since: the paint its change asked for starts the picture of that view.
    if (CurrentPreviewKeys(previewPanel->GetClientSize()) != previewJobKeys) {
        previewJob.reset();
        previewPanel->Refresh(false);
        return;
    }
    if (RunPreviewSlice()) previewPanel->Refresh(false);
}

void MyFrame::RenderPreview(wxBitmap& bitmap, const wxSize& size) {
    if (size.x <= 0 || size.y <= 0) return;
    PreviewRenderJob job(CurrentPreviewScene(size));
    ++previewRenderCount;
    while (!job.RunSlice(previewSliceWork)) {
    }
    bitmap = job.TakeBitmap();
}

void MyFrame::CenterPreviewOnTool() {
    if (!previewPanel) return;
    const wxSize size = previewPanel->GetClientSize();
    if (size.x < 1 || size.y < 1) return;
    const MachinePosition tool = GetMachinePosition();
    SetPreviewView(CenterViewOn(CurrentPreviewView(), size.x, tool.x, tool.y));
    previewPanel->Refresh(false);
}

void MyFrame::ResetPreviewView(wxCommandEvent&) {
    if (!previewPanel) return;
    SetPreviewView(ResetView(2.0, previewPanel->GetClientSize().x));
    previewPanel->Refresh(false);
}

void MyFrame::OnPreviewResetView(wxMouseEvent&) {
    if (!previewPanel) return;
    SetPreviewView(ResetView(1.0, previewPanel->GetClientSize().x));
    previewPanel->Refresh(false);
}

void MyFrame::OnFrameMouseWheel(wxMouseEvent& event) {
    SetPreviewView(ZoomAboutOrigin(CurrentPreviewView(), FrameWheelFactor(event.GetWheelRotation())));
    Refresh();
    if (previewPanel) previewPanel->Update();
}

void MyFrame::OnPreviewWheel(wxMouseEvent& event) {
    if (!previewPanel) return;
    const int height = previewPanel->GetClientSize().y;
    SetPreviewView(ZoomAboutPoint(CurrentPreviewView(), height, event.GetX(), event.GetY(),
                                  PanelWheelFactor(event.GetWheelRotation())));
    previewPanel->Refresh(false);
}

void MyFrame::OnPreviewPanStart(wxMouseEvent& event) {
    previewPanning = true;
    panLastX = event.GetX();
    panLastY = event.GetY();
    if (previewPanel) previewPanel->SetCursor(wxCursor(wxCURSOR_HAND));
}

void MyFrame::OnPreviewDrag(wxMouseEvent& event) {
    event.Skip();
    if (!previewPanning) return;
    // The release went elsewhere (a dialog opened mid-drag): the pan ends, or it would go on with
    // every move and keep the picture from being drawn.
    if (!event.RightIsDown()) {
        OnPreviewPanEnd(event);
        return;
    }
    const int dx = event.GetX() - panLastX;
    const int dy = event.GetY() - panLastY;
    previewPanX += dx;
    previewPanY += dy;
    panOffsetX += dx;
    panOffsetY += dy;
    panLastX = event.GetX();
    panLastY = event.GetY();
    if (previewPanel) previewPanel->Refresh(false);
}

void MyFrame::OnPreviewPanEnd(wxMouseEvent&) {
    previewPanning = false;
    panOffsetX = 0;
    panOffsetY = 0;
    previewCacheValid = false;
    if (!previewPanel) return;
    previewPanel->SetCursor(wxCursor(wxCURSOR_ARROW));
    previewPanel->Refresh(false);
}

void MyFrame::OnPreviewClick(wxMouseEvent& event) {
    PickNearestSegment(event.GetX(), event.GetY());
    event.Skip();
}

void MyFrame::PickNearestSegment(int mx, int my) {
    if (!previewPanel) return;
    const ScreenMap map = PreviewScreenMap(CurrentPreviewView(), previewPanel->GetClientSize().y);
    EnsurePreviewPaths();
    const std::int32_t picked =
        NearestPreviewBlock(previewPaths, {map.WorldX(mx), map.WorldY(my)}, kPickRadiusPx / previewZoom);
    selectedLine = picked;
    if (gcodeList) {
        // The list scrolls a row outside its visible rows into view.
        if (picked >= 0 && static_cast<std::size_t>(picked) < gcodeList->GetItemCount()) {
            gcodeList->SetSelection(picked);
        } else {
            gcodeList->SetSelection(wxNOT_FOUND);
        }
    }
    if (picked >= 0 && lineEntry) lineEntry->ChangeValue(wxString::Format("%d", picked));
    previewPanel->Refresh(false);
}
