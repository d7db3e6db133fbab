/*
 * Paints the sash as a band with a grip and repaints both panes as it moves. OnPaint and DrawSash
 * both end in Render, which draws nothing until the splitter is split.
 */
#include "ui/VisibleSplitter.h"

#include <wx/dcclient.h>

#include "ui/Theme.h"

void RefreshWindowTree(wxWindow* window) {
    if (!window) return;
    window->Refresh();
    for (wxWindow* child : window->GetChildren()) RefreshWindowTree(child);
}

void VisibleSplitter::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    Render(dc);
}

void VisibleSplitter::Render(wxDC& dc) {
    if (!IsSplit()) return;
    const int s = GetSashPosition();
    const int h = GetClientSize().y;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ThemeWhite));
    dc.DrawRectangle(s, 0, 12, h);
    dc.SetBrush(wxBrush(wxColour(130, 139, 153)));
    // Leaves 2 pixels of the band free on each side and is centred in the height: h = 220 puts the
    // grip at y 90 to 130.
    dc.DrawRoundedRectangle(s + 2, (h - 40) / 2, 8, 40, 4);
}

void VisibleSplitter::DrawSash(wxDC& dc) {
    if (!IsSplit()) return;
    wxDCClipper clip(dc, GetSashPosition(), 0, GetSashSize(), GetClientSize().y);
    Render(dc);
}

void VisibleSplitter::OnSashMoved(wxSplitterEvent& event) {
    RefreshWindowTree(GetWindow1());
    RefreshWindowTree(GetWindow2());
    event.Skip();
}
