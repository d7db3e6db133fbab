#include "ui/GcodeListBox.h"

#include <utility>

#include "ui/Theme.h"

GcodeRowColumns SplitGcodeRow(const wxString& line) {
    const size_t cut = line.find_first_of(" \t");
    if (cut == wxString::npos) return {line, wxString()};
    const size_t start = line.find_first_not_of(" \t", cut);
    return {line.substr(0, cut), start == wxString::npos ? wxString() : line.substr(start)};
}

wxString GcodeRowText(std::string_view bytes) {
    if (bytes.empty()) return wxString();
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty()) text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    return text;
}

GcodeListBox::~GcodeListBox() = default;

void GcodeListBox::SetRows(std::shared_ptr<const ProgramRows> programRows) {
    rows = std::move(programRows);
    SetItemCount(rows ? rows->size() : 0);
    Refresh();
}

wxCoord GcodeListBox::OnMeasureItem(size_t) const {
    return FromDIP(23);
}

void GcodeListBox::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(IsSelected(n) ? ThemeAccentBlue : ThemeTeal));
    dc.DrawRectangle(rect);
}

void GcodeListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
    if (!rows || n >= rows->size()) return;
    const GcodeRowColumns columns = SplitGcodeRow(GcodeRowText((*rows)[n]));
    dc.SetFont(GetFont());
    dc.SetTextForeground(IsSelected(n) ? ThemeListRowFill : *wxWHITE);
    const int y = rect.y + (rect.height - dc.GetCharHeight()) / 2;
    dc.DrawText(columns.number, rect.x + FromDIP(8), y);
    dc.DrawText(columns.text, rect.x + FromDIP(8 + 54), y);
}
