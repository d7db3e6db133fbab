#include "ui/Banner.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>

#include "ui/Theme.h"
#include "ui/WidgetPaint.h"

RoundedBanner::RoundedBanner(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel") {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &RoundedBanner::OnPaint, this);
}

bool RoundedBanner::SetBackgroundColour(const wxColour& colour) {
    if (GetBackgroundColour() == colour) return true;  // compares validity and alpha too
    wxPanel::SetBackgroundColour(colour);
    Refresh();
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
    gc->DrawRoundedRectangle(0.5, 0.5, size.x - 1, size.y - 1, 8);
    gc->SetBrush(*wxTRANSPARENT_BRUSH);
    gc->SetPen(wxPen(ThemeBorder, 1));
    gc->DrawRoundedRectangle(0.5, 0.5, size.x - 1, size.y - 1, 8);
}

BannerText::BannerText(wxWindow* parent, wxWindowID id, const wxString& label) {
    wxControl::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxDefaultValidator,
                      "control");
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

wxSize BannerText::DoGetBestSize() const {
    wxClientDC dc(const_cast<BannerText*>(this));
    dc.SetFont(GetFont());
    const wxString text = GetDisplayText();
    return dc.GetTextExtent(text.empty() ? wxString(" ") : text);
}

void BannerText::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

void BannerText::Render(wxDC& dc) {
    ClearTo(dc, SurroundColour(this, ThemeWhite));
    const wxString text = GetDisplayText();
    if (text.empty()) return;
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    const wxSize size = GetClientSize();
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, (size.x - extent.x) / 2, (size.y - extent.y) / 2);
}
