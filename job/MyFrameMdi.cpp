// Moving the machine outside a loaded program (UI thread): one segment straight to the board, the
// direct move through the safe height, and the MDI line with its history.
//
// A single segment goes through the session, which counts it against the board's free queue slots
// as it counts the feed's batches. An MDI line while idle becomes a one-segment job handed to the
// feed thread (the buffer swapped under segMutex, then `isRunning`); while a job is paused it is
// sent directly behind a flush of the board's queue and the paused job is kept, to be fed again
// from its pause point. The tool position is copied under positionMutex before anything else; the
// two locks are never held together.
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <chrono>
#include <thread>

#include "core/DisplayUnits.h"
#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "core/window/UiTextControls.h"
#include "job/AxisTriples.h"
#include "job/MyFrame.h"
#include "job/logic/DirectMove.h"
#include "job/logic/MdiLine.h"
#include "motion/GcodeParser.h"

namespace {

constexpr int kMdiFlushSettleMs = 40;

}  // namespace

bool MyFrame::SendPlannedSegment(MotionSegment& segment) {
    // Any other motion ends the step-jog chain; the step jog marks it again after its send.
    ForgetStepJogTarget();
    const MotionSegment& s = segment;
    const SingleSegmentSend send =
        SingleSegmentSpeeds(s, RapidFeedForMove(s.x1 - s.x0, s.y1 - s.y0, s.z1 - s.z0),
                            session.feedMode.load(), session.defaultFeed.load());
    std::uint32_t id = 0;
    if (session.SendSingleSegment(send.flags, &id, s.x0, s.y0, s.z0, s.x1, s.y1, s.z1, send.vStart, send.vEnd,
                                  send.feed)) {
        segment.wireId = id;
        if (session.isPaused.load()) NoteDirectMove(pauseStand, session.JobGeneration(), id);
        return true;
    }
    WarnAndLog(TrFormat(wxT("log.segment_send_error"), s.x0, s.x1, s.z0, s.z1, send.fallback));
    return false;
}

bool MyFrame::MoveToPoint(double startX, double startY, double startZ, double targetX, double targetY,
                          double targetZ, std::uint32_t* lastId) {
    if (!session.connected.load()) return false;
    manualMoveSinceRun = true;
    std::vector<MotionSegment> pieces = BuildDirectMove(startX, startY, startZ, targetX, targetY, targetZ,
                                                        settings.safeZMm, AxisMaxSpeedsNow());
    // A piece after a failed one would start where the tool never got to (a travel at the old
    // height, a descent somewhere else).
    for (MotionSegment& piece : pieces) {
        if (!SendPlannedSegment(piece)) return false;
        if (lastId) *lastId = piece.wireId;
    }
    return true;
}

void MyFrame::ExecuteMdiLine(wxCommandEvent&) {
    // Whatever the outcome the entry keeps the focus. Moved on as after other entries, it would land
    // on the history list, which selects its newest line (recalling it into the entry over the
    // refused text) and where the next Enter runs that line.
    struct EntryKeepsFocus {
        MyFrame& frame;
        ~EntryKeepsFocus() {
            if (!frame.mdiEntry) return;
            frame.mdiEntry->SetFocus();
            frame.enterPlacedFocus = true;
        }
    } const keepFocus{*this};
    RunMdiLine(std::nullopt);
}

