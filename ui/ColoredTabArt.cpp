/*
 * Measures and paints flat notebook tabs on top of the generic art. GetTabSize widens the base
 * art's result and adjusts its height through TabSizeFromBase; DrawTab calls the same method, so
 * the painted width matches the measured one. Base and extra height are kept in device-independent
 * pixels and converted for the window at each use.
 */
#include "ui/ColoredTabArt.h"

#include <wx/aui/auibook.h>
#include <wx/settings.h>

#include "ui/TabColorTag.h"
#include "ui/Theme.h"

namespace {
int ToPixels(wxWindow* wnd, int dip) {
    return wnd ? wnd->FromDIP(dip) : dip;
}
}  // namespace

wxColour ChooseTabHighlight(const TabColorTag* tag, const wxColour& background) {
    // A tag in the background's own colour would make the active tab's highlight invisible, so the
    // default is used then.
    if (tag && tag->colour != background) return tag->colour;
    return wxColour(225, 236, 254);
}

// A base of 80 x 24 with base height 30, caption height 16 and extra height 6 gives 100 x 52.
wxSize TabSizeFromBase(const wxSize& base, int baseHeightPx, int captionHeight, int extraHeightPx) {
    wxSize size(base.x + 20, base.y);
    if (baseHeightPx >= 0) size.y = baseHeightPx + captionHeight;
    if (extraHeightPx > 0) size.y += extraHeightPx;
    return size;
}

ColoredTabArt::ColoredTabArt(const wxColour& background, std::int32_t base, std::int32_t extra)
    : backgroundColour(background), baseHeight(base), extraHeight(extra) {
    font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(font.GetPointSize() + 3);
    wxFont bold = font;
    bold.SetNumericWeight(700);
    SetNormalFont(font);
    SetSelectedFont(bold);
    // Measured in bold for every tab, so a tab keeps its width when it is selected and its caption
    // turns bold.
    SetMeasuringFont(bold);
}

ColoredTabArt::~ColoredTabArt() = default;

wxAuiTabArt* ColoredTabArt::Clone() {
    // The copy carries colour, fonts and heights along; the caller owns it.
    return new ColoredTabArt(*this);
}

wxSize ColoredTabArt::GetTabSize(wxDC& dc, wxWindow* wnd, const wxString& caption,
                                 const wxBitmapBundle& bitmap, bool active, int closeButtonState,
                                 int* xExtent) {
    int baseExtent = 0;  // the base art writes it unconditionally
    const wxSize base =
        wxAuiGenericTabArt::GetTabSize(dc, wnd, caption, bitmap, active, closeButtonState, &baseExtent);
    int captionHeight = 0;
    if (baseHeight >= 0) {
        dc.SetFont(m_selectedFont);
        captionHeight = dc.GetCharHeight();
    }
    const wxSize size = TabSizeFromBase(base, baseHeight >= 0 ? ToPixels(wnd, baseHeight) : -1, captionHeight,
                                        extraHeight > 0 ? ToPixels(wnd, extraHeight) : 0);
    // Reports the widened size instead of the base art's extent, which would place the next tab 20
    // px too early.
    if (xExtent) *xExtent = size.x;
    return size;
}

void ColoredTabArt::DrawBackground(wxDC& dc, wxWindow*, const wxRect& rect) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(backgroundColour));
    dc.DrawRectangle(rect);
}

void ColoredTabArt::DrawTab(wxDC& dc, wxWindow* wnd, const wxAuiNotebookPage& page, const wxRect& inRect,
                            int closeButtonState, wxRect* outTabRect, wxRect* outButtonRect, int* xExtent) {
    int extent = 0;
    const wxSize size =
        GetTabSize(dc, wnd, page.caption, page.bitmap, page.active, closeButtonState, &extent);
    const int tabWidth = extent > 0 ? extent : size.x;
    const wxRect tab(inRect.x, inRect.y, tabWidth, inRect.height);

    // A page with no client object, or with one of another type, gives a null tag and so the
    // default highlight.
    const TabColorTag* tag =
        page.window ? dynamic_cast<const TabColorTag*>(page.window->GetClientObject()) : nullptr;
    const wxColour highlight = ChooseTabHighlight(tag, backgroundColour);

    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(backgroundColour));
    dc.DrawRectangle(tab);

    wxRect work = tab;
    // The extra height stays plain background at the bottom; highlight and caption are placed in
    // the part above it.
    if (extraHeight > 0) work.height -= ToPixels(wnd, extraHeight);
    if (page.active) {
        dc.SetBrush(wxBrush(highlight));
        dc.DrawRoundedRectangle(work.x + 4, work.y + 5, work.width - 8, work.height - 10, 8);
    }

    wxFont captionFont = font;
    if (page.active) captionFont.SetNumericWeight(700);
    dc.SetFont(captionFont);
    dc.SetTextForeground(page.active ? ThemeAccentBlue : ThemeTextMuted);
    const wxSize text = dc.GetTextExtent(page.caption);
    // Keeps a caption wider than its tab from running into the neighbours.
    dc.SetClippingRegion(tab);
    dc.DrawText(page.caption, work.x + (work.width - text.x) / 2, work.y + (work.height - text.y) / 2);
    dc.DestroyClippingRegion();

    if (outTabRect) *outTabRect = tab;
    // No close button is drawn here, so its area is reported as empty.
    if (outButtonRect) *outButtonRect = wxRect();
    if (xExtent) *xExtent = tabWidth;
}
