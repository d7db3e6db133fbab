// The console's push button: borderless and custom-painted, with an optional sub-label, outline
// ring and indicator lamp that blinks on the button's own timer. Emits wxEVT_BUTTON.
#pragma once

#include <wx/control.h>
#include <wx/timer.h>

#include "ui/DefaultAttributesMemo.h"
#include "ui/TextWidthMemo.h"

class FlatButton : public DefaultAttributesMemo<wxControl> {
public:
    FlatButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
    ~FlatButton() override;

    void SetLabel(const wxString& label) override;
    bool SetBackgroundColour(const wxColour& colour) override;
    bool SetForegroundColour(const wxColour& colour) override;

    void SetBlinking(bool blinking);
    void SetSecondary();
    void SetRing(const wxColour& colour, double width);
    void SetIndicator(bool shown);
    void SetIndicatorColour(const wxColour& colour);
    void SetSubLabel(const wxString& text);

    // The width at which the label (and the sub-label) show whole, with their margins and, when
    // shown, the lamp's space. The best size never asks for less.
    int NeededWidth() const;
    // What sizers give the control: its minimum (a size fixed at creation or by the builder, else
    // its best size), but never narrower than its text needs.
    wxSize GetEffectiveMinSize() const override;

    bool IsPressed() const { return pressed; }
    bool IsBlinking() const { return blinking; }
    bool IsBlinkLit() const { return blinkPhase; }
    bool HasRing() const { return ringShown; }
    const wxColour& GetRingColour() const { return ringColour; }
    double GetRingWidth() const { return ringWidth; }
    wxTimer& BlinkTimer() { return blinkTimer; }

    // The part of the button its lamp and the lamp's halo cover: all a blink changes.
    wxRect LampArea() const;

    // Paints the button into dc at its client size (the paint handler's body).
    void Render(wxDC& dc);

    // Time between two phases of the blinking lamp.
    static constexpr int kBlinkPeriodMs = 300;

protected:
    wxSize DoGetBestSize() const override;
    // Disabling a button mid-press drops the press and its mouse capture. On GTK a disabled
    // parent is not reported to the child, and the toolkit then swallows the release: the idle
    // check drops the press (and the capture) in that case.
    void DoEnable(bool enable) override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnBlinkTimer(wxTimerEvent& event);

    TextWidthMemo textWidth;  // of the label and the sub-label
    void OnIdle(wxIdleEvent& event);
    // Sets the press and, with it, whether the button asks for idle events (only while pressed).
    void SetPressed(bool down);
    void CancelPress();

    bool hover = false;
    bool pressed = false;
    bool secondary = false;
    wxString subLabel;
    bool ringShown = false;
    wxColour ringColour;
    double ringWidth = 4.0;
    bool indicator = false;
    bool blinking = false;
    wxColour blinkColour{230, 40, 60};
    bool blinkPhase = false;
    wxTimer blinkTimer;
};
