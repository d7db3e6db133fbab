// Percentage bar of the feed and jog overrides: a rounded track with a filled part and the value
// as text. Emits wxEVT_SLIDER when the operator changes the value.
#pragma once

#include <wx/control.h>

#include <cstdint>
#include <optional>

#include "ui/DefaultAttributesMemo.h"

// The value a slider with this range and step stores for v: clamped, and with a step above 1
// rounded to the nearest multiple of step counted from min (halves up), clamped again.
std::int32_t SnapSliderValue(std::int32_t v, std::int32_t min, std::int32_t max, std::int32_t step);

// The value under pointer x on a slider of the given client width, before snapping; false (and
// value untouched) when the slider is too narrow to map a position.
bool SliderValueAtX(int x, int clientWidth, std::int32_t min, std::int32_t max, std::int32_t& value);

class FlatSlider : public DefaultAttributesMemo<wxControl> {
public:
    FlatSlider(wxWindow* parent, wxWindowID id, std::int32_t value, std::int32_t min, std::int32_t max,
               const wxString& label, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
    ~FlatSlider() override;

    std::int32_t SnapValue(std::int32_t v) const { return SnapSliderValue(v, min, max, step); }
    // Sets the value without an event.
    void SetValue(std::int32_t v);
    void SetStep(std::int32_t s) { step = s; }
    // The filled part and the value text; takes effect at the next paint.
    void SetFillColour(const wxColour& colour) { fillColour = colour; }
    const wxColour& GetFillColour() const { return fillColour; }
    // The width at which the caption and the widest value text show side by side. The best
    // size never asks for less.
    int NeededWidth() const;
    // What sizers give the control: its minimum (a size fixed at creation or by the builder, else
    // its best size), but never narrower than its text needs.
    wxSize GetEffectiveMinSize() const override;
    // Maps a pointer position to a value; emits wxEVT_SLIDER when the value changes.
    void SetValueFromX(int x);

    std::int32_t GetValue() const { return value; }
    std::int32_t GetMin() const { return min; }
    std::int32_t GetMax() const { return max; }
    bool IsDragging() const { return dragging; }

    void Render(wxDC& dc);

protected:
    wxSize DoGetBestSize() const override;
    // Disabling the slider (or, seen at idle time, its parent) mid-drag ends the drag and
    // releases the mouse.
    void DoEnable(bool enable) override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnIdle(wxIdleEvent& event);
    void EndDrag();
    int MeasureNeededWidth() const;

    std::int32_t min;
    std::int32_t max;
    std::int32_t value;
    std::int32_t step = 1;
    wxString label;
    bool dragging = false;
    mutable std::optional<int> neededWidth;
    wxColour fillColour;
    wxColour trackColour{224, 228, 235};
    wxColour labelColour;
};
