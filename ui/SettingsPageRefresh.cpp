// Shows the loaded settings on the settings pages (and the few settings controls of the main tab,
// the jog panel and the THC tab), and hands the axis values of the configuration record to the
// rest of the console. Runs once, at the end of the settings load, on the UI thread; every control
// is touched only when it exists, and only through setters that emit no event.
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "core/DisplayUnits.h"
#include "core/UiLanguage.h"
#include "job/AxisTriples.h"
#include "job/MyFrame.h"
#include "job/RemoteKeyLabels.h"
#include "job/logic/SettingsGroups.h"
#include "link/Ipv4Text.h"
#include "ui/FlatButton.h"
#include "ui/RoundedChoice.h"
#include "ui/RoundedEntry.h"

namespace {

void ShowText(RoundedEntry* entry, const wxString& text) {
    if (entry) entry->SetTextAndUpdate(text);
}

void ShowCheck(wxCheckBox* box, bool value) {
    if (box) box->SetValue(value);
}

// The first item, or no selection when the choice has none.
void SelectFirst(RoundedChoice* choice) {
    choice->SetSelection(choice->GetCount() > 0 ? 0 : -1);
}

}  // namespace

void MyFrame::RefreshSettingsControls() {
    CopyAxisTriples(controllerConfig);
    PublishPlannerLimits();

    const int language = pendingLanguage.value_or(UiLanguage);
    if (languageChoice) languageChoice->SetSelection(language == 1 || language == 2 ? language : 0);
    if (unitsChoice) unitsChoice->SetSelection(DisplayInches ? 1 : 0);
    ShowText(ipEntry, wxString::FromUTF8(IpToText(controllerConfig.ipAddress)));
    ShowText(portEntry, wxString::Format("%u", unsigned{controllerConfig.port}));
    ShowCheck(sCurveCheck, settings.sCurveEnabled);
    ShowText(torchOffDelayEntry, wxString::Format("%.1f", settings.torchOffDelayS.load()));
    ShowText(pierceTimeEntry, wxString::Format("%.1f", settings.torchTimeS.load()));
    RefreshUnitFields();

    const ThcTexts thc = FormatThcFields(ThcFieldsOf(controllerConfig, settings.maxVarcPct));
    ShowText(thcSetPointEntry, wxString::Format("%.1f", double{controllerConfig.thcSetpointV}));
    ShowText(thcDeadbandEntry, thc.deadband);
    ShowText(thcDivFactorEntry, thc.divFactor);
    ShowText(thcAntiDiveEntry, thc.antiDive);
    ShowText(thcDelayEntry, thc.delay);
    ShowText(thcMaxVarcEntry, thc.maxVarc);

    ShowCheck(aSlaveCheck, controllerConfig.aSlaveOf != 0);
    ShowCheck(aDirInvertCheck, controllerConfig.aSlaveDirInverted != 0);
    const AxisATexts axisA = FormatAxisALimits(
        {controllerConfig.aStepsPerDeg, controllerConfig.aMaxSpeedDegMin, controllerConfig.aMaxAccelDegS2});
    ShowText(aStepsPerDegEntry, axisA.steps);
    ShowText(aMaxSpeedEntry, axisA.speed);
    ShowText(aMaxAccelEntry, axisA.accel);
    EnableAxisAControls(!aSlaveCheck || !aSlaveCheck->GetValue());
    // A slaved A axis follows X: it is neither zeroed nor typed in by hand.
    const bool aFree = controllerConfig.aSlaveOf == 0;
    if (btnZeroA) btnZeroA->Enable(aFree);
    if (droEntryA) droEntryA->SetEditable(aFree);
    // The main tab lit the arc-monitor lamp from the defaults, before the load.
    if (btnArcMonitor) btnArcMonitor->SetBlinking(settings.arcMonitorEnabled);

    if (axisChoice) {
        SelectFirst(axisChoice);
        wxCommandEvent chosen(wxEVT_COMBOBOX, axisChoice->GetId());
        chosen.SetString(axisChoice->GetStringSelection());
        OnAxisChoice(chosen);
    }
    if (inputChoice) SelectFirst(inputChoice);
    ShowCheck(inputEnabledCheck, controllerConfig.xLimitEnabled != 0);
    ShowCheck(inputInvertedCheck, controllerConfig.xLimitInverted != 0);

    if (remoteTypeChoice && remoteTypeChoice->GetSelection() != settings.remoteType) {
        remoteTypeChoice->SetSelection(settings.remoteType);
        BuildRemotesPage();
    }
    for (const JogKeyBinding& row : JogKeyBindings()) UpdateCaptureKeyLabel(row);
    UpdateRemoteDeviceLabel();
}
