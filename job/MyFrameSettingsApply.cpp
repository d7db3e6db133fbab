// The settings groups applied to the board (UI thread): the Apply buttons of the settings page
// (997 connectivity, 998 axes, 999 inputs, 1001 A axis) and of the THC tab (1002), and quietly,
// each group in turn, on close. A group's texts are read back by the window-free rules of
// job/logic/SettingsGroups, what passes goes into controllerConfig (the THC group's voltage limit
// into the settings mirror), and the whole block goes to the board when asked and connected. The
// board-side groups other than THC are refused while a job runs or is paused, and while a jog or
// any other motion is under way (the command gate): a new steps-per-mm or input polarity mid-move
// would move the machine other than planned. The THC values may change mid-cut, as the set point
// does on the jog panel.
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "core/UiTexts.h"
#include "core/window/UiTextControls.h"
#include "job/AxisTriples.h"
#include "job/MyFrame.h"
#include "job/logic/SettingsGroups.h"
#include "link/Ipv4Text.h"
#include "ui/RoundedChoice.h"
#include "ui/RoundedEntry.h"

namespace {

constexpr long kErrorBox = wxOK | wxICON_ERROR;

wxString EntryText(const RoundedEntry* entry) {
    return entry ? entry->GetLabel() : wxString();
}

bool Ticked(const wxCheckBox* box) {
    return box && box->GetValue();
}

wxString PortText(std::uint16_t port) {
    return wxString::Format("%u", unsigned{port});
}

bool ApplyConnectivity(MyFrame& frame, bool quiet) {
    ControllerConfig& config = frame.controllerConfig;
    const ConnectivityRead read = ReadConnectivity(EntryText(frame.ipEntry), EntryText(frame.portEntry));
    if (read.address) {
        config.ipAddress = *read.address;
    } else if (!quiet) {
        ShowMessageKey(&frame, wxT("message.invalid_ip_address"), wxT("caption.error"), kErrorBox);
        if (frame.ipEntry) frame.ipEntry->SetTextAndUpdate(wxString::FromUTF8(IpToText(config.ipAddress)));
        return false;
    }
    if (read.port) {
        config.port = *read.port;
    } else if (!quiet) {
        ShowMessageKey(&frame, wxT("message.invalid_port"), wxT("caption.error"), kErrorBox);
        if (frame.portEntry) frame.portEntry->SetTextAndUpdate(PortText(config.port));
        return false;
    }
    if (!quiet && frame.discoverySources.adapters) {
        // A warning only: the operator may be about to move the computer to the board's network.
        if (const std::optional<std::string> list =
                WrongSubnetAdapterList(config.ipAddress, frame.discoverySources.adapters()))
            ShowMessageText(&frame,
                            TrFormat(wxT("message.verify_wrong_subnet"), IpToText(config.ipAddress), *list),
                            Tr(wxT("caption.verify_connection")), wxOK | wxICON_WARNING);
    }
    return true;
}

bool ApplyAxes(MyFrame& frame, bool quiet) {
    ControllerConfig& config = frame.controllerConfig;
    const int axis = AxisOfSelection(frame.axisChoice ? frame.axisChoice->GetSelection() : 0);
    const std::optional<AxisLimits> limits = ReadAxisLimits(
        {EntryText(frame.stepsPerMmEntry), EntryText(frame.maxSpeedEntry), EntryText(frame.maxAccelEntry)},
        AxisLimitsOf(config, axis));
    if (!limits) {
        if (quiet) return true;
        ShowMessageKey(&frame, wxT("message.invalid_axis_values"), wxT("caption.error"), kErrorBox);
        return false;
    }
    StoreAxisLimits(config, axis, *limits);
    AxisDirInverted(config, axis) = Ticked(frame.axisInvertedCheck) ? 1 : 0;
    CopyAxisTriples(config);
    frame.PublishPlannerLimits();
    return true;
}

void ApplyInputs(MyFrame& frame) {
    const int input = frame.inputChoice ? frame.inputChoice->GetSelection() : 0;
    StoreInputSwitches(frame.controllerConfig, input,
                       {Ticked(frame.inputEnabledCheck), Ticked(frame.inputInvertedCheck)});
}

void ApplyAxisA(MyFrame& frame) {
    ControllerConfig& config = frame.controllerConfig;
    config.aSlaveOf = SlaveOfFromBox(Ticked(frame.aSlaveCheck), config.aSlaveOf);
    config.aSlaveDirInverted = Ticked(frame.aDirInvertCheck) ? 1 : 0;
    const AxisALimits limits =
        ReadAxisALimits({EntryText(frame.aStepsPerDegEntry), EntryText(frame.aMaxSpeedEntry),
                         EntryText(frame.aMaxAccelEntry)},
                        {config.aStepsPerDeg, config.aMaxSpeedDegMin, config.aMaxAccelDegS2});
    config.aStepsPerDeg = limits.stepsPerDeg;
    config.aMaxSpeedDegMin = limits.maxSpeedDegMin;
    config.aMaxAccelDegS2 = limits.maxAccelDegS2;
    // A slaved A axis follows X: it is neither zeroed nor typed in by hand.
    const bool aFree = config.aSlaveOf == 0;
    if (frame.btnZeroA) frame.btnZeroA->Enable(aFree);
    if (frame.droEntryA) frame.droEntryA->SetEditable(aFree);
}

void ApplyThc(MyFrame& frame) {
    const ThcFields fields = ReadThcFields(
        {EntryText(frame.thcDeadbandEntry), EntryText(frame.thcKpEntry), EntryText(frame.thcDivFactorEntry),
         EntryText(frame.thcAntiDiveEntry), EntryText(frame.thcDelayEntry), EntryText(frame.thcMaxVarcEntry)},
        ThcFieldsOf(frame.controllerConfig, frame.settings.maxVarcPct));
    StoreThcFields(frame.controllerConfig, fields);
    frame.settings.maxVarcPct = fields.maxVarcPct;
}

}  // namespace

bool MyFrame::ApplySettingsGroup(int id, bool send, bool quiet) {
    if (!IsSettingsGroup(id)) return true;
    if (id != kGroupThc && !quiet && !Admit({Command::SettingsApply})) return false;
    switch (id) {
        case kGroupConnectivity:
            if (!ApplyConnectivity(*this, quiet)) return false;
            break;
        case kGroupAxes:
            if (!ApplyAxes(*this, quiet)) return false;
            break;
        case kGroupInputs:
            ApplyInputs(*this);
            break;
        case kGroupAxisA:
            ApplyAxisA(*this);
            break;
        default:
            ApplyThc(*this);
            break;
    }
    if (send && session.connected.load() && !session.client.SendSetConfig(controllerConfig)) {
        if (!quiet)
            ShowMessageKey(this, wxT("message.encoder_config_send_failed"),
                           wxT("caption.communication_error"), kErrorBox);
        return false;
    }
    return true;
}

void MyFrame::OnBtnApplyGroup(wxCommandEvent& event) {
    ApplySettingsGroup(event.GetId(), true, false);
}
