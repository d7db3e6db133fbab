// The list of program lines: line number and text in two columns on teal rows, the current line
// on the accent blue.
#pragma once

#include <wx/font.h>
#include <wx/vlbox.h>

#include <memory>
#include <string_view>

#include "ui/DefaultAttributesMemo.h"
#include "ui/logic/ProgramRows.h"

// A program row split into its two columns: the part before the first blank or TAB, and the text
// from the first character after it that is neither blank nor TAB.
struct GcodeRowColumns {
    wxString number;
    wxString text;
};
GcodeRowColumns SplitGcodeRow(const wxString& line);

// A program line as the list shows it: UTF-8 as it should be, Latin-1 where a file is not.
wxString GcodeRowText(std::string_view bytes);

class GcodeListBox : public DefaultAttributesMemo<wxVListBox> {
public:
    using DefaultAttributesMemo::DefaultAttributesMemo;
    ~GcodeListBox() override;

    // The program's rows, shared with the loaded program; texts are made only for the rows drawn.
    std::shared_ptr<const ProgramRows> rows;
    // New rows (null: none): the item count follows, the list is redrawn.
    void SetRows(std::shared_ptr<const ProgramRows> programRows);

    // The running line: selected, and the page turned to it only when it is not shown whole.
    void FollowRow(size_t row);

    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;

private:
    // The font's character height, measured once per font rather than for every row drawn.
    int RowCharHeight(wxDC& dc, const wxFont& font) const;
    mutable wxFont charHeightFont;
    mutable int charHeight = 0;
};
