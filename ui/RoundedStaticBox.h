// A section frame with a title. On GTK a wxStaticBox is a native frame that never receives paint
// events, so the painted box is a panel; it keeps the window name "groupBox".
#pragma once

#include <wx/panel.h>
#include <wx/sizer.h>

#include "ui/TextWidthMemo.h"

class RoundedStaticBox : public wxPanel {
public:
    RoundedStaticBox(wxWindow* parent, const wxString& title);
    ~RoundedStaticBox() override;

    void SetFillColour(const wxColour& colour);

    // The sizer for the section's controls (children of the box), placed inside the frame and
    // below the title, as a static-box sizer would place them.
    wxBoxSizer* CreateContentSizer(int orient);
    // The width at which the title (in its pill or gap in the frame) shows whole, clear of the
    // frame's right corner. The best size never asks for less.
    int NeededWidth() const;

    bool drawFrame = true;
    bool hasFillColour = false;
    bool titlePill = false;
    wxColour fillColour;

    void Render(wxDC& dc);

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);

    TextWidthMemo titleWidth;
};

// A white section box with the title pill, as the settings, THC and Logs pages use.
RoundedStaticBox* MakeSectionBox(wxWindow* parent, const wxString& title);
