// The lossy link reports, run on the UI thread from the notification the session's threads
// queued. The session has already acted (feeding halted, the board stopped and the torch off where
// the fault ends the job); here the operator is told, through WarnAndLog. Reads only the session's
// atomics; the torch mirror keeps following the board's statuses.
#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "core/window/UiTextControls.h"
#include "job/MyFrame.h"
#include "link/CommandWatch.h"
#include "ui/Banner.h"
#include "ui/FlatButton.h"

void MyFrame::OnRecordsLost() {
    const MotionSession::LostLineRange lines = session.LostLines();
    if (lines.first < 0 || lines.last < 0) {
        WarnAndLog(Tr(wxT("log.records_lost_unknown")));
        return;
    }
    // Source blocks count from 0, program lines from 1.
    WarnAndLog(TrFormat(wxT("log.records_lost"), lines.first + 1, lines.last + 1, lines.first + 1));
}

void MyFrame::OnCommandsFailed() {
    const std::uint32_t failed = session.TakeFailedCommands();
    for (std::size_t k = 0; k < kWatchedCommands; ++k) {
        if ((failed & (1u << k)) == 0) continue;
        const auto command = static_cast<WatchedCommand>(k);
        // The torch and the flush end the job (the session stopped it).
        const bool stopped = command == WatchedCommand::SetOut1 || command == WatchedCommand::FlushQueue;
        WarnAndLog(TrFormat(stopped ? wxT("log.command_failed_stopped") : wxT("log.command_failed"),
                            wxString::FromAscii(CommandName(TypeCode(WatchedPacket(command))))));
    }
}

void MyFrame::OnRecordsSkipped() {
    SetLabelFromKey(btnPause, wxT("button.pausing"));
    SetLabelFromKey(bannerText, wxT("banner.pausing"));
    WarnAndLog(Tr(wxT("log.records_skipped")));
}
