#include "ui/GcodeListBox.h"

#include <wx/graphics.h>

#include <utility>

#include "ui/Theme.h"
#include "ui/logic/ListFollow.h"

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

void GcodeListBox::FollowRow(size_t row) {
    if (row >= GetItemCount()) return;
    // Selecting alone would scroll a row shown in part by one row, and so on with every line.
    if (const auto top = PageTopForRow(row, GetVisibleRowsBegin(), OnMeasureItem(row), GetClientSize().y))
        ScrollToRow(*top);
    SetSelection(static_cast<int>(row));
}

wxCoord GcodeListBox::OnMeasureItem(size_t) const {
    return FromDIP(23);
}

void GcodeListBox::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(IsSelected(n) ? ThemeAccentBlue : ThemeTeal));
    dc.DrawRectangle(rect);
}

int GcodeListBox::RowCharHeight(wxDC& dc, const wxFont& font) const {
    if (!charHeightFont.IsOk() || !(font == charHeightFont)) {
        dc.SetFont(font);
        charHeight = dc.GetCharHeight();
        charHeightFont = font;
    }
    return charHeight;
}

void GcodeListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
    if (!rows || n >= rows->size()) return;
    const GcodeRowColumns columns = SplitGcodeRow(GcodeRowText((*rows)[n]));
    const wxFont font = GetFont();
    const wxColour& colour = IsSelected(n) ? ThemeListRowFill : *wxWHITE;
    const int y = rect.y + (rect.height - RowCharHeight(dc, font)) / 2;
    const int numberX = rect.x + FromDIP(8);
    const int textX = rect.x + FromDIP(8 + 54);
    // With every status the running line's old and new rows repaint (all rows when the page
    // turns): the text goes straight to the graphics context, which spares the font set twice and
    // the text measured again after each draw (for a bounding box nothing here reads).
    if (wxGraphicsContext* gc = dc.GetGraphicsContext()) {
        gc->SetFont(font, colour);
        gc->DrawText(columns.number, numberX, y);
        gc->DrawText(columns.text, textX, y);
        return;
    }
    dc.SetFont(font);
    dc.SetTextForeground(colour);
    dc.DrawText(columns.number, numberX, y);
    dc.DrawText(columns.text, textX, y);
}
