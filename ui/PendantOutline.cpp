/*
 * Scales corner tables, held as fractions of the panel's size, to the client area and paints them
 * as one filled and stroked path. Render asks PendantOutlinePoints for the corners at the current
 * size, except for shape 1, which it draws itself. No points are cached, so a resize or a new
 * value in the public shape field needs nothing but a repaint.
 */
#include "ui/PendantOutline.h"

#include <wx/dcbuffer.h>

#include <iterator>

#include "ui/WidgetPaint.h"

namespace {

struct Fraction {
    double x, y;
};

// The corners are listed in drawing order around the outline; swapping two would make its edges
// cross.
constexpr Fraction kPendant[] = {{0.0345, 0},      {0, 0.0227}, {0, 0.2714}, {0.1125, 0.3613},
                                 {0.1125, 0.9321}, {0.2268, 1}, {0.7732, 1}, {0.8875, 0.9321},
                                 {0.8875, 0.3613}, {1, 0.2714}, {1, 0.0227}, {0.9655, 0}};
constexpr Fraction kRemote[] = {{0, 0.0285}, {0.1262, 0},      {0.8862, 0}, {1, 0.035},
                                {1, 0.4415}, {0.7057, 0.5567}, {0.7057, 1}, {0, 1}};
constexpr int kMinSide = 24;
// Half of the 3-pixel pen, 1.5 pixels, falls outside the path, so this inset keeps the line from
// being cut at the panel's edge.
constexpr int kInset = 2;

}  // namespace

std::vector<wxPoint2DDouble> PendantOutlinePoints(std::int32_t shape, int w, int h) {
    const double iw = w - 2 * kInset;
    const double ih = h - 2 * kInset;
    std::vector<wxPoint2DDouble> points;
    auto fill = [&](const auto& table) {
        // With w = 104 the usable width is 100: the fraction 0.1125 lands at 13.25, and 1 at 102,
        // two pixels from the right edge.
        for (const Fraction& f : table) points.emplace_back(f.x * iw + kInset, f.y * ih + kInset);
    };
    if (shape == 0) fill(kPendant);
    if (shape == 2) fill(kRemote);
    return points;
}

PendantOutline::PendantOutline(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel") {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (parent) SetBackgroundColour(parent->GetBackgroundColour());
    Bind(wxEVT_PAINT, &PendantOutline::OnPaint, this);
    // All points move with the size, so painting just a newly exposed strip would leave parts of
    // the old outline standing.
    Bind(wxEVT_SIZE, [](wxSizeEvent& e) { RefreshOnEvent(e); });
}

PendantOutline::~PendantOutline() = default;

void PendantOutline::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

void PendantOutline::Render(wxDC& dc) {
    ClearTo(dc, GetBackgroundColour());
    auto gc = MakeGraphicsContext(dc);
    if (!gc) return;
    const wxSize size = GetClientSize();
    if (size.x < kMinSide || size.y < kMinSide) return;
    gc->SetBrush(wxBrush(wxColour(255, 250, 244)));
    gc->SetPen(wxPen(wxColour(232, 124, 42), 3, wxPENSTYLE_SOLID));
    if (shape == 1) {
        gc->DrawRoundedRectangle(kInset, kInset, size.x - 2 * kInset, size.y - 2 * kInset, 14);
        return;
    }
    const std::vector<wxPoint2DDouble> points = PendantOutlinePoints(shape, size.x, size.y);
    // An unknown shape leaves the plain background; front() below must not be called on an empty
    // vector.
    if (points.empty()) return;
    wxGraphicsPath path = gc->CreatePath();
    path.MoveToPoint(points.front());
    for (auto it = std::next(points.begin()); it != points.end(); ++it) path.AddLineToPoint(*it);
    path.CloseSubpath();
    gc->DrawPath(path);
}
