// The rounded container panel every page builder lays its sections on.
#pragma once

#include <wx/panel.h>

class RoundedCard : public wxPanel {
public:
    RoundedCard(wxWindow* parent, const wxColour& fill, const wxColour& border, double radius,
                double borderWidth);

    const wxColour& GetFillColour() const { return fillColour; }

    void Render(wxDC& dc);

private:
    void OnPaint(wxPaintEvent& event);

    wxColour fillColour;
    wxColour borderColour;
    double radius;
    double borderWidth;
};
