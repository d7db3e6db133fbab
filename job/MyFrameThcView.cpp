// The THC view on the THC tab and the arc-monitor toggle (UI thread).
//
// The view is refreshed by the status tick after every status from the THC bits and the arc
// voltage it stored; both labels are set on every call. The toggle flips "/ArcMonitor/Enabled" in
// the settings mirror (saved with the other settings) and starts the monitor afresh.
#include <wx/stattext.h>

#include "core/LogChannels.h"
#include "job/MyFrame.h"
#include "job/logic/StatusDisplay.h"
#include "ui/FlatButton.h"

void MyFrame::RefreshThcPanel() {
    if (thcVoltageLabel)
        thcVoltageLabel->SetLabel(ThcVoltageText(vdFresh, arcVoltage, controllerConfig.thcSetpointV));
    if (thcVdStatusLabel) thcVdStatusLabel->SetLabel(ThcStatusText(vdFresh, thcActive, arcOk));
}

void MyFrame::OnBtnArcMonitor(wxCommandEvent&) {
    settings.arcMonitorEnabled = !settings.arcMonitorEnabled;
    arcMonitor.ResetRunningState();
    ArcLog.Write("ARC", settings.arcMonitorEnabled ? "monitor ON" : "monitor OFF");
    if (btnArcMonitor) btnArcMonitor->SetBlinking(settings.arcMonitorEnabled);
}
