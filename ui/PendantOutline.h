// The outline of the hand-held remote drawn behind the key buttons of the remotes page.
#pragma once

#include <wx/geometry.h>
#include <wx/panel.h>

#include <cstdint>
#include <vector>

// The closed outline of shape 0 (pendant) or 2 (remote) in a w x h client area, in path order;
// empty for any other shape (1 is a rounded rectangle, drawn without points).
std::vector<wxPoint2DDouble> PendantOutlinePoints(std::int32_t shape, int w, int h);

class PendantOutline : public wxPanel {
public:
    explicit PendantOutline(wxWindow* parent);
    ~PendantOutline() override;

    // 0 pendant outline, 1 rounded rectangle, 2 remote outline.
    std::int32_t shape = 0;

    void Render(wxDC& dc);

private:
    void OnPaint(wxPaintEvent& event);
};
