// The settings page handlers (UI thread). The edits of the operator go straight into the
// settings mirror, each keystroke whose text reads and passes its range (the rest is ignored
// without a message); "settings.ini" gets them with the next save. The units and the language
// only wait in pendingInches and pendingLanguage for the next start. The board-side groups are
// left to their Apply buttons. Code that fills the controls uses the setters that emit no event.
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/DisplayUnits.h"
#include "core/EntryNumbers.h"
#include "core/LogChannels.h"
#include "core/UiLanguage.h"
#include "core/window/UiTextControls.h"
#include "job/AxisTriples.h"
#include "job/CncRemote.h"
#include "job/MyFrame.h"
#include "job/RemoteKeyLabels.h"
#include "job/logic/SettingsGroups.h"
#include "ui/FlatButton.h"
#include "ui/RoundedChoice.h"
#include "ui/RoundedEntry.h"
#include "ui/RoundedStaticBox.h"
#include "ui/logic/RemoteTypeKeys.h"
#include "ui/logic/SettingsEntries.h"

namespace {

// Skips an entry that is not built, so callers can list entries without a check for each.
void ShowText(RoundedEntry* entry, const wxString& text) {
    if (entry) entry->SetTextAndUpdate(text);
}

// A missing entry reads as an empty text, which spares the keystroke handlers a null check.
wxString EntryText(const RoundedEntry* entry) {
    return entry ? entry->GetLabel() : wxString();
}

}  // namespace

void MyFrame::RefreshUnitFields() {
    // Each text is rebuilt from the stored format, not from what the control shows, so a later
    // call still finds its %s: "Jerk (%s/s3)" gives "Jerk (mm/s3)" every time.
    for (const UnitLabel& label : unitLabels) {
        if (!label.control) continue;
        wxString text = label.format;
        text.Replace(wxT("%s"), UnitName());
        label.control->SetLabel(text);
    }
    // The mirror stays in millimetres; the texts alone follow the display unit. The first argument
    // is the number of decimals in millimetre display.
    ShowText(junctionDevEntry, FormatLength(3, settings.junctionDeviationMm));
    ShowText(jerkEntry, FormatLength(0, settings.jerkMaxMmS3));
    ShowText(safeZEntry, FormatLength(1, settings.safeZMm));
    ShowText(pierceHeightEntry, FormatLength(1, settings.pierceHeightMm));
    ShowText(recutMarginEntry, FormatLength(1, settings.recutMarginMm));
    ShowText(cutOffsetEntry, FormatLength(1, settings.torchOffsetMm));
    // The gain is in mm per volt, so it converts as a length does. It comes from controllerConfig,
    // not from settings.
    ShowText(thcKpEntry, FormatLength(3, controllerConfig.thcKpMmSPerV));
}

void MyFrame::OnAxisChoice(wxCommandEvent& event) {
    const wxString name = event.GetString();
    // The axis is found by its shown letter; another text gives -1 and leaves the fields alone.
    const int axis = name == wxT("X") ? 0 : name == wxT("Y") ? 1 : name == wxT("Z") ? 2 : -1;
    if (axis < 0) return;
    const auto index = static_cast<std::size_t>(axis);
    // The three numbers come from the atomics, the direction flag below from controllerConfig.
    // Values typed for the previous axis and not applied are overwritten.
    const AxisTexts texts = FormatAxisLimits(
        {axisStepsPerMm[index].load(), axisMaxSpeedMmMin[index].load(), axisMaxAccelMmS2[index].load()});
    ShowText(stepsPerMmEntry, texts.steps);
    ShowText(maxSpeedEntry, texts.speed);
    ShowText(maxAccelEntry, texts.accel);
    if (axisInvertedCheck) axisInvertedCheck->SetValue(AxisDirInverted(controllerConfig, axis) != 0);
}

void MyFrame::OnInputChoice(wxCommandEvent&) {
    if (!inputChoice) return;
    const std::optional<InputSwitches> switches =
        InputSwitchesOf(controllerConfig, inputChoice->GetSelection());
    // A selection without switches leaves both check boxes as they were.
    if (!switches) return;
    if (inputEnabledCheck) inputEnabledCheck->SetValue(switches->enabled);
    if (inputInvertedCheck) inputInvertedCheck->SetValue(switches->inverted);
}

void MyFrame::EnableAxisAControls(bool enable) {
    if (!axisABox) return;
    // Every direct child is switched, labels included. The slave check box stays usable so that
    // the operator can untick it again, and the Apply button so that either state can be sent.
    for (wxWindow* child : axisABox->GetChildren())
        if (child != aSlaveCheck && child != btnApplyAxisA) child->Enable(enable);
}

