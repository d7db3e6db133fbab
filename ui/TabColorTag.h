// The colour a notebook page carries for the tab art, as the page's client object.
#pragma once

#include <wx/clntdata.h>
#include <wx/colour.h>
#include <wx/window.h>

class TabColorTag : public wxClientData {
public:
    explicit TabColorTag(const wxColour& c) : colour(c) {}
    ~TabColorTag() override;
    wxColour colour;
};

// Tags the page with ThemeWhite; the page owns the tag.
void SetTabColour(wxWindow* page);