void MyFrame::RunMdiLine(const std::optional<wxString>& heldLine) {
    const JobSnapshot s = TakeJobSnapshot();
    const GateVerdict gate = AskGate({Command::MdiLine}, s);
    if (gate.answer == GateAnswer::Refuse) {
        ShowRefusal(gate.refusal);
        return;
    }
    const bool pausedMdi = PausedMdi(MdiGateFrom(s));
    if (!heldLine && !mdiEntry) return;
    const wxString line = heldLine ? *heldLine : NormaliseMdiLine(mdiEntry->GetValue());
    if (line.empty()) return;

    GcodeParser parser;
    parser.startInInches = DisplayInches;
    const std::vector<GcodeBlock> blocks = parser.ParseString(line.utf8_string());
    if (!parser.Problems().empty()) {
        parser.ReportProblems();
        return;
    }
    if (blocks.empty()) {
        ShowMessageKey(this, wxT("message.mdi_empty_line"), wxT("caption.mdi"), wxOK | wxICON_WARNING);
        return;
    }
    const GcodeBlock& block = blocks.front();
    const MdiVerdict verdict = JudgeMdiBlock(block, pausedMdi);
    switch (verdict.kind) {
        case MdiKind::Refused:
            ShowMessageKey(this, wxString::FromAscii(verdict.messageKey), wxT("caption.mdi"),
                           wxOK | (verdict.information ? wxICON_INFORMATION : wxICON_WARNING));
            return;
        case MdiKind::TorchOn:
        case MdiKind::TorchOff:
            // Its warning already tells a failed send.
            HandleProgramMcode(verdict.kind == MdiKind::TorchOn ? 3 : 5);
            AddMdiHistory(line);
            return;
        case MdiKind::Move:
            break;
    }
    if (MdiSetsFeed(block)) session.defaultFeed = block.f.value;
    Point3 start;
    {
        const std::lock_guard lock(positionMutex);
        start = {machineX, machineY, machineZ};
    }
    MotionSegment move = BuildMdiSegment(block, start, session.defaultFeed.load(), AxisMaxSpeedsNow());
    if (MdiMoveGoesNowhere(move)) {
        ShowMessageKey(this, wxT("message.mdi_same_position"), wxT("caption.mdi"), wxOK | wxICON_INFORMATION);
        return;
    }
    // A line that goes ends a recut standing in its pause, or puts out a torch lit in the pause,
    // first, and then waits until a status shows the torch off; one refused above leaves both.
    // A line that waits is taken as entered: it goes into the history now, and is made from where
    // the tool stands then.
    switch (TakeMoveGo(gate.answer, [this, line] { RunMdiLine(line); })) {
        case MoveGo::Go:
            break;
        case MoveGo::Held:
            AddMdiHistory(line);
            return;
        case MoveGo::Refused:
            return;
    }

    if (pausedMdi) {
        DiagLog.WriteFormat("MDI", "MDI en pausa: %s (el trabajo se conserva; el Resume volvera al ancla)",
                            line.utf8_string().c_str());
        session.SendStopCommand(PacketType::FlushQueue);
        // The flush dropped the held rest of the job: the resume must feed it again from its
        // boundary, as after a pause confirmed by draining.
        session.pausedByDrain.exchange(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(kMdiFlushSettleMs));
        manualMoveSinceRun = true;
        if (!SendPlannedSegment(move)) {
            ShowMessageKey(this, wxT("message.send_x_movement_error"), wxT("caption.error"),
                           wxOK | wxICON_ERROR);
            return;
        }
    } else {
        StartMdiJob(move);
    }
    if (!heldLine) AddMdiHistory(line);
}

void MyFrame::StartMdiJob(const MotionSegment& move) {
    ForgetStepJogTarget();
    // A job of its own in the same generation: nothing of an earlier job's pause stands for it.
    pauseStand = {};
    session.stop.exchange(false);
    session.isPaused.exchange(false);
    ClearPendingCommands();
    // Nothing of an earlier resume may move this segment's start.
    for (std::atomic<bool>* flag : {&session.movedInPause, &session.useResumePos, &session.partialFirst})
        flag->exchange(false);
    std::vector<MotionSegment> planned = PreprocessProgram({move});
    PlanProgram(planned);
    // Feeding opens with the swap.
    session.InstallJobProgram(std::move(planned), session.JobGeneration());
    mdiActive = true;
    stopAfterPause = false;
    manualMoveSinceRun = true;
    session.isRunning.exchange(true);
    session.stop.exchange(false);
    session.WakeFeeder();
}

void MyFrame::AddMdiHistory(const wxString& line) {
    if (mdiHistory) {
        mdiHistory->Insert(line, 0);
        mdiHistory->SetSelection(wxNOT_FOUND);
    }
    if (mdiEntry) {
        mdiEntry->Clear();
        mdiEntry->SetFocus();
        enterPlacedFocus = true;
    }
}

void MyFrame::OnMdiHistorySelect(wxCommandEvent&) {
    if (!mdiHistory || !mdiEntry) return;
    const int row = mdiHistory->GetSelection();
    if (row == wxNOT_FOUND) return;
    mdiEntry->SetValue(mdiHistory->GetString(static_cast<unsigned>(row)));
    mdiEntry->SetInsertionPointEnd();
    mdiEntry->SetFocus();
}

void MyFrame::OnMdiHistoryDoubleClick(wxCommandEvent& event) {
    OnMdiHistorySelect(event);
    wxCommandEvent execute(wxEVT_BUTTON, 0);
    ExecuteMdiLine(execute);
}
