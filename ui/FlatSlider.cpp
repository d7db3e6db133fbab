/*
 * Shows a percentage as a filled bar and lets the mouse change it. A press or drag passes the
 * pointer's x through SliderValueAtX and then SnapSliderValue, and only a value that differs from
 * the stored one is painted and sent as wxEVT_SLIDER. SetValue takes the same snapping but sends
 * nothing. The dragging flag goes with the mouse capture, and EndDrag clears both on release or
 * when the slider is disabled.
 */
#include "ui/FlatSlider.h"

#include <wx/dcbuffer.h>

#include <algorithm>
#include <cmath>

#include "ui/Theme.h"
#include "ui/WidgetPaint.h"

namespace {
// The caption and the value text keep this gap between them.
constexpr int kTextGap = 8;

wxFont SliderCaptionFont() {
    return wxFont(9, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
}

wxFont ValueFont() {
    return wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
}

wxString ValueText(std::int32_t value) {
    return wxString::Format("%d%%", static_cast<int>(value));
}
}  // namespace

std::int32_t SnapSliderValue(std::int32_t v, std::int32_t min, std::int32_t max, std::int32_t step) {
    // A reversed range collapses to min; std::clamp is undefined when its upper bound lies below
    // the lower one.
    if (max < min) max = min;
    std::int64_t c = std::clamp<std::int64_t>(v, min, max);
    if (step > 1) {
        // Worked in 64 bits, since c - min can exceed 32 bits on a wide range. From 0 in steps of
        // 10, 44 gives offset 49 and snaps to 40, while 45 gives 50 and snaps to 50. With a max of
        // 95, 95 would round up to 100, which the second clamp brings back to 95.
        const std::int64_t offset = c - min + step / 2;
        c = min + static_cast<std::int64_t>(step) * (offset / step);  // offset >= 0: division floors
        c = std::clamp<std::int64_t>(c, min, max);
    }
    return static_cast<std::int32_t>(c);
}

bool SliderValueAtX(int x, int clientWidth, std::int32_t min, std::int32_t max, std::int32_t& value) {
    // The track leaves one pixel free on each side. On a width of 202, x = 101 is halfway, so a
    // range of 0 to 150 gives 75; positions beyond the track give the nearer end.
    const int u = clientWidth - 2;
    if (u <= 0) return false;
    const double t = std::clamp(static_cast<double>(x - 1) / u, 0.0, 1.0);
    const double span = static_cast<double>(max) - static_cast<double>(min);
    value =
        static_cast<std::int32_t>(std::clamp(min + std::trunc(span * t + 0.5), -2147483648.0, 2147483647.0));
    return true;
}

// The initial value is only clamped: the step is still 1 here, so snapping would change nothing.
// The upper bound is raised to lo when hi is lower, as std::clamp needs ordered bounds.
FlatSlider::FlatSlider(wxWindow* parent, wxWindowID id, std::int32_t initial, std::int32_t lo,
                       std::int32_t hi, const wxString& caption, const wxPoint& /*pos*/,
                       const wxSize& /*size*/)
    : min(lo),
      max(hi),
      value(std::clamp(initial, lo, std::max(lo, hi))),
      label(caption),
      fillColour(ThemeAccentBlue),
      labelColour(ThemeTextMuted) {
    wxControl::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxDefaultValidator,
                      "control");
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (parent) SetBackgroundColour(parent->GetBackgroundColour());
    Bind(wxEVT_PAINT, &FlatSlider::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &FlatSlider::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &FlatSlider::OnLeftUp, this);
    Bind(wxEVT_MOTION, &FlatSlider::OnMotion, this);
    Bind(wxEVT_SIZE, [](wxSizeEvent& e) { RefreshOnEvent(e); });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &FlatSlider::OnCaptureLost, this);
    // Idle events go only to the windows that ask for them (see MyFrame's constructor).
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    Bind(wxEVT_IDLE, &FlatSlider::OnIdle, this);
}

FlatSlider::~FlatSlider() {
    if (HasCapture()) ReleaseMouse();
}

void FlatSlider::SetValue(std::int32_t v) {
    const std::int32_t snapped = SnapValue(v);
    if (snapped == value) return;
    value = snapped;
    Refresh();
}

