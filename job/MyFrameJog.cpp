// Jog, step jog, the jog override and go to zero (UI thread, in the jog buttons' mouse handlers,
// the speed buttons, the step choice and the go-to-zero button).
//
// A continuous jog runs on the board from its Jog packet to a StopJog. The press remembers the
// button that started it (`heldJogButton`), so the release stops it whatever the step mode is by
// then. The button takes no capture of its own: the pointer grab the press begins routes the
// release, and any left-button release the console receives elsewhere stops the jog too (the
// application-wide filter); a dialog or the window left stops it through the deactivation, the
// disconnect before the link goes. A release the console never receives costs one status period
// at most: the status tick's dead-man check asks the pointer state whether the button is still
// down, for a jog whose press that state showed (a touch it does not see is left to the release).
// An idle step jog is one segment through SendPlannedSegment; steps pressed faster than the board
// moves chain from `stepJogTarget` until the status tick sees the board idle, and every other
// motion or position command ends that chain. A paused step jog is a Jog packet with a step count
// sent raw. The tool position is copied under positionMutex; no other lock is taken here.
#include <wx/bmpbuttn.h>
#include <wx/textctrl.h>

#include <chrono>
#include <thread>

#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "core/window/UiTextControls.h"
#include "job/AxisTriples.h"
#include "job/CncRemote.h"
#include "job/MyFrame.h"
#include "job/logic/ManualOperation.h"
#include "link/WireFormat.h"
#include "motion/SegmentBuilder.h"
#include "ui/Banner.h"
#include "ui/FlatSlider.h"
#include "ui/RoundedChoice.h"

namespace {

constexpr int kJogFlushSettleMs = 40;

int EventWindowId(wxEvent& event) {
    auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    return window ? window->GetId() : event.GetId();
}

}  // namespace

int MyFrame::JogStepIndex() const {
    return jogStepChoice ? jogStepChoice->GetSelection() : 0;
}

double MyFrame::JogSpeedForAxis(std::uint8_t axis) {
    return JogSpeedMmMin(JogAxisMaxSpeed(axis, axisMaxSpeedMmMin[0].load(), axisMaxSpeedMmMin[1].load(),
                                         axisMaxSpeedMmMin[2].load()),
                         jogOverridePct);
}

void MyFrame::OnJogButtonDown(wxMouseEvent& event) {
    // Not skipped: the button's own press handling stays out of the jog.
    const int id = EventWindowId(event);
    // A refusal shows at once; what a go asks first (the torch off in a lit pause) is done only for
    // a press that moves.
    const GateVerdict gate = AskGate({Command::ButtonJog}, TakeJobSnapshot());
    if (gate.answer == GateAnswer::Refuse) {
        ShowRefusal(gate.refusal);
        return;
    }
    const std::optional<JogTarget> target = JogButtonTarget(id);
    if (!target) return;
    if (StepJogCount(JogStepIndex()) > 0) {
        if (target->axis == kAxisA) return;
        const JogTarget t = *target;
        if (TakeMoveGo(gate.answer, [this, t] { StepJogAgain(t); }) == MoveGo::Go)
            SendJogSteps(t.axis, t.direction);
        return;
    }
    manualMoveSinceRun = true;
    if (target->axis == kAxisA && controllerConfig.aSlaveOf != 0) return;
    // Remembered before the send, and while the jog waits for the torch: a packet that went out
    // only in part may still move the axis, and a release before the jog went ends it.
    heldJogButton = id;
    heldJogSeenByPointer = leftButtonDown && leftButtonDown();
    const JogTarget t = *target;
    switch (TakeMoveGo(gate.answer, [this, id, t] { ButtonJogAgain(id, t); })) {
        case MoveGo::Go:
            StartButtonJog(id, t);
            return;
        case MoveGo::Held:
            return;
        case MoveGo::Refused:
            heldJogButton = 0;
            heldJogSeenByPointer = false;
            return;
    }
}

void MyFrame::StartButtonJog(int id, const JogTarget& target) {
    const double speed = target.axis == kAxisA
                             ? JogSpeedMmMin(controllerConfig.aMaxSpeedDegMin, jogOverridePct)
                             : JogSpeedForAxis(target.axis);
    ForgetStepJogTarget();
    if (!session.client.SendJog(target.axis, target.direction, speed))
        WarnAndLog(TrFormat(wxT("log.jog_start_error"), id, speed));
}

