// Axis zeroing, the question before resuming after a rezero in the pause, and the three output
// toggles (UI thread, in button and Enter handlers).
//
// An axis position goes to the board at once only while no job runs and no pause is confirmed or
// pending. In a confirmed pause a typed value takes the guarded rezero: torch off, the board's
// queue flushed (so the pause counts as drained and the resume feeds the job again from its
// boundary), the new counter sent and read back from the cached status for up to 25 polls of
// 20 ms while the poll thread keeps receiving; only a confirmed value shifts the pause anchor, by
// what the board reads, not by what was asked. The status is copied under the client's status
// lock and the tool position under positionMutex; no lock is held across a wait or a send.
#include <cmath>

#include "core/DisplayUnits.h"
#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "core/window/UiTextControls.h"
#include "job/AxisTriples.h"
#include "job/MyFrame.h"
#include "job/logic/JobControl.h"
#include "job/logic/ManualOperation.h"
#include "ui/Banner.h"

namespace {

constexpr int kZeroingFlushSettleMs = 40;
constexpr int kConfirmPolls = 25;
constexpr int kConfirmPollMs = 20;
constexpr double kMmPerInch = 25.4;

const char* AxisLetter(std::int32_t axis) {
    switch (axis) {
        case 1:
            return "X";
        case 2:
            return "Y";
        case 3:
            return "Z";
        default:
            return "A";
    }
}

std::int32_t AxisCounter(const StatusReply& status, std::int32_t axis) {
    switch (axis) {
        case 1:
            return status.stepsX;
        case 2:
            return status.stepsY;
        default:
            return status.stepsZ;
    }
}

double DisplayLength(double mm) {
    return DisplayInches ? mm / kMmPerInch : mm;
}

}  // namespace

void MyFrame::OnBtnZeroAxis(wxCommandEvent& event) {
    const int axis = event.GetId();
    if (axis < 1 || axis > 4) return;
    if (axis == 4 && controllerConfig.aSlaveOf != 0) return;
    SetAxisPositionUi(axis, false, 0.0f);
}

void MyFrame::OnDroEntered(int axis, const wxString& text) {
    // Nothing the board cannot hold as a finite 32-bit float gets through ("nan", "inf", 1e39).
    const std::optional<float> value = TypedAxisPosition(text, DisplayInches, axis == 4);
    if (!value) {
        WarnAndLog(Tr(wxT("log.invalid_value")));
        return;
    }
    if (!session.connected.load()) {
        ShowMessageKey(this, wxT("message.no_connection_generic"), wxT("caption.axis_position"),
                       wxOK | wxICON_WARNING);
        return;
    }
    if (axis < 1 || axis > 4) return;
    if (axis == 4 && controllerConfig.aSlaveOf != 0) return;
    SetAxisPositionUi(axis, true, *value);
}

void MyFrame::SetAxisPositionUi(std::int32_t axis, bool allowInPause, float value) {
    const std::optional<JobSnapshot> s = Admit({Command::AxisSet, 0, axis, allowInPause});
    if (!s) return;
    switch (SelectAxisSetPath(AxisSetFrom(*s, axis, allowInPause))) {
        case AxisSetPath::Direct:
            ForgetStepJogTarget();
            if (!session.client.SendSetAxisPosition(static_cast<std::uint8_t>(axis), value)) {
                WarnAndLog(TrFormat(wxT("log.set_axis_position_error"), axis, static_cast<double>(value)));
                return;
            }
            NoteAxisSet(axis, value);
            return;
        case AxisSetPath::Rezero:
            RezeroInPause(axis, value);
            return;
        case AxisSetPath::Refused:
            ShowMessageKey(this, wxT("message.no_rezero_pausing"), wxT("caption.axis_position"),
                           wxOK | wxICON_WARNING);
            return;
    }
}

