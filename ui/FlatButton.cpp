/*
 * Draws a rounded push button by hand and turns a mouse press and release on it into a
 * wxEVT_BUTTON command. The setters store state and ask for a repaint, and those that change the
 * space needed also drop the cached best size; Render then reads that state afresh. A press lives
 * in the pressed flag and the mouse capture together: it starts on left down and ends on release,
 * on a lost capture, or when the button is disabled. The blink timer only flips a phase and
 * repaints the lamp's square. Sizing and painting share the margin and lamp constants, so a change
 * to one of these moves both.
 */
#include "ui/FlatButton.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>

#include <algorithm>
#include <cmath>

#include "ui/Theme.h"
#include "ui/WidgetPaint.h"

namespace {
const wxColour kDisabledText(150, 158, 166);
const wxColour kDarkText(31, 42, 55);
const wxColour kLampOff(150, 158, 168);
constexpr double kCornerRadius = 8;
// Holds the lamp with its halo: 23 from the edge to the centre plus 12.5 of halo makes 35.5, which
// leaves 2.5 pixels before the label's space begins.
constexpr int kIndicatorSpace = 38;
// The label keeps at least this much room on either side within its space.
constexpr int kTextMargin = 8;
constexpr int kSubLabelMargin = 4;
// The lamp's centre lies this far in from the right edge; its halo reaches this far about it.
constexpr double kLampFromRight = 23;
constexpr double kHaloRadius = 12.5;

// Two points below the label's font, with 6 as the floor: 12 gives 10, 9 gives 7, and 8 or less
// gives 6.
wxFont SubLabelFont(const wxFont& font) {
    wxFont small = font;
    small.SetPointSize(font.GetPointSize() > 8 ? font.GetPointSize() - 2 : 6);
    return small;
}
}  // namespace

FlatButton::FlatButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& /*pos*/,
                       const wxSize& size)
    : ringColour(ThemeAccentBlue) {
    wxControl::Create(parent, id, wxDefaultPosition, size, wxBORDER_NONE, wxDefaultValidator, "control");
    // Must come before the timer's Bind below: setting the owner also gives the timer its id, and
    // the binding filters on that id.
    blinkTimer.SetOwner(this);
    SetLabel(label);
    // wxAutoBufferedPaintDC requires this style; the paint handler then covers the whole client
    // area itself, with no separate erase that could flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (parent) wxControl::SetBackgroundColour(parent->GetBackgroundColour());
    Bind(wxEVT_PAINT, &FlatButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &FlatButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &FlatButton::OnLeftUp, this);
    Bind(wxEVT_ENTER_WINDOW, &FlatButton::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &FlatButton::OnLeave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &FlatButton::OnCaptureLost, this);
    Bind(wxEVT_TIMER, &FlatButton::OnBlinkTimer, this, blinkTimer.GetId());
    // Idle events go only to the windows that ask for them (see MyFrame's constructor); a button
    // asks only while it is pressed (SetPressed), so that the idle pass after every status does
    // not stop at each of the window's buttons.
    Bind(wxEVT_IDLE, &FlatButton::OnIdle, this);
}

FlatButton::~FlatButton() {
    blinkTimer.Stop();
    // A window destroyed while it holds the mouse would leave the toolkit pointing at it.
    if (HasCapture()) ReleaseMouse();
}

void FlatButton::SetLabel(const wxString& label) {
    InvalidateBestSize();
    wxControl::SetLabel(label);
    Refresh();
}

bool FlatButton::SetBackgroundColour(const wxColour& colour) {
    const bool result = wxControl::SetBackgroundColour(colour);
    Refresh();
    return result;
}

bool FlatButton::SetForegroundColour(const wxColour& colour) {
    const bool result = wxControl::SetForegroundColour(colour);
    Refresh();
    return result;
}

