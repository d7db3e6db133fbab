// The main window as its motion session's host. Every operation runs on the feed thread (the
// built-in M codes also on the UI thread, for an MDI line), so none touches a window: they use
// the client (whose locks serialise sends), atomics and the log channels, and defer window work
// to the UI thread.
#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "job/AxisTriples.h"
#include "job/MyFrame.h"

bool MyFrame::HandleProgramMcode(int code) {
    if (code == 2 || code == 30) programEndSeen = true;
    bool sent = true;
    switch (code) {
        case 3:
        case 4:
            sent = session.client.SendSetOut1(true);
            if (sent) torchOn = true;
            ArcLog.WriteFormat("ARC", "M%d -> torch ON (G-code)", code);
            break;
        case 5:
            sent = session.client.SendSetOut1(false);
            if (sent) torchOn = false;
            // The arc monitor measures its torch-off grace from here, on the monotonic clock.
            lastM5Ms = MonotonicMs();
            ArcLog.Write("ARC", "M5 -> torch OFF (G-code)");
            break;
        case 30:
            sent = session.client.SendSetOut1(false);
            if (sent) torchOn = false;
            // The lamp shows output 3 off from here: so must the board.
            if (out3On.exchange(false)) session.client.SendSetOut3(false);
            lastM5Ms = MonotonicMs();
            ArcLog.Write("ARC", "M30 -> torch OFF (fin de programa)");
            break;
        default:
            return true;
    }
    if (!sent) WarnAndLog(TrFormat(wxT("log.mcode_send_error"), code));
    return sent;
}

void MyFrame::MacroFallida(int code) {
    CallAfter([this, code] { PauseOnMacroFailure(code); });
}

void MyFrame::PauseOnMacroFailure(int code) {
    if (session.closing.load() || !session.isRunning.load() || session.isPaused.load() ||
        session.pausePend.load())
        return;
    eventCode = JobEvent::MacroFailed;
    DiagLog.WriteFormat("MACRO", "M%d fallo durante el programa -> PAUSA (revisar y reanudar/cancelar)",
                        code);
    // The same path as the operator's click on Pause, whether or not the button exists.
    wxCommandEvent click(wxEVT_BUTTON, 0);
    OnBtnPauseClicked(click);
}

void MyFrame::OnCommandSendAbort() {
    WarnAndLog(Tr(wxT("log.command_send_abort")));
}

void MyFrame::OnReverseBatchFailed() {
    WarnAndLog(wxT("Reverse: SendSegmentBatch fallo"));
}

AxisMaxSpeeds MyFrame::GetAxisMaxSpeeds() {
    return AxisMaxSpeedsNow();
}

PlannerConfig MyFrame::GetPlannerLimits() {
    return CurrentPlannerLimits();
}

double MyFrame::GetCutFeed() {
    return 0.0;
}

std::uint64_t MyFrame::MacroAbortGeneration() {
    return macroEngine.AbortGeneration();
}

void MyFrame::AbortMcodeMacro() {
    macroEngine.RequestAbort();
}
