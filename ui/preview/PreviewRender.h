// The preview's picture of a program drawn into a bitmap: background and grid, rapids dashed,
// cuts solid, the rapids' direction arrows, the selected line, the origin axes and the traced
// path. Everything is drawn in pixels, so dash lengths and pen widths stay the same at every
// zoom. The program's rapids and cuts go from the drawing list's vertex arrays, without the
// sub-pixel vertices and what lies outside the panel, into one coverage mask per pen, which is
// then blended into the picture; the rest is drawn with the graphics context.
//
// A job draws the picture in slices, so a program of a million chords never holds the UI thread
// for the whole of it. UI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/logic/CoverageMask.h"
#include "ui/logic/PreviewPaths.h"
#include "ui/logic/PreviewView.h"

class wxGraphicsContext;
class wxMemoryDC;

struct PreviewScene {
    const PreviewPaths* paths = nullptr;  // must outlive the job
    PreviewView view;
    wxSize size;
    std::int32_t selectedLine = -1;
    std::vector<PreviewPoint> trace;
    wxColour background;
};

class PreviewRenderJob {
public:
    // Starts the picture: the background and the grid are drawn now.
    explicit PreviewRenderJob(PreviewScene scene);
    ~PreviewRenderJob();
    PreviewRenderJob(const PreviewRenderJob&) = delete;
    PreviewRenderJob& operator=(const PreviewRenderJob&) = delete;

    // Draws the next part of about `work` units (kPreviewSliceWork); true once complete.
    bool RunSlice(std::size_t work);
    bool Done() const { return phase_ == Phase::Done; }
    // The finished picture, the drawing surface released.
    wxBitmap TakeBitmap();

private:
    enum class Phase { Rapids, Cuts, Blend, Arrows, Overlay, Done };

    void DrawGrid();
    // The masks into the picture (grid, rapids, cuts over them), a band of rows at a time; after
    // the last row the picture becomes the bitmap the rest is drawn on with the graphics context.
    std::size_t BlendSlice(std::size_t work);
    // Each draws up to about `work` of its phase and returns the work done.
    std::size_t RapidSlice(std::size_t work);
    std::size_t CutSlice(std::size_t work);
    std::size_t ArrowSlice(std::size_t work);
    void DrawOverlay();
    void DrawSelection();
    void DrawAxes();
    void DrawTrace();

    PreviewScene scene_;
    ScreenMap map_;
    wxImage image_;  // the picture until the masks are in it
    wxBitmap bitmap_;
    std::unique_ptr<wxMemoryDC> dc_;
    std::unique_ptr<wxGraphicsContext> gc_;
    CoverageMask grid_;
    CoverageMask rapids_;
    CoverageMask cuts_;
    Phase phase_ = Phase::Rapids;
    std::size_t next_ = 0;  // entry where the current phase goes on
};