void MyFrame::RezeroInPause(std::int32_t axis, double value) {
    if (axis < 1 || axis > 3) return;
    const MachinePosition p = GetMachinePosition();
    const double old = axis == 1 ? p.x : axis == 2 ? p.y : p.z;

    session.client.SendSetOut1(false);
    torchOn.exchange(false);
    lastM5Ms = MonotonicMs();
    session.SendStopCommand(PacketType::FlushQueue);
    manualWait(kZeroingFlushSettleMs);
    // The flush dropped the held rest of the job: the resume feeds it again from its boundary.
    session.pausedByDrain.exchange(true);
    ForgetStepJogTarget();

    if (!session.client.SendSetAxisPosition(static_cast<std::uint8_t>(axis), value)) {
        WarnAndLog(TrFormat(wxT("log.set_axis_position_error"), axis, value));
        return;
    }
    double read = old;
    bool confirmed = false;
    for (int poll = 0; poll < kConfirmPolls && !confirmed; ++poll) {
        manualWait(kConfirmPollMs);
        const StatusReply status = session.client.CachedStatus();
        const double stepsPerMm = axisStepsPerMm[axis - 1].load();
        if (stepsPerMm > 0) read = AxisCounter(status, axis) / stepsPerMm;
        confirmed = AxisPositionConfirmed(read, value);
    }
    const char* letter = AxisLetter(axis);
    if (!confirmed) {
        DiagLog.WriteFormat("REZERO",
                            "%s: la placa NO confirma el contador nuevo (pedido %.3f, lee %.3f); el ancla NO "
                            "se toca",
                            letter, value, read);
        ShowMessageKey(this, wxT("message.rezero_not_confirmed"), wxT("caption.axis_position"),
                       wxOK | wxICON_WARNING);
        return;
    }
    // The polls took a while: the anchor belongs to the paused job that stood when the set began.
    const JobSnapshot now = TakeJobSnapshot();
    if (AskGate({Command::AxisSet, 0, axis, true}, now).answer != GateAnswer::Go ||
        SelectAxisSetPath(AxisSetFrom(now, axis, true)) != AxisSetPath::Rezero) {
        DiagLog.WriteFormat("REZERO", "%s: el trabajo cambio durante la confirmacion; el ancla NO se toca",
                            letter);
        return;
    }
    const double shift = read - old;
    const double oldAnchor = session.resumePos[axis - 1];
    session.resumePos[axis - 1] = oldAnchor + shift;
    session.movedInPause.exchange(true);
    DiagLog.WriteFormat("REZERO", "%s en pausa: %.3f -> %.3f (%+.3f mm); ancla %.3f -> %.3f", letter, old,
                        read, shift, oldAnchor, session.resumePos[axis - 1]);
    if (bannerText) {
        const wxString text = TrFormat(wxT("banner.dro_rezeroed"), wxString::FromAscii(letter),
                                       DisplayLength(shift), UnitName());
        if (text != bannerText->GetLabel()) {
            bannerText->SetLabel(text);
            bannerText->Refresh();
        }
    }
}

bool MyFrame::ConfirmMovedInPause() {
    if (!session.movedInPause.load()) return true;
    const MachinePosition p = GetMachinePosition();
    const std::array<double, 3> anchor = session.resumePos;
    const wxString unit = UnitName();
    const double dx = p.x - anchor[0];
    const double dy = p.y - anchor[1];
    const wxString text = DisplacedInXY(dx, dy)
                              ? TrFormat(wxT("message.rezero_confirm_move"), DisplayLength(settings.safeZMm),
                                         unit, DisplayLength(anchor[0]), DisplayLength(anchor[1]), unit,
                                         DisplayLength(std::sqrt(dx * dx + dy * dy)), unit)
                              : TrFormat(wxT("message.rezero_confirm_here"), DisplayLength(anchor[0]),
                                         DisplayLength(anchor[1]), unit);
    if (ShowMessageText(this, text, Tr(wxT("caption.rezero_confirm")), wxYES_NO | wxICON_WARNING) != wxYES)
        return false;
    session.movedInPause.exchange(false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Outputs: the commanded state changes only when its packet went out.

namespace {

enum class Output { Torch, Thc, Aux };

void ToggleOutput(MyFrame& frame, Output output) {
    const bool nextTorch = !frame.torchOn.load();
    const Command command = output != Output::Torch ? Command::OtherOutput
                            : nextTorch             ? Command::TorchOn
                                                    : Command::TorchOff;
    if (!frame.Admit({command})) return;
    ControllerClient& client = frame.session.client;
    switch (output) {
        case Output::Torch: {
            if (client.SendSetOut1(nextTorch)) frame.torchOn.exchange(nextTorch);
            break;
        }
        case Output::Thc: {
            const bool next = !frame.thcOutputOn;
            if (client.SendSetOut2(next)) frame.thcOutputOn = next;
            break;
        }
        case Output::Aux: {
            const bool next = !frame.out3On.load();
            if (client.SendSetOut3(next)) frame.out3On.exchange(next);
            break;
        }
    }
}

}  // namespace

void MyFrame::OnBtnTorch(wxCommandEvent&) {
    ToggleOutput(*this, Output::Torch);
}

void MyFrame::OnBtnThc(wxCommandEvent&) {
    ToggleOutput(*this, Output::Thc);
}

void MyFrame::OnBtnOut3(wxCommandEvent&) {
    ToggleOutput(*this, Output::Aux);
}

void MyFrame::SwitchAllOutputsOff() {
    session.client.SendSetOut1(false);
    session.client.SendSetOut2(false);
    session.client.SendSetOut3(false);
    torchOn = false;
    thcOutputOn = false;
    out3On = false;
}
