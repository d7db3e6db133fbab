// The main window as the macro API's host, called from the macro's thread (the feed thread for an
// M-code macro, the macro thread otherwise), never from the UI thread. The overrides read atomics,
// the client's cached status (under its status lock) and the tool position (under positionMutex,
// one copy at a time), and send through the client, whose locks serialise the sends. The operator
// notice is the one part that needs the UI thread: it is shown and closed by deferred calls,
// while the macro's thread polls the answer (MacroPromptAnswer, by notice id).
//
// A macro acts on the machine only while MacroMayAct holds: connected, no e-stop or limit in the
// latest status, no reset owed or under way, no stop in force, and no job running unless the
// caller is that job's M-code macro.
#include <cmath>

#include "core/DisplayUnits.h"
#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "core/window/DialogSeams.h"
#include "job/AxisTriples.h"
#include "job/MyFrame.h"

namespace {

double ProbeAxisMm(std::int32_t steps, float stepsPerMm) {
    return stepsPerMm > 0 ? steps / static_cast<double>(stepsPerMm) : 0.0;
}

}  // namespace

void MyFrame::GetPos(double& x, double& y, double& z) {
    const MachinePosition p = GetMachinePosition();
    x = p.x;
    y = p.y;
    z = p.z;
}

bool MyFrame::IsConnected() {
    return session.connected.load();
}

bool MyFrame::IsRunning() {
    return session.isRunning.load();
}

bool MyFrame::IsPaused() {
    return session.isPaused.load();
}

bool MyFrame::IsTorchOn() {
    return torchOn.load();
}

bool MyFrame::Probe() {
    return probeInput.load();
}

MacroReadyInputs MyFrame::MacroReadyNow() {
    // The alarms of the latest status the poll accepted, not of the last tick: an e-stop counts
    // from the moment its status arrives.
    const StatusReply status = session.client.CachedStatus();
    MacroReadyInputs in;
    in.connected = session.connected.load();
    in.isRunning = session.isRunning.load();
    in.macroRunning = session.macroRunning.load();
    in.eStop = status.EStopActive();
    in.eStopLatched = status.EStopLatched();
    in.limitX = status.LimitXActive();
    in.limitY = status.LimitYActive();
    in.limitZ = status.LimitZActive();
    in.needsReset = needsReset.load();
    in.resetPend = session.resetPend.load();
    in.stop = session.stop.load();
    return in;
}

bool MyFrame::IsReady() {
    return MacroMayAct(MacroReadyNow());
}

void MyFrame::SetTorch(bool on) {
    session.client.SendSetOut1(on);
    // The arc monitor measures its torch-off grace from here, on the monotonic clock.
    if (!on) lastM5Ms = MonotonicMs();
    ArcLog.Write("ARC", on ? "SetTorch(true) -> torch ON (macro)" : "SetTorch(false) -> torch OFF (macro)");
    torchOn = on;
}

std::uint32_t MyFrame::SendMove(double startX, double startY, double startZ, double endX, double endY,
                                double endZ, double feedMmS) {
    if (!session.connected.load()) return 0;
    std::uint32_t id = 0;
    // A feed move at rest at both ends, outside the planner and the buffer; it counts against the
    // board's free slots as the feeder's records do.
    if (!session.SendSingleSegment(0, &id, startX, startY, startZ, endX, endY, endZ, 0, 0, feedMmS)) return 0;
    ForgetStepJogTarget();
    return id;
}

std::uint32_t MyFrame::CompletedSeq() {
    return positionExecSeg.load();
}

