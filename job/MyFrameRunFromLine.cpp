// Run from a line (UI thread, but the plan thread's body): the checks and the confirmation, the
// end of a paused job (torch off, reset), the whole program planned on the plan thread, feeding
// set to start at the line's first segment, and the move to that segment's start through the safe
// height, posted back to the UI thread (and held, when the torch went off first, until a status
// shows it off).
//
// Like Run, the job carries the session's job generation: a stop path that moves it on keeps the
// plan out of the buffer, and the deferred move checks the generation, the alarms and the job
// again before it moves anything. positionMutex and segMutex are each held for one copy, never
// together and never across a send.
#include <algorithm>
#include <chrono>
#include <thread>

#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "core/window/UiTextControls.h"
#include "job/MyFrame.h"
#include "job/logic/JobControl.h"
#include "job/logic/RunFromLine.h"
#include "motion/SegmentBuilder.h"
#include "ui/Banner.h"
#include "ui/FlatButton.h"
#include "ui/GcodeListBox.h"

namespace {

constexpr int kRunFromLineSettleMs = 40;

}  // namespace

bool MyFrame::AlarmPresent() const {
    return eStopInput || eStopLatched || limitX || limitY || limitZ || needsReset;
}

void MyFrame::ProcessGcodeFromLine(wxCommandEvent&) {
    // An emergency stop leaves needsReset, not stop: the machine must not move before the reset.
    // A recut standing in its pause ends here, before the question: no torch burns while it waits.
    if (!Admit({Command::RunFromLine})) return;
    const std::optional<long long> parsed =
        lineEntry ? ParseProgramLine(lineEntry->GetValue()) : std::nullopt;
    if (!parsed) {
        ShowMessageKey(this, wxT("message.run_from_line_invalid_line"), wxT("caption.error"),
                       wxOK | wxICON_ERROR);
        return;
    }
    std::vector<GcodeBlock> blocks;
    {
        const std::lock_guard lock(positionMutex);
        blocks = gcodeBlocks;
    }
    const long long count = static_cast<long long>(blocks.size());
    if (*parsed < 0 || *parsed >= count) {
        ShowMessageText(this,
                        TrFormat(wxT("message.run_from_line_out_of_range"),
                                 static_cast<int>(std::clamp(*parsed, -(1LL << 30), 1LL << 30)),
                                 static_cast<int>(count - 1)),
                        Tr(wxT("caption.error")), wxOK | wxICON_ERROR);
        return;
    }
    const int n = static_cast<int>(*parsed);
    const std::string_view raw = blocks[static_cast<std::size_t>(n)].rawLine.view();
    const wxString source = wxString::FromUTF8(raw.data(), raw.size());
    if (ShowMessageText(this, TrFormat(wxT("message.run_from_line_warning"), n, source),
                        Tr(wxT("caption.confirm_run_from_line")), wxYES_NO | wxICON_WARNING) != wxYES)
        return;
    const std::vector<GcodeBlock> rest(blocks.begin() + n, blocks.end());
    if (HasThreadingBlock(rest)) {
        ShowMessageKey(this, wxT("message.threading_not_supported"), wxT("caption.unsupported_gcode"),
                       wxOK | wxICON_ERROR);
        return;
    }
    // The question may have been open a while: the link may be gone, an alarm or a job may have
    // come. Nothing has changed on the machine yet; the operator who said Yes learns why.
    const std::optional<JobSnapshot> s = Admit({Command::RunFromLine});
    if (!s) return;

    // From here on nothing of the last job may stream or be installed.
    const std::uint64_t generation = session.BumpJobGeneration();
    session.HaltFeedingAndMacro();
    heldFirstMove = {};
    completionDue.reset();
    fromLineStartGeneration = generation;
    fromLineStartIndex.reset();
    const bool endsJob = s->paused || s->running;
    // The torch goes off before the start move, which waits for a status that shows it off (a step
    // of the status tick): when a job is ended here, when the last program left it lit, and while
    // a torch command still owes its effect.
    const TorchView torch = TorchNow();
    const bool torchOff = endsJob || TorchMayBeLit(torch) || torch.unconfirmed;
    if (torchOff) {
        session.client.SendSetOut1(false);
        torchOn = false;
    }
    if (endsJob) {
        session.SendStopCommand(PacketType::ResetController);
        for (std::atomic<bool>* flag : {&session.reverseRunning, &session.fromRev, &session.reverseAtStart})
            flag->exchange(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(kRunFromLineSettleMs));
    }

    if (gcodeList && n < static_cast<int>(gcodeList->GetItemCount())) gcodeList->SetSelection(n);
    {
        const std::lock_guard lock(positionMutex);
        currentLine = n;
    }
    for (std::atomic<bool>* flag :
         {&session.stop, &session.isPaused, &session.feedEnable, &session.movedInPause, &session.useResumePos,
          &session.partialFirst, &session.macroAbort})
        flag->exchange(false);
    // What Run clears too: the pending commands with the cancel waiting on them, the last job's
    // event and recut.
    ClearPendingCommands();
    eventCode = JobEvent::None;
    recutPhase = 0;
    manualMoveSinceRun = false;
    programEndSeen = false;
    if (btnPause) btnPause->Enable();
    if (bannerText) {
        const wxString banner = TrFormat(wxT("banner.running_from_line"), n);
        if (bannerText->GetLabel() != banner) bannerText->SetLabel(banner);
        bannerText->Refresh();
    }

    session.isRunning.exchange(true);
    // Seen running by the display even when the job ends before a status shows it running.
    prevRunning = true;
    session.stop.exchange(false);
    programEventsGeneration = generation;
    if (!session.connected.load()) {
        ShowMessageKey(this, wxT("message.process_no_connection"), wxT("caption.no_connection"),
                       wxOK | wxICON_WARNING);
        return;
    }
    mdiActive = false;
    manualMoveSinceRun = false;
    programRunGeneration = generation;
    // The start move, once the plan has posted it (StartFromLineMove).
    if (torchOff) HoldMoveForTorch(false, nullptr);
    if (planThread.joinable()) planThread.join();
    planPending = true;
    planThread = std::thread([this, generation, n] { PlanFromLineThread(generation, n); });
}

