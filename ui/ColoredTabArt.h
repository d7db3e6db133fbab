// Tab painter of the console's notebooks: flat tabs on a background colour, the active one on a
// rounded highlight with a bold blue caption.
#pragma once

#include <wx/aui/tabart.h>

#include <cstdint>

class TabColorTag;

// The active tab's highlight: the page's tag colour when it has one that differs from the
// notebook's background, else (225, 236, 254).
wxColour ChooseTabHighlight(const TabColorTag* tag, const wxColour& background);

// A tab's size from the base art's size: 20 px wider; with a base height (px, already converted,
// -1 for none) the height becomes base height + caption height; extra height (px) is added on top.
wxSize TabSizeFromBase(const wxSize& base, int baseHeightPx, int captionHeight, int extraHeightPx);

class ColoredTabArt : public wxAuiGenericTabArt {
public:
    ColoredTabArt(const wxColour& background, std::int32_t baseHeight, std::int32_t extraHeight);
    ~ColoredTabArt() override;

    wxAuiTabArt* Clone() override;
    void DrawBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override;
    void DrawTab(wxDC& dc, wxWindow* wnd, const wxAuiNotebookPage& page, const wxRect& inRect,
                 int closeButtonState, wxRect* outTabRect, wxRect* outButtonRect, int* xExtent) override;
    wxSize GetTabSize(wxDC& dc, wxWindow* wnd, const wxString& caption, const wxBitmapBundle& bitmap,
                      bool active, int closeButtonState, int* xExtent) override;

private:
    wxColour backgroundColour;
    wxFont font;
    std::int32_t baseHeight;
    std::int32_t extraHeight;
};
