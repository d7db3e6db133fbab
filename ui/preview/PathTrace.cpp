// The path trace: while tracing is on, points stored from the tool's position (the remote's
// trace keys call AddTracePoint, ResetTrace and RemoveLastTracePoint) and drawn on the preview;
// ending it offers the DXF export, discarding, or tracing on.
//
// UI thread only. Touches tracing, tracePoints and traceRevision (every change of the points
// bumps it, so the preview draws its picture anew) and reads the tool position through
// GetMachinePosition and the job flags isRunning and isPaused. The dialogs go through the seams.
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>

#include "core/UiTexts.h"
#include "core/window/DialogSeams.h"
#include "core/window/UiTextControls.h"
#include "job/MyFrame.h"
#include "ui/FlatButton.h"
#include "ui/logic/TraceDxf.h"

void MyFrame::TraceChanged() {
    ++traceRevision;
    if (previewPanel) previewPanel->Refresh(false);
}

void MyFrame::AddTracePoint() {
    const MachinePosition tool = GetMachinePosition();
    tracePoints.push_back({tool.x, tool.y});
    TraceChanged();
}

void MyFrame::ResetTrace() {
    tracePoints.assign(1, PreviewPoint{0, 0});
    TraceChanged();
}

void MyFrame::RemoveLastTracePoint() {
    if (tracePoints.size() <= 1) return;
    tracePoints.pop_back();
    TraceChanged();
}

void MyFrame::OnBtnTrace(wxCommandEvent&) {
    if (!tracing) {
        if (!tracePoints.empty()) {  // a finished trace still shown: the click clears it
            tracePoints.clear();
            TraceChanged();
            return;
        }
        if (session.isRunning.load() || session.isPaused.load()) {
            ShowMessageKey(this, wxT("message.trace_only_idle"), wxT("caption.program_running"),
                           wxOK | wxICON_WARNING);
            return;
        }
    } else if (tracePoints.size() >= 2 && !FinishTraceDialog()) {
        return;  // tracing goes on
    }
    tracing = !tracing;
    if (tracing && tracePoints.empty()) tracePoints.push_back({0, 0});
    if (btnTrace) btnTrace->SetBlinking(tracing);
    if (!tracing && tracePoints.size() == 1) tracePoints.clear();
    TraceChanged();
}

bool MyFrame::FinishTraceDialog() {
    MessageDialogRequest ask;
    ask.message = Tr(wxT("message.trace_exit"));
    ask.caption = Tr(wxT("caption.export_trace"));
    ask.style = wxYES_NO | wxCANCEL | wxICON_QUESTION;
    ask.yesLabel = Tr(wxT("button.trace_export"));
    ask.noLabel = Tr(wxT("button.trace_discard"));
    ask.cancelLabel = Tr(wxT("button.trace_continue"));
    const int answer = ShowMessageDialog(this, ask);
    if (answer == wxID_NO) {
        tracePoints.clear();
        TraceChanged();
        return true;
    }
    if (answer != wxID_YES) return false;

    FileDialogRequest save;
    save.title = Tr(wxT("dialog.export_trace.title"));
    save.wildcard = Tr(wxT("dialog.export_trace.filter"));
    save.defaultFile = wxT("trazado.dxf");
    save.style = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    save.name = wxT("filedlg");
    const std::optional<wxString> path = ShowFileDialog(this, save);
    if (!path) return false;
    if (WriteTraceDxf(*path)) return true;  // the points stay drawn until the next click
    ShowMessageKey(this, wxT("message.export_trace_failed"), wxT("caption.export_trace"),
                   wxOK | wxICON_ERROR);
    return false;
}

bool MyFrame::WriteTraceDxf(const wxString& path) {
    return WriteTraceDxfFile(path.utf8_string(), tracePoints);
}