bool MyFrame::StartProbe(int axis, int direction, double feedMmS, double maxTravelMm) {
    ControllerClient& client = session.client;
    if (!session.connected.load() || !client.IsOpen()) return false;
    ProbeMoveCommand probe;
    probe.axis = static_cast<std::uint8_t>(axis);
    probe.direction = static_cast<std::int8_t>(direction);
    probe.feed = static_cast<float>(feedMmS);
    probe.maxTravel = static_cast<float>(maxTravelMm);
    // What does not fit a finite float never reaches the board.
    if (!std::isfinite(probe.feed) || !std::isfinite(probe.maxTravel)) return false;
    const std::uint32_t sequence = client.TakeSequenceIds(1);
    // Armed before the send, with its id: only the reply echoing this request is kept, and a
    // reply to an earlier probe is gone.
    client.ArmProbe(sequence);
    const auto packet = EncodeProbeMove(sequence, probe);
    const int sent = client.SendPacket(packet.data(), packet.size());
    LogTx("ProbeMove", static_cast<int>(packet.size()), sent);
    return sent == static_cast<int>(packet.size());
}

int MyFrame::GetProbeResult(double& x, double& y, double& z) {
    ProbeReply reply;
    if (!session.client.TakeProbeReply(reply)) return -1;
    if (reply.header.sequenceId != session.client.ProbeSeq()) return -1;
    x = ProbeAxisMm(reply.stepsX, axisStepsPerMm[0].load());
    y = ProbeAxisMm(reply.stepsY, axisStepsPerMm[1].load());
    z = ProbeAxisMm(reply.stepsZ, axisStepsPerMm[2].load());
    return reply.result;
}

void MyFrame::SetAxisPosition(int axis, double valueMm) {
    if (!session.connected.load()) return;
    session.client.SendSetAxisPosition(static_cast<std::uint8_t>(axis), valueMm);
    ForgetStepJogTarget();
    // GetPos returns the new value before the board's next status, and a status already on its
    // way does not undo it.
    NoteAxisSet(axis, valueMm);
}

double MyFrame::GetCutParam(int index) {
    return CutParamValue(settings, index);
}

std::string MyFrame::LengthText(double lengthMm, int decimals) {
    return (FormatLength(decimals, lengthMm) + wxT(" ") + UnitName()).utf8_string();
}

void MyFrame::StopMacroMotion() {
    if (!MacroWaitStopDue(session.connected.load(), session.isPaused.load(), session.pausePend.load()))
        return;
    // Only the stop: a job's M-code macro holds the feed thread, so no batch can follow it, and
    // the feed state is left as it is.
    session.client.SendSimpleCommand(PacketType::StopMotion);
    DiagLog.Write("MACRO", "espera de la macro abandonada -> StopMotion");
}

// ---------------------------------------------------------------------------------------------
// The operator notice

void MyFrame::MacroPromptStart(const std::string& text) {
    const std::uint64_t id = macroPrompt.Begin();
    CallAfter([this, id, message = wxString::FromUTF8(text)] { ShowMacroPrompt(id, message); });
}

int MyFrame::MacroPromptResult() {
    return macroPrompt.Result();
}

void MyFrame::MacroPromptCancel() {
    const std::uint64_t id = macroPrompt.Current();
    CallAfter([this, id] { CloseMacroPrompt(id); });
}

void MyFrame::ShowMacroPrompt(std::uint64_t id, const wxString& text) {
    // A notice whose macro is gone already (its cancel ran first) or a window that closes shows
    // nothing.
    if (session.closing.load() || id != macroPrompt.Current()) {
        macroPrompt.Answer(id, 0);
        return;
    }
    NoticeRequest request;
    request.message = text;
    request.caption = Tr(wxT("caption.macro_notice"));
    request.okLabel = Tr(wxT("button.macro_continue"));
    request.cancelLabel = Tr(wxT("button.macro_cancel"));
    NoticeCloser closer;
    macroPromptDialog = &closer;
    macroPromptShownId = id;
    const int answer = ShowClosableNotice(this, request, closer);
    macroPromptDialog = nullptr;
    macroPromptShownId = 0;
    macroPrompt.Answer(id, answer == wxID_OK ? 1 : 0);
}

void MyFrame::CloseMacroPrompt(std::uint64_t id) {
    if (macroPromptDialog && macroPromptShownId == id) macroPromptDialog->Close();
}
