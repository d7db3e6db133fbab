// The THC view on the THC tab and the arc-monitor toggle (UI thread).
//
// The view is refreshed by the status tick after every status from the THC bits and the arc
// voltage it stored; both labels are set on every call. The toggle flips "/ArcMonitor/Enabled" in
// the settings mirror (saved with the other settings) and starts the monitor afresh.
#include <wx/stattext.h>

#include <algorithm>

#include "core/LogChannels.h"
#include "job/MyFrame.h"
#include "job/logic/StatusDisplay.h"
#include "ui/FlatButton.h"

namespace {

// The text with every digit replaced by `digit`.
wxString WithDigitsAs(const wxString& text, wxChar digit) {
    wxString out = text;
    for (wxUniCharRef c : out)
        if (c >= wxT('0') && c <= wxT('9')) c = digit;
    return out;
}

// The digit of the label's font that takes the most room.
wxChar WidestDigit(const wxWindow& label) {
    wxChar widest = wxT('0');
    int most = -1;
    for (wxChar digit = wxT('0'); digit <= wxT('9'); ++digit) {
        const int width = label.GetTextExtent(wxString(digit)).x;
        if (width > most) most = width, widest = digit;
    }
    return widest;
}

// The labels are made without auto-resizing: measuring the text on every status cost a tenth of
// the tick, though a new reading rarely changes the width. A label is measured again only when
// the shape of its text changes (its length, or where its digits are), and then for the widest
// digits, so that every later reading of the same shape fits.
void SetReadingLabel(wxStaticText* label, const wxString& text, wxString& sizedShape) {
    label->SetLabel(text);
    const wxString shape = WithDigitsAs(text, wxT('0'));
    if (shape == sizedShape) return;
    sizedShape = shape;
    label->InvalidateBestSize();
    wxSize size = label->GetBestSize();
    const wxString widest = WithDigitsAs(text, WidestDigit(*label));
    size.x += std::max(0, label->GetTextExtent(widest).x - label->GetTextExtent(text).x);
    label->SetMinSize(size);
    label->SetSize(size);
}

}  // namespace

void MyFrame::RefreshThcPanel() {
    if (thcVoltageLabel)
        SetReadingLabel(thcVoltageLabel, ThcVoltageText(vdFresh, arcVoltage, controllerConfig.thcSetpointV),
                        thcVoltageShape);
    if (thcVdStatusLabel)
        SetReadingLabel(thcVdStatusLabel, ThcStatusText(vdFresh, thcActive, arcOk), thcStatusShape);
}

void MyFrame::OnBtnArcMonitor(wxCommandEvent&) {
    settings.arcMonitorEnabled = !settings.arcMonitorEnabled;
    arcMonitor.ResetRunningState();
    ArcLog.Write("ARC", settings.arcMonitorEnabled ? "monitor ON" : "monitor OFF");
    if (btnArcMonitor) btnArcMonitor->SetBlinking(settings.arcMonitorEnabled);
}
