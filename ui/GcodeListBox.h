// The list of program lines: line number and text in two columns on teal rows, the current line
// on the accent blue.
#pragma once

#include <wx/arrstr.h>
#include <wx/vlbox.h>

// A program row split into its two columns: the part before the first blank or TAB, and the text
// from the first character after it that is neither blank nor TAB.
struct GcodeRowColumns {
    wxString number;
    wxString text;
};
GcodeRowColumns SplitGcodeRow(const wxString& line);

class GcodeListBox : public wxVListBox {
public:
    using wxVListBox::wxVListBox;
    ~GcodeListBox() override;

    // One string per row; the owner fills it and sets the item count.
    wxArrayString lines;

    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
};
