// The event scripts (UI thread, but RunMacroThread): the status tick's edges find their script,
// which runs on the macro thread, one run at a time, without holding up the job; an asynchronous
// run reports to the macro log through a deferred call (OnMacroRunDone).
//
// `macroThreadBusy` is set before a macro thread starts and cleared by that thread once it has
// posted its result, so the UI thread joins only a thread whose run is over and never waits for a
// running macro. The abort generation is taken at the launch: an abort between the launch and
// the run's start (the close, say) keeps the script from starting.
#include <wx/textctrl.h>

#include <system_error>

#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "job/MyFrame.h"
#include "macros/MacroFiles.h"

void MyFrame::RunEventScript(const wxString& name) {
    const std::optional<wxString> path = EventScriptPath(macroFolder, name);
    std::string text;
    // A missing script, or one that cannot be read, is not an error and leaves no trace.
    if (!path || !ReadMacroText(*path, text)) return;
    LaunchMacroAsync(text, name);
}

void MyFrame::LaunchMacroAsync(const std::string& code, const wxString& label) {
    if (macroEngine.IsBusy() || macroThreadBusy.load()) {
        AppendMacroLog(wxString::Format(wxT("[%s] saltado: hay un macro en curso\n"), label));
        return;
    }
    if (macroThread.joinable()) macroThread.join();
    macroThreadBusy = true;
    const std::uint64_t generation = macroEngine.AbortGeneration();
    try {
        macroThread =
            std::thread([this, code, label, generation] { RunMacroThread(code, label, generation); });
    } catch (const std::system_error&) {
        // No thread: reported as a run that failed.
        macroThreadBusy = false;
        OnMacroRunDone(label, std::string(), false);
    }
}

void MyFrame::RunMacroThread(std::string code, wxString label, std::uint64_t generation) {
    std::string output;
    const bool ok = macroEngine.Run(code, output, generation);
    CallAfter([this, label, output = std::move(output), ok] { OnMacroRunDone(label, output, ok); });
    macroThreadBusy = false;
}

void MyFrame::OnMacroRunDone(const wxString& label, const std::string& output, bool ok) {
    if (session.closing.load()) return;
    if (!output.empty()) AppendMacroLog(wxString::FromUTF8(output));
    AppendMacroLog(wxString::Format(ok ? wxT("[%s OK]\n") : wxT("[%s ERROR]\n"), label));
    if (!ok) WarnAndLog(TrFormat(wxT("message.macro_failed"), label));
}

void MyFrame::AppendMacroLog(const wxString& text) {
    if (macroLog) macroLog->AppendText(text);
}

void MyFrame::DetectScriptEvents() {
    const bool connected = session.connected.load();
    for (const char* name :
         StepScriptEdges(scriptEdges, connected, session.isRunning.load(), probeInput.load())) {
        const wxString event = wxString::FromAscii(name);
        RunEventScript(event);
        // Output 2 as commanded, whatever the script does meanwhile.
        if (event == wxT("onConnect")) session.client.SendSetOut2(thcOutputOn);
    }
}

void MyFrame::ResetScriptEvents() {
    scriptEdges = ScriptEdgeState{};
}
