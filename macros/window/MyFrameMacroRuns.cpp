// Macros run on the macro thread (event scripts and the editor's test runs), one at a time. The UI
// thread launches a run and never waits for one; the macro thread runs it on the engine and hands
// the result back as a deferred call, which writes the macro log and warns on a failure. The
// close sets the abort flag and joins the thread (job/MyFrameClose.cpp).
#include <system_error>

#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "job/MyFrame.h"

bool MyFrame::MacroRunActive() const {
    return macroEngine.IsBusy() || macroThreadActive.load();
}

void MyFrame::LaunchMacroAsync(const std::string& code, const wxString& label) {
    if (MacroRunActive()) {
        AppendMacroLog(wxString::Format(wxT("[%s] saltado: hay un macro en curso\n"), label));
        return;
    }
    if (macroThread.joinable()) macroThread.join();  // its run has ended
    macroThreadActive = true;
    // An abort requested from here on (Stop, the close) stops this run even before it starts.
    const std::uint64_t generation = macroEngine.AbortGeneration();
    try {
        macroThread =
            std::thread([this, code, label, generation] { RunMacroThread(code, label, generation); });
    } catch (const std::system_error&) {
        // No thread to be had: the run fails as a run that could not start.
        macroThreadActive = false;
        OnMacroRunDone(label, std::string(), false);
    }
}

void MyFrame::RunMacroThread(std::string code, wxString label, std::uint64_t generation) {
    std::string output;
    const bool ok = macroEngine.Run(code, output, generation);
    // Cleared first, so the result's handler already sees no run active; a launch that comes in
    // between only waits for this thread's last step in its join.
    macroThreadActive = false;
    CallAfter([this, label, output = std::move(output), ok] { OnMacroRunDone(label, output, ok); });
}

void MyFrame::OnMacroRunDone(const wxString& label, const std::string& output, bool ok) {
    if (session.closing.load()) return;
    if (!output.empty()) AppendMacroLog(wxString::FromUTF8(output));
    AppendMacroLog(wxString::Format(ok ? wxT("[%s OK]\n") : wxT("[%s ERROR]\n"), label));
    if (!ok) WarnAndLog(TrFormat(wxT("message.macro_failed"), label));
}