void MyFrame::OnUnitsChanged(wxCommandEvent&) {
    const bool chosen = unitsChoice && unitsChoice->GetSelection() == 1;
    // Going back to the running unit withdraws the waiting choice. Running in mm, picking inches
    // stores true and shows the message; picking mm again clears it and saves without one.
    if (chosen == DisplayInches)
        pendingInches.reset();
    else
        pendingInches = chosen;
    SaveSettings();
    if (chosen != DisplayInches)
        ShowMessageKey(this, wxT("dialog.units_saved.message"), wxT("dialog.units_saved.caption"),
                       wxOK | wxICON_INFORMATION);
}

// The texts already shown keep the running language; the choice waits for the next start, as
// the unit does.
void MyFrame::OnLanguageChanged(wxCommandEvent&) {
    const int selection = languageChoice ? languageChoice->GetSelection() : 0;
    // The values are the positions in the list: 0 English, 1 Spanish, 2 French. Any other
    // selection, such as -1, becomes 0.
    const int chosen = selection == 1 || selection == 2 ? selection : 0;
    if (chosen == UiLanguage)
        pendingLanguage.reset();
    else
        pendingLanguage = chosen;
    SaveSettings();
    if (chosen != UiLanguage)
        ShowMessageKey(this, wxT("dialog.language_saved.message"), wxT("dialog.language_saved.caption"),
                       wxOK | wxICON_INFORMATION);
}

void MyFrame::OnTorchOffDelayEntered(wxCommandEvent&) {
    // A delay in seconds has no display unit, so it is read as a plain number.
    if (const std::optional<double> seconds = ParseEntryNumber(EntryText(torchOffDelayEntry)))
        settings.torchOffDelayS = *seconds;
}

void MyFrame::OnAxisASlaveToggled(wxCommandEvent&) {
    // Slaved to X, the axis takes no values of its own. A missing check box counts as not slaved.
    EnableAxisAControls(!(aSlaveCheck && aSlaveCheck->GetValue()));
}

void MyFrame::OnJunctionDevEntered(wxCommandEvent&) {
    if (const std::optional<double> mm =
            ReadLengthEntry(EntryText(junctionDevEntry), LengthRange::Positive)) {
        // PublishPlannerLimits takes no argument, so the setting must hold the new value before
        // the call.
        settings.junctionDeviationMm = *mm;
        PublishPlannerLimits();
    }
}

void MyFrame::OnSCurveToggled(wxCommandEvent&) {
    settings.sCurveEnabled = sCurveCheck && sCurveCheck->GetValue();
    PublishPlannerLimits();
}

void MyFrame::OnJerkEntered(wxCommandEvent&) {
    if (const std::optional<double> mm = ReadLengthEntry(EntryText(jerkEntry), LengthRange::Positive)) {
        // The jerk is stored and published whether or not the S-curve box is ticked.
        settings.jerkMaxMmS3 = *mm;
        PublishPlannerLimits();
    }
}

void MyFrame::OnRemoteTypeChanged(wxCommandEvent& event) {
    settings.remoteType = event.GetSelection();
    // Type 0 is the XHC pendant, the first item of the list.
    if (settings.remoteType == 0 && cncRemote) RegisterXhcPendant(*cncRemote);
    // The rows point at the bound keys and capture buttons themselves, so the key change below
    // reaches the members and the labels can then be redrawn from the same rows.
    const JogKeyBindingList rows = JogKeyBindings();
    ApplyRemoteTypeKeys(settings.remoteType, rows);
    ClearRemoteHeldKeys();
    for (const JogKeyBinding& row : rows) UpdateCaptureKeyLabel(row);
    SaveSettings();
    // Comes last because it reads settings.remoteType and replaces the capture buttons. The type
    // choice whose event is running is not a child of the outline, so it survives the rebuild.
    BuildRemotesPage();
}

void MyFrame::OnTouchOffToggled(wxCommandEvent&) {
    // Changes the mirror without saving it; the log line records which way Z gets its zero from
    // now on.
    settings.m3TouchOff = touchOffCheck && touchOffCheck->GetValue();
    DiagLog.Write("SETTINGS", settings.m3TouchOff ? "touch-off ACTIVADO (la M3 palpa en cada perforacion)"
                                                  : "touch-off DESACTIVADO: el cero de Z pasa a ser manual");
}