void MyFrame::ButtonJogAgain(int id, const JogTarget& target) {
    // Let go while it waited: nothing moves (its release sent the StopJog already).
    if (heldJogButton != id) return;
    if (AdmitMove({Command::ButtonJog}, TakeJobSnapshot(),
                  [this, id, target] { ButtonJogAgain(id, target); }) == MoveGo::Go)
        StartButtonJog(id, target);
}

void MyFrame::StepJogAgain(const JogTarget& target) {
    // A step goes as pressed, the button let go or not.
    if (AdmitMove({Command::ButtonJog}, TakeJobSnapshot(), [this, target] { StepJogAgain(target); }) ==
        MoveGo::Go)
        SendJogSteps(target.axis, target.direction);
}

void MyFrame::OnJogButtonUp(wxMouseEvent& event) {
    event.Skip();  // the button's own release handling runs too
    const bool held = heldJogButton != 0;
    heldJogButton = 0;
    heldJogSeenByPointer = false;
    // Nothing runs on a board that is not connected, and there is nothing to report.
    if (!session.connected.load()) return;
    if (!held && (StepJogCount(JogStepIndex()) > 0 || !JogButtonTarget(EventWindowId(event)))) return;
    if (!session.client.SendSimpleCommand(PacketType::StopJog)) WarnAndLog(Tr(wxT("log.jog_stop_error")));
}

void MyFrame::OnJogCaptureLost(wxMouseCaptureLostEvent&) {
    StopHeldJog();
}

void MyFrame::OnFrameActivate(wxActivateEvent& event) {
    event.Skip();
    if (event.GetActive()) return;
    StopHeldJog();
    // Releases still arrive in the background, but a key held when the window was left may have
    // been let go where the reader could not see it; a key the window itself holds is released.
    ClearRemoteHeldKeys();
    if (cncRemote) cncRemote->WindowFocusLost();
}

void MyFrame::OnConsoleLeftUp(wxWindow* target) {
    if (heldJogButton == 0) return;
    for (wxBitmapButton* button : jogButtons)
        if (button && button == target) return;
    StopHeldJog();
}

void MyFrame::CheckJogDeadMan() {
    if (heldJogButton == 0 || !heldJogSeenByPointer || !leftButtonDown || leftButtonDown()) return;
    StopHeldJog();
}

void MyFrame::StopHeldJog() {
    if (heldJogButton == 0) return;
    const int id = heldJogButton;
    heldJogButton = 0;
    heldJogSeenByPointer = false;
    // The button shows released, whatever look a lost release left on it.
    for (wxBitmapButton* button : jogButtons)
        if (button && button->GetId() == id) button->Refresh();
    if (!session.connected.load()) return;
    if (!session.client.SendSimpleCommand(PacketType::StopJog)) WarnAndLog(Tr(wxT("log.jog_stop_error")));
}

void MyFrame::SendJogSteps(std::uint8_t axis, std::int32_t direction) {
    const int steps = StepJogCount(JogStepIndex());
    if (steps == 0 || direction == 0) return;
    const int sign = direction < 0 ? -1 : 1;

    if (session.isPaused.load()) {
        JogCommand jog;
        jog.axis = axis;
        jog.direction = static_cast<std::int8_t>(sign);
        jog.stepCount = static_cast<std::uint16_t>(steps);
        jog.speed = JogSpeedForAxis(axis) / 60.0;
        const std::uint32_t seq = session.client.TakeSequenceIds(1);
        const auto packet = EncodeJog(seq, jog);
        int sent = -1;
        if (session.client.IsOpen()) sent = session.client.SendPacket(packet.data(), packet.size());
        // A short step may be over between two statuses: it counts as a move no status has shown
        // until one asked after it arrives.
        pausedStepSeq = seq;
        DiagLog.WriteFormat("CONN", "TX JogSteps eje=%u dir=%+d N=%u  %dB  sent=%d", unsigned{axis}, sign,
                            unsigned(steps), static_cast<int>(packet.size()), sent);
        manualMoveSinceRun = true;
        return;
    }

    if (axis < kAxisX || axis > kAxisZ) return;
    const double stepsPerMm = axisStepsPerMm[axis - 1].load();
    if (!(stepsPerMm > 0)) return;
    std::array<double, 3> start = stepJogTarget;
    if (!stepJogInFlight || !stepJogTargetValid) {
        // An axis was set a moment ago: the position the last status gave is the old one.
        if (AxisSetUnseenNow()) return;
        const MachinePosition p = GetMachinePosition();
        start = {p.x, p.y, p.z};
    }
    std::array<double, 3> end = start;
    end[axis - 1] += steps * sign / stepsPerMm;
    MotionSegment segment;
    segment.x0 = start[0];
    segment.y0 = start[1];
    segment.z0 = start[2];
    segment.x1 = end[0];
    segment.y1 = end[1];
    segment.z1 = end[2];
    segment.code = 1;
    segment.sourceIndex = -1;
    segment.kind = 1;
    segment.feed = JogSpeedForAxis(axis) / 60.0;
    if (!SendPlannedSegment(segment)) return;
    stepJogTarget = end;
    stepJogTargetValid = true;
    stepJogInFlight = true;
    stepJogSeq = session.client.Bookkeeping().lastMotionSeq;
    manualMoveSinceRun = true;
}