// A call that repeats the current state returns before touching the timer; restarting it each time
// would hold the lamp in one phase. Blinking starts with the lit phase, so the lamp shows at once
// and goes dim after the first period.
void FlatButton::SetBlinking(bool on) {
    if (on == blinking) return;
    blinking = on;
    if (on) {
        blinkPhase = true;
        blinkTimer.Start(kBlinkPeriodMs, wxTIMER_CONTINUOUS);
    } else {
        blinkPhase = false;
        blinkTimer.Stop();
    }
    Refresh();
}

void FlatButton::SetSecondary() {
    secondary = true;
    Refresh();
}

void FlatButton::SetRing(const wxColour& colour, double width) {
    ringShown = true;
    ringColour = colour;
    ringWidth = width;
    Refresh();
}

void FlatButton::SetIndicator(bool shown) {
    if (shown == indicator) return;
    indicator = shown;
    InvalidateBestSize();
    Refresh();
}

void FlatButton::SetIndicatorColour(const wxColour& colour) {
    blinkColour = colour;
    Refresh();
}

void FlatButton::SetSubLabel(const wxString& text) {
    subLabel = text;
    InvalidateBestSize();
    Refresh();
}

// Takes the wider of the two texts with their margins, then adds the lamp. A label 100 wide needs
// 116 and a sub-label 120 wide needs 128, so the text needs 128, or 166 with the lamp. The lamp is
// added outside the memo because the memo's key holds just the texts and the font.
int FlatButton::NeededWidth() const {
    const int lamp = indicator ? kIndicatorSpace : 0;
    const wxString label = GetLabel();
    if (label.empty()) return lamp;  // an empty label hides the sub-label too
    const int text = textWidth.Width(label + wxT('\n') + subLabel, GetFont(), [&] {
        int width = GetTextExtent(label).x + 2 * kTextMargin;
        if (!subLabel.empty()) {
            const wxFont small = SubLabelFont(GetFont());
            int sw = 0, sh = 0;
            GetTextExtent(subLabel, &sw, &sh, nullptr, nullptr, &small);
            width = std::max(width, sw + 2 * kSubLabelMargin);
        }
        return width;
    });
    return text + lamp;
}

wxSize FlatButton::GetEffectiveMinSize() const {
    wxSize least = wxControl::GetEffectiveMinSize();
    least.x = std::max(least.x, NeededWidth());
    return least;
}

wxSize FlatButton::DoGetBestSize() const {
    wxClientDC dc(const_cast<FlatButton*>(this));
    dc.SetFont(GetFont());
    const wxString label = GetLabel();
    // An empty label is measured by a sample text, so the button keeps a normal line height.
    const wxSize text = dc.GetTextExtent(label.empty() ? wxString("Ay") : label);
    // The lamp sits beside the label, not over it: its space comes on top.
    const int width = text.x + 40 + (indicator ? kIndicatorSpace : 0);
    return wxSize(std::max(width, NeededWidth()), text.y + 18);
}

void FlatButton::DoEnable(bool enable) {
    wxControl::DoEnable(enable);
    if (!enable) CancelPress();
}

// The flag and the idle style change together here; setting pressed directly would leave the idle
// check asleep during a press, or running after it. Other extra style bits are kept.
void FlatButton::SetPressed(bool down) {
    pressed = down;
    const long style = GetExtraStyle();
    SetExtraStyle(down ? style | wxWS_EX_PROCESS_IDLE : style & ~static_cast<long>(wxWS_EX_PROCESS_IDLE));
}

// Ends a press without a click. The capture is released even when no press is recorded, and the
// repaint is skipped if nothing visible changed.
void FlatButton::CancelPress() {
    if (HasCapture()) ReleaseMouse();
    if (!pressed) return;
    SetPressed(false);
    Refresh();
}

void FlatButton::OnIdle(wxIdleEvent& event) {
    // IsEnabled also takes the parents into account, so this catches a parent disabled while the
    // button is held.
    if (pressed && !IsEnabled()) CancelPress();
    event.Skip();
}

