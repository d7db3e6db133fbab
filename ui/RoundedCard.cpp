#include "ui/RoundedCard.h"

#include <wx/dcbuffer.h>

#include "ui/WidgetPaint.h"
#include "ui/logic/CardFill.h"

RoundedCard::RoundedCard(wxWindow* parent, const wxColour& fill, const wxColour& border, double r,
                         double width)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      fillColour(fill),
      borderColour(border),
      radius(r),
      borderWidth(width) {
    // Children that take their parent's background blend into the card.
    SetBackgroundColour(fill);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &RoundedCard::OnPaint, this);
}

void RoundedCard::OnPaint(wxPaintEvent&) {
    // Where the toolkit buffers itself (GTK does), straight onto its buffer and clipped to what
    // changed: a card sits under every read-out and repaints with each of them.
    wxAutoBufferedPaintDC dc(this);
    // Under a read-out or a list row that changed the card is only its colour: one rectangle, not
    // its outline. Only where the paint goes straight on screen: a buffer would be shown whole.
    const wxRect box = GetUpdateRegion().GetBox();
    const wxSize size = GetClientSize();
    if (IsDoubleBuffered() &&
        LiesInCardFill(box.x, box.y, box.width, box.height, size.x, size.y, radius, borderWidth)) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(fillColour));
        dc.DrawRectangle(box);
        return;
    }
    Render(dc);
}

void RoundedCard::Render(wxDC& dc) {
    ClearTo(dc, SurroundColour(this, wxColour(238, 241, 245)));
    auto gc = MakeGraphicsContext(dc);
    if (!gc) return;
    const wxSize size = GetClientSize();
    const double w = size.x;
    const double h = size.y;
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(fillColour));
    gc->DrawRoundedRectangle(0.5, 0.5, w - 1, h - 1, radius);
    const double b = borderWidth;
    gc->SetBrush(*wxTRANSPARENT_BRUSH);
    gc->SetPen(wxPen(borderColour, static_cast<int>(b), wxPENSTYLE_SOLID));
    gc->DrawRoundedRectangle(b / 2, b / 2, w - b, h - b, radius);
}
