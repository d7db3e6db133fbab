// The lossy link reports, run on the UI thread from the notification the session's threads
// queued. The session has already acted (feeding halted, the board stopped or pausing and the
// torch off where the fault calls for it); here the job event and the line to run from go to the
// banner, the line entry and the program list, and the operator is told through WarnAndLog.
// Lines are the program's blocks counted from 0, as the line entry and Run from line count them.
// Reads only the session's atomics; the torch mirror keeps following the board's statuses.
#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "core/window/UiTextControls.h"
#include "job/MyFrame.h"
#include "link/CommandWatch.h"
#include "ui/Banner.h"
#include "ui/FlatButton.h"
#include "ui/GcodeListBox.h"

void MyFrame::ShowLinkFault(JobEvent event, std::int32_t runFromLine) {
    eventCode = event;
    linkFaultLine = runFromLine;
    if (runFromLine < 0) return;
    SetTextIfChanged(lineEntry, wxString::Format(wxT("%d"), runFromLine));
    if (gcodeList && static_cast<std::size_t>(runFromLine) < gcodeList->GetItemCount()) {
        gcodeList->SetSelection(runFromLine);
        gcodeList->ScrollToRow(static_cast<std::size_t>(runFromLine));
    }
}

void MyFrame::OnRecordsLost() {
    const MotionSession::LostLineRange lines = session.LostLines();
    ShowLinkFault(JobEvent::RecordsLost, lines.first);
    if (lines.first < 0 || lines.last < 0) {
        WarnAndLog(Tr(wxT("log.records_lost_unknown")));
        return;
    }
    WarnAndLog(TrFormat(wxT("log.records_lost"), lines.first, lines.last, lines.first));
}

void MyFrame::OnCommandsFailed() {
    const std::uint32_t failed = session.TakeFailedCommands();
    for (std::size_t k = 0; k < kWatchedCommands; ++k) {
        if ((failed & (1u << k)) == 0) continue;
        const auto command = static_cast<WatchedCommand>(k);
        // The torch and the flush end the job (the session stopped it): where the path went wrong
        // is unknown, so no line is offered.
        const bool stopped = command == WatchedCommand::SetOut1 || command == WatchedCommand::FlushQueue;
        if (stopped) ShowLinkFault(JobEvent::CommandFailed, -1);
        WarnAndLog(TrFormat(stopped ? wxT("log.command_failed_stopped") : wxT("log.command_failed"),
                            wxString::FromAscii(WatchedCommandName(command))));
    }
}

void MyFrame::OnRecordsSkipped() {
    const std::int32_t line = session.DamagedFromLine();
    ShowLinkFault(JobEvent::RecordsSkipped, line);
    SetLabelFromKey(btnPause, wxT("button.pausing"));
    SetLabelFromKey(bannerText, wxT("banner.pausing"));
    WarnAndLog(line >= 0 ? TrFormat(wxT("log.records_skipped_line"), line) : Tr(wxT("log.records_skipped")));
}
