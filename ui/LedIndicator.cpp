/*
 * Paints a round lamp with a caption to its right, from a stored on/off state and lit colour.
 * SetState stores both and requests a repaint; the paint handler then hands a buffered context to
 * Render, which reads them back along with the font and the label. The sizing methods measure that
 * same caption, so their fixed 31 pixels have to keep step with the text position in Render.
 */
#include "ui/LedIndicator.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>

#include "ui/Theme.h"
#include "ui/WidgetPaint.h"

LedIndicator::LedIndicator(wxWindow* parent, const wxString& caption)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      label(caption) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (parent) SetBackgroundColour(parent->GetBackgroundColour());
    Bind(wxEVT_PAINT, &LedIndicator::OnPaint, this);
}

LedIndicator::~LedIndicator() = default;

void LedIndicator::SetState(bool state, const wxColour& colour) {
    // A lamp that is off and stays off returns here even when the colour differs, so that colour
    // is not stored.
    if (state == on && (!on || colour == onColour)) return;
    on = state;
    onColour = colour;
    Refresh();
}

namespace {
wxSize CaptionExtent(const wxWindow* led, const wxString& label) {
    wxClientDC dc(const_cast<wxWindow*>(led));
    dc.SetFont(led->GetFont());
    return dc.GetTextExtent(label.empty() ? wxString("Ay") : label);
}
}  // namespace

int LedIndicator::NeededWidth() const {
    // The caption starts at x = 27 in Render, which leaves 4 pixels to its right: a 40-pixel
    // caption needs 71.
    return CaptionExtent(this, label).x + 31;
}

wxSize LedIndicator::DoGetBestSize() const {
    const wxSize text = CaptionExtent(this, label);
    // The height is the text's plus 8 but at least 24: a text height of 16 gives 24, and 17 gives
    // 25.
    return wxSize(text.x + 31, text.y <= 16 ? 24 : text.y + 8);
}

void LedIndicator::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

void LedIndicator::Render(wxDC& dc) {
    ClearTo(dc, GetBackgroundColour());
    auto gc = MakeGraphicsContext(dc);
    if (!gc) return;
    const double cy = GetClientSize().y / 2;
    const double top = cy - 8;
    const wxColour base = on ? onColour : wxColour(198, 205, 214);
    if (on) {
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(wxColour(base.Red(), base.Green(), base.Blue(), 55)));
        gc->DrawEllipse(0.5, top - 2.5, 21, 21);
    }
    // The gradient starts up and left of the lamp's centre, like a light from that side. Its
    // radius of 11.52 exceeds the lamp's 8, so the rim stops short of the full end colour.
    gc->SetBrush(gc->CreateRadialGradientBrush(7.48, cy - 3.52, 11, cy, 11.52,
                                               MixColours(base, *wxWHITE, on ? 0.55 : 0.45),
                                               ScaleColour(base, on ? 0.78 : 0.86)));
    gc->SetPen(wxPen(ScaleColour(base, 0.55), 1));
    gc->DrawEllipse(3, top, 16, 16);
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(wxColour(255, 255, 255, on ? 170 : 110)));
    gc->DrawEllipse(6.84, top + 2.08, 5.44, 3.2);
    gc->SetFont(GetFont(), wxColour(31, 42, 55));
    double tw = 0, th = 0;
    gc->GetTextExtent(label, &tw, &th);
    gc->DrawText(label, 27, cy - th / 2);
}
