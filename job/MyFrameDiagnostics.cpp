// The board's diagnostic record, read once right after every connect (UI thread, before the
// session's threads start, so the exchange owns the client's socket): the readable report and a
// summary line into DiagLog ("DIAG"), and a warning for each fault the board reports.
#include "core/LogChannels.h"
#include "job/MyFrame.h"
#include "job/logic/DiagReport.h"

void MyFrame::RequestDiagnostics() {
    DiagReply diag;
    if (!session.client.RequestDiag(diag)) return;
    // Kept in a named string: the UTF-8 buffer may point into it.
    const wxString report = wxT("\n") + FormatDiagReport(diag);
    const wxScopedCharBuffer utf8 = report.utf8_str();
    DiagLog.Write("DIAG", std::string_view(utf8.data(), utf8.length()));
    DiagLog.Write("DIAG", DiagSummary(diag));
    for (const wxString& warning : DiagWarnings(diag)) WarnAndLog(warning);
}

wxString MyFrame::FormatDiagReport(const DiagReply& diag) {
    return ::FormatDiagReport(diag);
}
