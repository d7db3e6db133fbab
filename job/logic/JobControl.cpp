/*
 * Turns flags and segment lists into decisions and texts for the job's buttons, torch handling and
 * banner, and holds no state between calls. Within a selector the order of the tests is the
 * priority: the first match wins. A resume draws on several of these functions: CutLitAtPause,
 * TorchMayBeLit and ProgramCutsLitAt answer the torch questions in ResumeInputs, SelectResume
 * picks the mode, and ResumeFeedIndex gives the record a flush feeds from. TorchSeenOff in turn
 * feeds StepHeldMove, which releases a move waiting for the torch.
 */
#include "job/logic/JobControl.h"

#include <algorithm>
#include <cmath>

#include "core/DisplayUnits.h"
#include "core/UiTexts.h"
#include "job/logic/Recut.h"

RunButtonAction SelectRunButtonAction(const RunButtonInputs& in) {
    if (!in.connected) return RunButtonAction::NoConnection;
    // Alarms are tested before the job flags, so with a limit input on during a running job the
    // button resets instead of cancelling.
    if (in.eStopInput || in.eStopLatched || in.limitX || in.limitY || in.limitZ)
        return RunButtonAction::ResetWithAlarm;
    if (in.needsReset) return RunButtonAction::SoftReset;
    if (in.isRunning || in.isPaused || in.reverseRunning) return RunButtonAction::Cancel;
    return RunButtonAction::Run;
}

bool HasThreadingBlock(const std::vector<GcodeBlock>& blocks) {
    return std::any_of(blocks.begin(), blocks.end(), [](const GcodeBlock& b) {
        return b.command.present && (b.command.value == 32 || b.command.value == 33 || b.command.value == 76);
    });
}

std::vector<wxString> PreRunChecklist(const ChecklistInputs& in) {
    std::vector<wxString> lines;
    const double unit = in.inches ? 25.4 : 1.0;
    // The tolerance is tested in mm before the conversion, so the display unit changes only the
    // number shown: 12.7 mm is off zero either way and reaches FormatStep as 0.5 in inches.
    const auto axis = [&](const wxString& name, double mm) {
        if (std::fabs(mm) > kChecklistZeroToleranceMm)
            lines.push_back(TrFormat(wxT("warn.axis_not_zero"), name, FormatStep(mm / unit)));
    };
    axis(wxT("X"), in.x);
    axis(wxT("Y"), in.y);
    if (!in.thcOutputOn) lines.push_back(Tr(wxT("warn.thc_off")));
    if (!in.arcMonitorEnabled) lines.push_back(Tr(wxT("warn.arcmon_off")));
    if (!in.m3TouchOff) lines.push_back(Tr(wxT("warn.probe_off")));
    if (in.vdAlert) lines.push_back(Tr(wxT("warn.thc_no_vd")));
    return lines;
}

wxString PreRunChecklistText(const std::vector<wxString>& lines) {
    wxString text = Tr(wxT("warn.prerun_header")) + wxT("\n");
    for (const wxString& line : lines) text += wxT("\n  - ") + line;
    return text + wxT("\n\n") + Tr(wxT("warn.prerun_footer"));
}

PauseBranch SelectPauseBranch(const PauseInputs& in) {
    if (in.pausePend || in.resumePend || in.stopPend) return PauseBranch::AntiSpam;
    // Must precede the Forward test, since isRunning is set in both cases and Forward would pause
    // without aborting the macro.
    if (in.isRunning && !in.isPaused && in.macroRunning) return PauseBranch::Macro;
    // Tested before isPaused, so a reverse is stopped even while the job still counts as paused.
    if (in.reverseRunning) return PauseBranch::Reverse;
    if (in.isPaused) return PauseBranch::Resume;
    if (in.isRunning) return PauseBranch::Forward;
    return PauseBranch::None;
}

ResumeDecision SelectResume(const ResumeInputs& in) {
    const bool pierceDue = in.litAtPause && !in.torchLit && in.feedCutsLit;
    // The torch goes on only with the head at the pause point in X, Y and Z; without a pierce a
    // height moved in the pause is kept.
    const bool away = in.displaced || (pierceDue && in.zMoved);
    // Used when the board's held queue cannot simply go on. After a reverse the two fallbacks
    // without a boundary are barred, so that case ends in Flush or Abort.
    const auto resend = [&in, away] {
        if (in.boundaryFound) return ResumeDecision{ResumeMode::Flush, away, false};
        // A job paused before its first record went out has no boundary yet: the board holds
        // nothing of it, and feeding from the buffer's start is the whole job.
        if (in.nothingFed && !in.fromReverse) return ResumeDecision{ResumeMode::Plain, away, false};
        // Records went out but none was executed: whatever the board still holds goes, and the
        // whole buffer is fed again.
        if (in.boundaryBeforeBuffer && !in.fromReverse) return ResumeDecision{ResumeMode::Flush, away, true};
        // The return flag is cleared too, so an aborted resume asks for no move.
        return ResumeDecision{ResumeMode::Abort, false, false};
    };
    ResumeDecision d;
    // A reverse always needs the resend. Otherwise an undrained queue with the head in place just
    // goes on, and a macro event keeps the queue even when the head must return first. What
    // remains is a drained queue or a moved head: displaced with the boundary found and no pierce
    // due gives Flush with returnToAnchor set.
    if (in.fromReverse)
        d = resend();
    else if (!away && !in.drained)
        d = {ResumeMode::Plain, false};
    else if (in.macroEvent)
        d = {ResumeMode::Plain, away};
    else
        d = resend();
    // Set last because the branches above leave it false; an aborted resume must not light the
    // torch.
    d.pierce = d.mode != ResumeMode::Abort && pierceDue;
    return d;
}

