/*
 * Paints a section frame whose top line runs through the middle of its title, and builds the sizer
 * that keeps the controls below that title. Render reads the public flags and colours at paint
 * time; SetFillColour requests a repaint, but code that sets a flag directly has to call Refresh,
 * as MakeSectionBox does. NeededWidth repeats the title offsets of Render, so the two must change
 * together.
 */
#include "ui/RoundedStaticBox.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>

#include <algorithm>

#include "ui/Theme.h"
#include "ui/WidgetPaint.h"

RoundedStaticBox::RoundedStaticBox(wxWindow* parent, const wxString& title)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "groupBox") {
    SetLabel(title);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &RoundedStaticBox::OnPaint, this);
}

RoundedStaticBox::~RoundedStaticBox() = default;

void RoundedStaticBox::SetFillColour(const wxColour& colour) {
    hasFillColour = true;
    fillColour = colour;
    Refresh();
}

// The title's height is measured once, here, so font and label should be set before the call. The
// window owns the outer sizer and that one owns the returned content sizer; the caller must not
// delete it.
wxBoxSizer* RoundedStaticBox::CreateContentSizer(int orient) {
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const int titleHeight = dc.GetTextExtent(GetLabel().empty() ? wxString(" ") : GetLabel()).y;
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* content = new wxBoxSizer(orient);
    // A 16-pixel title gives a spacer of 18, which puts the controls below the title and the
    // frame's top line.
    outer->AddSpacer(titleHeight + 2);
    outer->Add(content, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    SetSizer(outer);
    return content;
}

int RoundedStaticBox::NeededWidth() const {
    const wxString title = GetLabel();
    // A 60-pixel title needs 60 + 22 + 8 = 90 with the pill and 86 without; an empty one asks for
    // nothing.
    if (title.empty()) return 0;
    // The title's band ends at 22 + its width with the pill (18 without); the frame's corner
    // needs its radius beyond that.
    return titleWidth.Width(title, GetFont(), [&] { return GetTextExtent(title).x; }) +
           (titlePill ? 22 : 18) + 8;
}

wxSize RoundedStaticBox::DoGetBestSize() const {
    wxSize best = wxPanel::DoGetBestSize();
    best.x = std::max(best.x, NeededWidth());
    return best;
}

void RoundedStaticBox::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

void RoundedStaticBox::Render(wxDC& dc) {
    const wxColour surround = SurroundColour(this, ThemeWhite);
    ClearTo(dc, surround);
    auto gc = MakeGraphicsContext(dc);
    if (!gc) return;
    const wxSize size = GetClientSize();
    const wxString title = GetLabel();
    gc->SetFont(GetFont(), ThemeTextMuted);
    double tw = 0, th = 0;
    // An empty title is measured as a space, so the frame's top line stays at the same height with
    // or without a title.
    gc->GetTextExtent(title.empty() ? wxString(" ") : title, &tw, &th);
    const double half = th / 2;
    if (drawFrame) {
        gc->SetBrush(hasFillColour ? wxBrush(fillColour) : *wxTRANSPARENT_BRUSH);
        gc->SetPen(wxPen(ThemeBorder, 1));
        // With a text height of 16 in a box 100 high, the frame runs from 8.5 to 99.5. The half
        // pixels let the 1-pixel pen cover whole pixels.
        gc->DrawRoundedRectangle(0.5, half + 0.5, size.x - 1, size.y - half - 1, 8);
    }
    if (title.empty()) return;
    if (titlePill) {
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(hasFillColour ? fillColour : surround));
        // Painted after the frame so that it covers the top line behind the title. The text at 16
        // has 6 pixels of pill on either side.
        gc->DrawRoundedRectangle(10, 0.5, tw + 12, th - 1, 4);
        gc->SetBrush(*wxTRANSPARENT_BRUSH);
        gc->SetPen(wxPen(ThemeBorder, 1));
        gc->DrawRoundedRectangle(10, 0.5, tw + 12, th - 1, 4);
        gc->DrawText(title, 16, 0);
    } else {
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(surround));
        // Without the pill, a rectangle in the surrounding colour cuts the gap for the title into
        // the top line.
        gc->DrawRectangle(10, 0, tw + 8, th);
        gc->DrawText(title, 13, 0);
    }
}

RoundedStaticBox* MakeSectionBox(wxWindow* parent, const wxString& title) {
    auto* box = new RoundedStaticBox(parent, title);
    box->SetFillColour(ThemeWhite);
    // The fill colour only affects the painted frame; the background colour is what child controls
    // can take over to blend in.
    box->SetBackgroundColour(ThemeWhite);
    box->titlePill = true;
    box->Refresh();
    return box;
}