void FlatButton::OnLeftDown(wxMouseEvent&) {
    if (!IsEnabled()) return;
    SetPressed(true);
    // With the capture, a release outside the button still arrives here and can end the press.
    if (!HasCapture()) CaptureMouse();
    Refresh();
}

void FlatButton::OnLeftUp(wxMouseEvent& event) {
    if (HasCapture()) ReleaseMouse();
    // Read before SetPressed clears it: a release counts as a click only if the press began on
    // this button.
    const bool wasPressed = pressed;
    SetPressed(false);
    Refresh();
    const wxSize size = GetClientSize();
    const wxPoint p = event.GetPosition();
    // The right and bottom edges are exclusive: at a width of 100, x from 0 to 99 is inside.
    const bool inside = p.x >= 0 && p.y >= 0 && p.x < size.x && p.y < size.y;
    if (!wasPressed || !IsEnabled() || !inside) return;
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    EmitCommand(this, click);  // last: a handler may destroy the button
}

void FlatButton::OnEnter(wxMouseEvent&) {
    hover = true;
    Refresh();
}

void FlatButton::OnLeave(wxMouseEvent&) {
    hover = false;
    Refresh();
}

// The capture is already gone when this event arrives, so only the press is dropped; there is
// nothing to release.
void FlatButton::OnCaptureLost(wxMouseCaptureLostEvent&) {
    SetPressed(false);
    Refresh();
}

wxRect FlatButton::LampArea() const {
    // The halo's square, with a pixel more for its antialiased edge.
    const wxSize size = GetClientSize();
    // Rounded outwards to whole pixels. For a 200 by 44 button the centre is (177, 22) and the
    // reach 13.5, so x runs from 163 to 191 and y from 8 to 36: a 28 pixel square.
    const double cx = size.x - kLampFromRight, cy = size.y / 2.0, reach = kHaloRadius + 1;
    const wxPoint topLeft(static_cast<int>(std::floor(cx - reach)), static_cast<int>(std::floor(cy - reach)));
    const wxPoint bottomRight(static_cast<int>(std::ceil(cx + reach)),
                              static_cast<int>(std::ceil(cy + reach)));
    return wxRect(topLeft, wxSize(bottomRight.x - topLeft.x, bottomRight.y - topLeft.y));
}

void FlatButton::OnBlinkTimer(wxTimerEvent&) {
    blinkPhase = !blinkPhase;
    // Only the lamp changes: the label and the cards beneath stay as they are. Painted by the
    // toolkit right after, with whatever else waits.
    if (indicator) RefreshRect(LampArea());
}

void FlatButton::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

