/*
 * Paints a rounded status panel and the centred text on it, both entirely in their own paint
 * handlers. BannerText runs FitToBanner for its best size and again for painting, so both agree on
 * lines and font size. The fit is measured against the parent's client area, so a resize of the
 * panel or a change of text has to invalidate the cached best size before the next layout.
 */
#include "ui/Banner.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>

#include <algorithm>

#include "ui/Theme.h"
#include "ui/WidgetPaint.h"

RoundedBanner::RoundedBanner(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel") {
    // wxAutoBufferedPaintDC needs this style; it also keeps the toolkit from erasing the
    // background before each paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &RoundedBanner::OnPaint, this);
    Bind(wxEVT_SIZE, &RoundedBanner::OnSize, this);
}

void RoundedBanner::OnSize(wxSizeEvent& event) {
    // The text fits itself to the banner's width: its best size changes with it.
    for (wxWindow* child : GetChildren()) child->InvalidateBestSize();
    // Skipped so that the panel's own size handling still lays out the children, now with fresh
    // best sizes.
    event.Skip();
}

bool RoundedBanner::SetBackgroundColour(const wxColour& colour) {
    if (GetBackgroundColour() == colour) return true;  // compares validity and alpha too
    wxPanel::SetBackgroundColour(colour);
    Refresh();
    // The children paint their own background, so they must follow the panel's new colour.
    for (wxWindow* child : GetChildren()) child->Refresh();
    return true;
}

void RoundedBanner::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

void RoundedBanner::Render(wxDC& dc) {
    ClearTo(dc, SurroundColour(this, ThemeWhite));
    auto gc = MakeGraphicsContext(dc);
    if (!gc) return;
    const wxSize size = GetClientSize();
    const wxColour fill = UseBackgroundColour() ? GetBackgroundColour() : wxColour(200, 200, 200);
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(fill));
    // The half pixel puts the 1 px border on whole pixels: at width 100 the edges lie at 0.5 and
    // 99.5. Fill and border use the same shape.
    gc->DrawRoundedRectangle(0.5, 0.5, size.x - 1, size.y - 1, 8);
    gc->SetBrush(*wxTRANSPARENT_BRUSH);
    gc->SetPen(wxPen(ThemeBorder, 1));
    gc->DrawRoundedRectangle(0.5, 0.5, size.x - 1, size.y - 1, 8);
}

BannerText::BannerText(wxWindow* parent, wxWindowID id, const wxString& label) {
    wxControl::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxDefaultValidator,
                      "control");
    // The base's SetLabel is called directly, so no layout of the parent runs from the
    // constructor.
    wxControl::SetLabel(label);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &BannerText::OnPaint, this);
}

BannerText::~BannerText() = default;

void BannerText::Relayout() {
    if (GetParent()) GetParent()->Layout();
    Refresh();
}

void BannerText::SetLabel(const wxString& text) {
    if (text == GetLabel()) return;
    wxControl::SetLabel(text);
    InvalidateBestSize();
    // While an override is shown, a new label changes nothing visible; it appears once the
    // override is emptied.
    if (overrideText.empty()) Relayout();
}

bool BannerText::SetForegroundColour(const wxColour& colour) {
    const bool result = wxControl::SetForegroundColour(colour);
    Refresh();
    return result;
}

void BannerText::SetOverrideText(const wxString& text) {
    if (text == overrideText) return;
    overrideText = text;
    InvalidateBestSize();
    Relayout();
}

wxString BannerText::GetDisplayText() const {
    return overrideText.empty() ? GetLabel() : overrideText;
}

namespace {

// Room for the text inside the banner's rounded ends.
constexpr int kBannerSideMargin = 8;
constexpr int kBannerEndMargin = 2;

}  // namespace

BannerFit BannerText::FitToBanner(wxDC& dc) const {
    const wxFont font = GetFont();
    const MeasureText measure = [&dc, &font](const wxString& text, int pointSize) {
        wxFont sized = font;
        sized.SetPointSize(pointSize);
        dc.SetFont(sized);
        const wxSize extent = dc.GetTextExtent(text);
        return TextExtent{extent.x, extent.y};
    };
    // The room comes from the parent because this control's own size follows from the fit. A
    // parent of 300 x 40 leaves 284 x 36 for the text.
    const wxSize room = GetParent() ? GetParent()->GetClientSize() : wxSize();
    return FitBannerText(GetDisplayText(), room.x - 2 * kBannerSideMargin, room.y - 2 * kBannerEndMargin,
                         font.GetPointSize(), measure);
}

wxSize BannerText::DoGetBestSize() const {
    wxClientDC dc(const_cast<BannerText*>(this));
    const BannerFit fit = FitToBanner(dc);
    // At least 1 px wide and one line high, also when the fit has no lines.
    return {std::max(fit.width, 1), fit.lineHeight * std::max<int>(1, static_cast<int>(fit.lines.size()))};
}

void BannerText::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

void BannerText::Render(wxDC& dc) {
    ClearTo(dc, SurroundColour(this, ThemeWhite));
    const BannerFit fit = FitToBanner(dc);
    if (fit.lines.empty()) return;
    // Set again after the fit, since measuring leaves the last font it tried in the dc.
    wxFont font = GetFont();
    font.SetPointSize(fit.pointSize);
    dc.SetFont(font);
    dc.SetTextForeground(GetForegroundColour());
    const wxSize size = GetClientSize();
    // Centres the block of lines: two lines of 15 px in a height of 40 start at 5 and 20.
    const int top = (size.y - fit.lineHeight * static_cast<int>(fit.lines.size())) / 2;
    for (size_t i = 0; i < fit.lines.size(); ++i) {
        const wxSize extent = dc.GetTextExtent(fit.lines[i]);
        dc.DrawText(fit.lines[i], (size.x - extent.x) / 2, top + static_cast<int>(i) * fit.lineHeight);
    }
}
