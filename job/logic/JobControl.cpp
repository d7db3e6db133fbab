#include "job/logic/JobControl.h"

#include <algorithm>
#include <cmath>

#include "core/DisplayUnits.h"
#include "core/UiTexts.h"

RunButtonAction SelectRunButtonAction(const RunButtonInputs& in) {
    if (!in.connected) return RunButtonAction::NoConnection;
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
    if (in.isRunning && !in.isPaused && in.macroRunning) return PauseBranch::Macro;
    if (in.reverseRunning) return PauseBranch::Reverse;
    if (in.isPaused) return PauseBranch::Resume;
    if (in.isRunning) return PauseBranch::Forward;
    return PauseBranch::None;
}

ResumeDecision SelectResume(const ResumeInputs& in) {
    const auto resend = [&in] {
        if (in.boundaryFound) return ResumeDecision{ResumeMode::Flush, in.displaced, false};
        // A job paused before its first record went out has no boundary yet: the board holds
        // nothing of it, and feeding from the buffer's start is the whole job.
        if (in.nothingFed && !in.fromReverse) return ResumeDecision{ResumeMode::Plain, in.displaced, false};
        // Records went out but none was executed: whatever the board still holds goes, and the
        // whole buffer is fed again.
        if (in.boundaryBeforeBuffer && !in.fromReverse)
            return ResumeDecision{ResumeMode::Flush, in.displaced, true};
        return ResumeDecision{ResumeMode::Abort, false, false};
    };
    ResumeDecision d;
    if (in.fromReverse)
        d = resend();
    else if (!in.displaced && !in.drained)
        d = {ResumeMode::Plain, false};
    else if (in.macroEvent)
        d = {ResumeMode::Plain, in.displaced};
    else
        d = resend();
    // Fed again from a board that holds nothing of the job, the program's own M3 may come first.
    const bool feedLights = in.feedLightsTorch && (d.mode == ResumeMode::Flush || in.nothingFed);
    d.pierce = d.mode != ResumeMode::Abort && in.litAtPause && !in.torchLit && !feedLights;
    return d;
}

bool FeedLightsTorchFirst(const std::vector<MotionSegment>& segments, std::uint32_t from) {
    for (std::size_t k = from; k < segments.size(); ++k) {
        const MotionSegment& s = segments[k];
        if (s.isMcode && (s.code == 3 || s.code == 4)) return true;
        if (!s.isMcode && !s.isDwell) return false;
    }
    return false;
}

bool CutLitAtPause(bool torchMayBeLit, bool endsReverse, bool litBefore) {
    return torchMayBeLit || (endsReverse && litBefore);
}

double PierceDwellMs(double torchTimeS) {
    return std::isfinite(torchTimeS) && torchTimeS > 0 ? torchTimeS : 0;
}

std::uint32_t ResumeFeedIndex(std::uint32_t boundaryIndex, bool fromReverse) {
    return fromReverse ? boundaryIndex : boundaryIndex + 1;
}

bool DisplacedInXY(double dx, double dy) {
    return dx * dx + dy * dy > 0.0025;
}

bool ZOnlyJog(bool displaced, double dz) {
    return !displaced && std::fabs(dz) > 0.05;
}

CancelAction SelectCancelAction(const CancelInputs& in) {
    if (in.stopPend || in.pausePend || in.cancelConfirmPend) return CancelAction::AntiSpam;
    if (in.mdiActive && in.isRunning && !in.isPaused) return CancelAction::StopMdiMove;
    if (in.isPaused) return CancelAction::AskNow;
    return CancelAction::PauseThenAsk;
}

bool TorchMayBeLit(const TorchView& t) {
    if (!t.haveStatus) return true;
    return t.awaited ? *t.awaited : t.statusOn;
}

bool TorchSeenOff(const TorchView& t) {
    return t.haveStatus && !t.unconfirmed && !t.statusOn;
}

HeldMoveStep StepHeldMove(const HeldMoveInputs& in) {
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
        case JobEvent::None:
        case JobEvent::MacroAbortedByPause:
            break;
    }
    return wxString();
}