namespace {

// A move keeps its own number in the same field (0 is a rapid in ProgramCutsLitAt), so without
// isMcode a move numbered 2 would pass for M2.
bool PutsTorchOut(const MotionSegment& s) {
    return s.isMcode && (s.code == 2 || s.code == 5 || s.code == 30);
}

bool LightsTorch(const MotionSegment& s) {
    return s.isMcode && (s.code == 3 || s.code == 4);
}

}  // namespace

std::uint32_t CutEndIndex(const std::vector<MotionSegment>& segments, std::uint32_t from) {
    for (std::size_t k = from; k < segments.size(); ++k)
        if (PutsTorchOut(segments[k])) return static_cast<std::uint32_t>(k);
    return static_cast<std::uint32_t>(segments.size());
}

// Looks back for the last torch event, then ahead for the first move. With M3, G1, G1, M5 as
// records 0 to 3, from = 2 finds the M3 behind and a G1 ahead and gives true; from = 3 meets the
// M5 first and from = 0 has no M3 behind it, so both give false.
bool ProgramCutsLitAt(const std::vector<MotionSegment>& segments, std::uint32_t from) {
    const auto torchEvent = [](const MotionSegment& s) { return PutsTorchOut(s) || LightsTorch(s); };
    // Clamped so that an index past the buffer scans back from its last record instead of reading
    // beyond it.
    const std::size_t end = std::min<std::size_t>(from, segments.size());
    bool lit = false;
    // k stands one past the record examined, because an unsigned index counting down to 0 would
    // wrap.
    for (std::size_t k = end; k > 0; --k) {
        if (torchEvent(segments[k - 1])) {
            lit = LightsTorch(segments[k - 1]);
            break;
        }
    }
    if (!lit) return false;
    for (std::size_t k = end; k < segments.size(); ++k) {
        const MotionSegment& s = segments[k];
        if (torchEvent(s)) return false;
        // Dwells and other M-codes are passed over; the first real move decides.
        if (!s.isMcode && !s.isDwell) return s.code != 0;
    }
    return false;
}

bool CutLitAtPause(bool torchMayBeLit, bool endsReverse, bool litBefore) {
    return torchMayBeLit || (endsReverse && litBefore);
}

double PierceDwellMs(double torchTimeS) {
    return std::isfinite(torchTimeS) && torchTimeS > 0 ? torchTimeS : 0;
}

std::uint32_t ResumeFeedIndex(const std::vector<MotionSegment>& segments, std::uint32_t boundaryIndex,
                              bool fromReverse, const std::array<double, 3>& at) {
    // With boundary 7 the feed starts at 8. If the boundary is the last record, the result equals
    // the buffer's size and nothing is left to feed.
    if (!fromReverse) return boundaryIndex + 1;
    return ReversePauseIndex(segments, boundaryIndex, at, GoesOn::Forward);
}

bool DisplacedInXY(double dx, double dy) {
    // Compares squares, 0.05 * 0.05 = 0.0025, and so needs no root. The distance counts, not each
    // axis: 0.04 in both gives 0.0032 and is displaced.
    return dx * dx + dy * dy > 0.0025;
}

bool ZOnlyJog(bool displaced, double dz) {
    return !displaced && std::fabs(dz) > 0.05;
}

// PauseThenAsk is the fallthrough and is also returned when isRunning is false; the selector does
// not check that a job exists.
CancelAction SelectCancelAction(const CancelInputs& in) {
    if (in.stopPend || in.pausePend || in.cancelConfirmPend) return CancelAction::AntiSpam;
    if (in.mdiActive && in.isRunning && !in.isPaused) return CancelAction::StopMdiMove;
    if (in.isPaused) return CancelAction::AskNow;
    return CancelAction::PauseThenAsk;
}

bool TorchMayBeLit(const TorchView& t) {
    if (!t.haveStatus) return true;
    // An awaited state outranks the last status, so an OFF on its way gives false while the status
    // still shows the output on. False here is therefore no proof that the torch is out;
    // TorchSeenOff gives that.
    return t.awaited ? *t.awaited : t.statusOn;
}

bool TorchSeenOff(const TorchView& t) {
    return t.haveStatus && !t.unconfirmed && !t.statusOn;
}

HeldMoveStep StepHeldMove(const HeldMoveInputs& in) {
    // Tested first so that a move whose job is gone is dropped even while it is held.
    if (!in.jobStands) return HeldMoveStep::Drop;
    if (in.held || !in.torchSeenOff) return HeldMoveStep::Wait;
    return HeldMoveStep::Go;
}

wxString EventBannerKey(JobEvent event) {
    switch (event) {
        case JobEvent::ArcLost:
            return wxT("banner.arc_lost");
        case JobEvent::ArcNoFire:
            return wxT("banner.arc_nofire");
        case JobEvent::ArcNoTransfer:
            return wxT("banner.arc_notransfer");
        case JobEvent::Collision:
            return wxT("banner.collision");
        case JobEvent::MacroFailed:
            return wxT("banner.macro_failed");
        case JobEvent::LinkLost:
            return wxT("banner.link_lost");
        case JobEvent::SensorLost:
            return wxT("banner.thc_no_vd");
        case JobEvent::RecordsLost:
            return wxT("banner.records_lost");
        case JobEvent::CommandFailed:
            return wxT("banner.command_failed");
        case JobEvent::RecordsSkipped:
            return wxT("banner.records_skipped");
        // Listed instead of using a default, so a compiler that warns about unhandled enumerators
        // can point out a new event.
        case JobEvent::None:
        case JobEvent::MacroAbortedByPause:
            break;
    }
    return wxString();
}