// Paints back to front: surround, body, ring, texts, lamp. The surround shows at the rounded
// corners.
void FlatButton::Render(wxDC& dc) {
    ClearTo(dc, SurroundColour(this, wxColour(238, 241, 245)));
    auto gc = MakeGraphicsContext(dc);
    if (!gc) return;
    const wxSize size = GetClientSize();
    const double w = size.x;
    const double h = size.y;
    // Looks at the button's own state only, so a disabled parent does not grey it, although clicks
    // are refused through IsEnabled.
    const bool enabled = IsThisEnabled();
    const wxColour background = GetBackgroundColour();

    wxColour fill;
    wxColour text;
    // Disabled wins over pressed, and pressed over hover. A secondary button uses fixed light
    // colours and ignores its background colour.
    if (secondary) {
        fill = !enabled  ? wxColour(245, 246, 248)
               : pressed ? wxColour(231, 235, 240)
               : hover   ? wxColour(240, 243, 247)
                         : wxColour(248, 250, 252);
        text = enabled ? kDarkText : kDisabledText;
        gc->SetPen(wxPen(wxColour(208, 214, 222), 1));
    } else {
        fill = !enabled  ? wxColour(225, 228, 233)
               : pressed ? ScaleColour(background, 0.9)
               : hover   ? ScaleColour(background, 1.08)
                         : background;
        text = enabled ? TextColourForFill(background, 0.62) : kDisabledText;
        gc->SetPen(*wxTRANSPARENT_PEN);
    }
    gc->SetBrush(wxBrush(fill));
    // The inset keeps the one pixel outline inside the button: half the pen reaches out to 0.25
    // from the edge.
    gc->DrawRoundedRectangle(0.75, 0.75, w - 1.5, h - 1.5, kCornerRadius);

    if (!secondary && ringShown) {
        const double r = ringWidth;
        gc->SetBrush(*wxTRANSPARENT_BRUSH);
        gc->SetPen(wxPen(ringColour, static_cast<int>(r)));
        // Insetting by half the width puts the stroke's outer edge on the button's edge: a ring 4
        // wide is centred at 2 and covers 0 to 4.
        gc->DrawRoundedRectangle(r / 2, r / 2, w - r, h - r, kCornerRadius);
    }

    const wxString label = GetLabel();
    if (!label.empty()) {
        const int space = indicator ? size.x - kIndicatorSpace : size.x;
        const wxFont font = GetFont();
        gc->SetFont(font, text);
        double tw = 0, th = 0;
        gc->GetTextExtent(label, &tw, &th);
        // Centred in the space left of the lamp, but never closer than the margin. At a width of
        // 200 with a lamp the space is 162: a label 100 wide starts at 31, one 160 wide at 8.
        const double x = std::max(double{kTextMargin}, (space - tw) / 2);
        // A label too long for its space is cut at the lamp, never drawn under it.
        if (indicator) gc->Clip(0, 0, std::max(0, space), h);
        if (subLabel.empty()) {
            gc->DrawText(label, x, (h - th) / 2);
        } else {
            const wxFont small = SubLabelFont(font);
            gc->SetFont(small, text);
            double sw = 0, sh = 0;
            gc->GetTextExtent(subLabel, &sw, &sh);
            // The two lines are centred as one block, so both heights must be known before either
            // is drawn; hence the fonts are set twice. With heights 20 and 14 in 60, the label
            // starts at 13 and the sub-label at 33.
            const double y = (h - (th + sh)) / 2;
            gc->SetFont(font, text);
            gc->DrawText(label, x, y);
            gc->SetFont(small, text);
            gc->DrawText(subLabel, std::max(double{kSubLabelMargin}, (space - sw) / 2), y + th);
        }
        // The lamp lies outside the clipped space and would not show if the clip stayed.
        if (indicator) gc->ResetClip();
    }

    if (indicator) {
        const double cx = w - kLampFromRight;
        const double cy = h / 2;
        const bool lit = blinking && blinkPhase;
        // Three looks: the full colour in the lit phase, a dark shade of it in the other, and grey
        // when not blinking.
        const wxColour base = blinking ? (lit ? blinkColour : ScaleColour(blinkColour, 0.32)) : kLampOff;
        if (lit) {
            gc->SetPen(*wxTRANSPARENT_PEN);
            gc->SetBrush(wxBrush(wxColour(blinkColour.Red(), blinkColour.Green(), blinkColour.Blue(), 80)));
            gc->DrawEllipse(cx - kHaloRadius, cy - kHaloRadius, 2 * kHaloRadius, 2 * kHaloRadius);
        }
        // The gradient starts up and left of the centre, which makes the disc look like a dome lit
        // from there.
        gc->SetBrush(gc->CreateRadialGradientBrush(cx - 4.4, cy - 4.4, cx, cy, 14.4,
                                                   MixColours(base, *wxWHITE, 0.5), ScaleColour(base, 0.75)));
        gc->SetPen(wxPen(ScaleColour(base, 0.5), 1));
        gc->DrawEllipse(cx - 10, cy - 10, 20, 20);
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(wxColour(255, 255, 255, lit ? 160 : 90)));
        gc->DrawEllipse(cx - 5.2, cy - 7.4, 6.8, 4.0);
    }
}
