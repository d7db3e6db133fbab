// A lamp with a caption for the input states (e-stop, limits, probe).
#pragma once

#include <wx/panel.h>

class LedIndicator : public wxPanel {
public:
    LedIndicator(wxWindow* parent, const wxString& label);
    ~LedIndicator() override;

    // Switches the lamp; repaints only when what it shows changes.
    void SetState(bool on, const wxColour& colour);
    bool IsOn() const { return on; }
    const wxColour& GetOnColour() const { return onColour; }
    // The width of the lamp and the caption beside it; the best size is this wide.
    int NeededWidth() const;

    void Render(wxDC& dc);

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);

    wxString label;
    bool on = false;
    wxColour onColour{220, 38, 38};
};