void MyFrame::ShowJogOverride() {
    if (jogPctEntry) jogPctEntry->ChangeValue(wxString::Format("%d%%", jogOverridePct));
    if (!jogOverrideSlider) return;
    const std::int32_t snapped = jogOverrideSlider->SnapValue(jogOverridePct);
    if (snapped == jogOverrideSlider->GetValue()) return;
    jogOverrideSlider->SetValue(snapped);
    jogOverrideSlider->Refresh();
}

void MyFrame::OnJogSpeedUp(wxCommandEvent&) {
    const std::int32_t next = JogOverrideUp(jogOverridePct);
    if (next == jogOverridePct) return;
    jogOverridePct = next;
    ShowJogOverride();
}

void MyFrame::OnJogSpeedDown(wxCommandEvent&) {
    const std::int32_t next = JogOverrideDown(jogOverridePct);
    if (next == jogOverridePct) return;
    jogOverridePct = next;
    ShowJogOverride();
}

void MyFrame::OnGoToZero(wxCommandEvent&) {
    GoToZero();
}

void MyFrame::GoToZero() {
    const auto again = [this] { GoToZero(); };
    const JobSnapshot s = TakeJobSnapshot();
    if (AdmitMove({Command::GoToZero}, s, again) != MoveGo::Go) return;
    if (s.paused) {
        DiagLog.Write("GOTOZERO", "en pausa: flush de la cola del firmware (el trabajo se conserva)");
        session.SendStopCommand(PacketType::FlushQueue);
        // The flush dropped the held rest of the job: the resume feeds it again from its boundary.
        session.pausedByDrain.exchange(true);
        manualWait(kJogFlushSettleMs);
        // The settle may have been long enough for the job to change.
        if (AdmitMove({Command::GoToZero}, TakeJobSnapshot(), again) != MoveGo::Go) return;
    }
    manualMoveSinceRun = true;
    const MachinePosition p = GetMachinePosition();
    std::vector<MotionSegment> pieces =
        BuildDirectMove(p.x, p.y, p.z, 0, 0, 0, settings.safeZMm, AxisMaxSpeedsNow());
    for (MotionSegment& piece : pieces) {
        if (!SendPlannedSegment(piece)) {
            ShowMessageKey(this,
                           piece.z1 != piece.z0 ? wxT("message.send_z_movement_error")
                                                : wxT("message.send_x_movement_error"),
                           wxT("caption.error"), wxOK | wxICON_ERROR);
            return;
        }
    }
    SetLabelFromKey(bannerText, wxT("banner.moving_to_zero"));
    if (previewPanel) previewPanel->Refresh();
}

void MyFrame::UpdateJogModeBanner() {
    static const wxChar* const keys[] = {wxT("banner.jog_cont"), wxT("banner.jog_step_x1"),
                                         wxT("banner.jog_step_x10"), wxT("banner.jog_step_x100")};
    int index = JogStepIndex();
    if (index < 0 || index > 3) index = 0;
    ShowBannerMessage(keys[index]);
}

bool MyFrame::AxisSetUnseenNow() {
    const std::lock_guard lock(positionMutex);
    return AxisSetUnseen(axisSetHold);
}

void MyFrame::NoteAxisSet(int axis, double valueMm) {
    // Taken after the send: a status that answers a request from here on shows the new counter.
    const std::uint32_t mark = session.client.TakeSequenceIds(0);
    const std::lock_guard lock(positionMutex);
    if (axis == 1) machineX = valueMm;
    if (axis == 2) machineY = valueMm;
    if (axis == 3) machineZ = valueMm;
    HoldAxisSet(axisSetHold, axis, valueMm, mark);
}
