// The preview's picture of a program drawn into a bitmap: background and grid, rapids dashed,
// cuts solid, the rapids' direction arrows, the selected line, the origin axes and the traced
// path. Everything is drawn in pixels, so dash lengths and pen widths stay the same at every
// zoom. The program's rapids and cuts go from the drawing list's vertex arrays, without the
// sub-pixel vertices and what lies outside the panel, into one coverage mask per pen, which is
// then blended into the picture; the rest is drawn with the graphics context.
//
// A job draws the picture in slices, so a program of a million chords never holds the UI thread
// for the whole of it. Its buffers (the masks and the bitmap) come from a canvas kept from one
// picture to the next of the same size: the first touch of a panel's worth of fresh memory costs
// more than drawing the picture, and the toolkit's conversion of a whole image into a bitmap it
// can draw on is one long step. UI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "ui/logic/CoverageMask.h"
#include "ui/logic/PreviewPaths.h"
#include "ui/logic/PreviewView.h"
#include "ui/logic/ScreenPolyline.h"

class wxGraphicsContext;
class wxMemoryDC;
class PreviewRenderJob;

// The memory pictures of one size are drawn with. The masks are made by a job's first slices,
// one a slice; the bitmap drawn on is the one a finished picture replaced, once nothing shows it.
class PreviewCanvas {
public:
    explicit PreviewCanvas(wxSize size);
    wxSize Size() const { return size_; }
    // Takes the picture no longer shown (leaving `picture` empty); its memory is drawn on next
    // when it is of this size and nothing else holds it.
    void Recycle(wxBitmap& picture);
    std::size_t MemoryBytes() const;

private:
    friend class PreviewRenderJob;

    wxSize size_;
    std::optional<CoverageMask> grid_;
    std::optional<CoverageMask> rapids_;
    std::optional<CoverageMask> cuts_;
    std::vector<unsigned char> band_;  // RGB rows blended, on their way into the bitmap
    wxBitmap picture_;                 // what the next picture is drawn on
};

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
    // Starts the picture (nothing is drawn yet) on `canvas`, which must outlive the job; without
    // one, or with one of another size, on a canvas of its own.
    explicit PreviewRenderJob(PreviewScene scene, PreviewCanvas* canvas = nullptr);
    ~PreviewRenderJob();
    PreviewRenderJob(const PreviewRenderJob&) = delete;
    PreviewRenderJob& operator=(const PreviewRenderJob&) = delete;

    // Draws the next part of about `work` units (kPreviewSliceWork); true once complete.
    bool RunSlice(std::size_t work);
    bool Done() const { return phase_ == Phase::Done; }
    // The finished picture, the drawing surface released.
    wxBitmap TakeBitmap();

private:
    enum class Phase { Prepare, Rapids, Cuts, Blend, Arrows, Overlay, Done };

    // A mask made, or the masks cleared and the grid drawn.
    std::size_t PrepareSlice();
    void DrawGrid();
    // The background and the masks (grid, rapids, cuts over them) into the bitmap, a band of rows
    // at a time; after the last row the rest is drawn on it with the graphics context.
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
    std::unique_ptr<PreviewCanvas> ownCanvas_;
    PreviewCanvas* canvas_;
    std::unique_ptr<wxMemoryDC> dc_;
    std::unique_ptr<wxGraphicsContext> gc_;
    Phase phase_ = Phase::Prepare;
    std::size_t next_ = 0;  // entry or row where the current phase goes on
    // The run of cuts in progress, across slices.
    std::optional<ScreenPolyline<CoverageMask>> cutLine_;
    std::uint32_t cutRunEnd_ = std::numeric_limits<std::uint32_t>::max();
};