void FlatSlider::SetValueFromX(int x) {
    std::int32_t raw = 0;
    if (!SliderValueAtX(x, GetClientSize().x, min, max, raw)) return;
    const std::int32_t v = SnapValue(raw);
    // Pointer moves that stay within one step end here, without a repaint or an event.
    if (v == value) return;
    value = v;
    Refresh();
    // Paints at once, so the bar follows the pointer before the event's handler runs, however long
    // that takes.
    Update();
    wxCommandEvent changed(wxEVT_SLIDER, GetId());
    changed.SetInt(value);
    EmitCommand(this, changed);
}

int FlatSlider::NeededWidth() const {
    // The caption, the range and the fonts are fixed when the slider is made, and the sizers ask
    // in every layout: measured once.
    if (!neededWidth) neededWidth = MeasureNeededWidth();
    return *neededWidth;
}

int FlatSlider::MeasureNeededWidth() const {
    const auto widthIn = [this](const wxString& text, const wxFont& font) {
        int w = 0, h = 0;
        GetTextExtent(text, &w, &h, nullptr, nullptr, &font);
        return w;
    };
    const wxFont valueFont = ValueFont();
    // Measures the texts of both ends, as the minimum can be the longer one: "-100%" against
    // "50%".
    const int widest = std::max(widthIn(ValueText(min), valueFont), widthIn(ValueText(max), valueFont));
    if (label.empty()) return widest + 2;
    // The outer ones are the side margins Render draws with: a caption of 60 and a value of 40
    // need 1 + 60 + 8 + 40 + 1 = 110.
    return 1 + widthIn(label, SliderCaptionFont()) + kTextGap + widest + 1;
}

wxSize FlatSlider::GetEffectiveMinSize() const {
    wxSize least = wxControl::GetEffectiveMinSize();
    least.x = std::max(least.x, NeededWidth());
    return least;
}

wxSize FlatSlider::DoGetBestSize() const {
    // The height holds what Render places at fixed positions: the track ends at 22 + 10 = 32.
    return wxSize(std::max(180, NeededWidth()), 36);
}

void FlatSlider::EndDrag() {
    dragging = false;
    if (HasCapture()) ReleaseMouse();
}

void FlatSlider::DoEnable(bool enable) {
    wxControl::DoEnable(enable);
    if (!enable) EndDrag();
}

void FlatSlider::OnIdle(wxIdleEvent& event) {
    if (dragging && !IsEnabled()) EndDrag();
    event.Skip();
}

// A press moves the value to the pointer straight away; the capture keeps the drag going outside
// the slider.
void FlatSlider::OnLeftDown(wxMouseEvent& event) {
    dragging = true;
    if (!HasCapture()) CaptureMouse();
    SetValueFromX(event.GetX());
}

void FlatSlider::OnLeftUp(wxMouseEvent&) {
    EndDrag();
}

void FlatSlider::OnMotion(wxMouseEvent& event) {
    // The button state is checked besides the flag, so a move without the left button held changes
    // nothing.
    if (dragging && event.Dragging() && event.LeftIsDown()) SetValueFromX(event.GetX());
}

void FlatSlider::OnCaptureLost(wxMouseCaptureLostEvent&) {
    dragging = false;
}

void FlatSlider::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

void FlatSlider::Render(wxDC& dc) {
    ClearTo(dc, GetBackgroundColour());
    auto gc = MakeGraphicsContext(dc);
    if (!gc) return;
    const int w = GetClientSize().x;
    if (!label.empty()) {
        gc->SetFont(SliderCaptionFont(), labelColour);
        gc->DrawText(label, 1, 2);
    }
    const wxString text = ValueText(value);
    gc->SetFont(ValueFont(), fillColour);
    double tw = 0, th = 0;
    gc->GetTextExtent(text, &tw, &th);
    gc->DrawText(text, w - tw - 1, 1);

    const double trackWidth = std::max(0, w - 2);
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(trackColour));
    gc->DrawRoundedRectangle(1, 22, trackWidth, 10, 5);
    if (max > min) {
        const double fraction = (static_cast<double>(value) - min) / (static_cast<double>(max) - min);
        if (fraction > 0) {
            // At least 10 wide, twice the corner radius, so the filled part keeps its round ends.
            // On a track of 200, 1% would be 2 pixels and is drawn as 10; at the minimum nothing
            // is filled.
            const double filled = std::max(10.0, std::trunc(trackWidth * fraction + 0.5));
            gc->SetBrush(wxBrush(fillColour));
            gc->DrawRoundedRectangle(1, 22, filled, 10, 5);
        }
    }
}