void MyFrame::PlanFromLineThread(std::uint64_t generation, int line) {
    if (!session.closing.load() && session.JobGeneration() == generation) {
        // The whole program: the speeds at the start line are those of the full program (and an
        // arc before the line that cannot run keeps the rest from running too).
        std::int32_t arcEndOffBlock = -1;
        std::vector<MotionSegment> planned =
            PreprocessProgram(BuildMotionProgram(std::nullopt, &arcEndOffBlock));
        if (arcEndOffBlock > 0) {
            PostPlanRefusal(generation, arcEndOffBlock);
        } else {
            PlanProgram(planned);
            const std::uint32_t start = FromLineStartIndex(planned, line);
            if (!session.closing.load() &&
                session.InstallJobProgramFrom(std::move(planned), generation, start)) {
                session.useResumePos.exchange(false);
                session.partialFirst.exchange(false);
                CallAfter([this, generation, start] { StartFromLineMove(generation, start); });
            }
        }
    }
    planPending = false;
}

void MyFrame::StartFromLineMove(std::uint64_t generation, std::uint32_t startIndex) {
    if (generation == fromLineStartGeneration) fromLineStartIndex = startIndex;
    // The torch not yet seen off: the status tick makes the move once it is (also after a pause
    // and its resume).
    if (heldFirstMove.armed && heldFirstMove.generation == generation) {
        heldFirstMove.go = [this, generation, startIndex] { StartFromLineMove(generation, startIndex); };
        return;
    }
    // A stop, an alarm or a pause since Run from line: nothing moves (after a pause the resume
    // makes the move).
    if (!Admit({Command::FromLineStartMove, generation})) return;
    fromLineStartGeneration = 0;
    const MachinePosition from = GetMachinePosition();
    bool haveStart = false;
    double x = 0;
    double y = 0;
    double z = 0;
    {
        const std::lock_guard lock(session.segMutex);
        if (startIndex < session.segments.size()) {
            const MotionSegment& s = session.segments[startIndex];
            x = s.x0;
            y = s.y0;
            z = s.z0;
            haveStart = true;
        }
    }
    // A start move that did not go out (it warned) ends the job: feeding never opens away from
    // the line's start.
    if (haveStart && !MoveToPoint(from.x, from.y, from.z, x, y, z)) {
        LeaveJobIdle();
        return;
    }
    manualMoveSinceRun = false;
    session.feedEnable.exchange(true);
    session.WakeFeeder();
}

void MyFrame::ResumeFromLineStart() {
    PauseLog.Write("PAUSE",
                   "  -> REANUDAR run-from-line: pausa antes del movimiento de inicio -> reset, inicio");
    // Nothing of this job is on the board, which may hold (a pause of an idle board): the reset
    // releases the hold, as the run from a line does. The start move then goes from wherever the
    // tool stands: the pause point plays no part.
    session.SendStopCommand(PacketType::ResetController);
    std::this_thread::sleep_for(std::chrono::milliseconds(kRunFromLineSettleMs));
    for (std::atomic<bool>* flag : {&session.pausedByDrain, &session.movedInPause, &session.macroAbort})
        flag->exchange(false);
    eventCode = JobEvent::None;
    session.isPaused.exchange(false);
    SetLabelFromKey(btnPause, wxT("button.pause"));
    SetLabelFromKey(bannerText, wxT("banner.resuming"));
    // Without a start index the plan is still being computed: its own deferred move comes.
    if (fromLineStartIndex) StartFromLineMove(fromLineStartGeneration, *fromLineStartIndex);
}
