// M-code macros: run by the feed thread (RunMcodeMacro), which waits for them, so the program does
// not advance while its macro runs; the result reaches the UI thread as a deferred call
// (OnMcodeMacroDone), which writes the macro log and warns of a failure.
//
// `macroRunning` is set by the engine's admission of the run and cleared before the engine is free
// again: a run the engine refuses (an event script holds it) never marks it, so no other macro
// ever sees IsReady as the job's own macro would.
#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "job/MyFrame.h"
#include "macros/MacroFiles.h"

bool MyFrame::RunMcodeMacro(int code, bool& failed, std::uint64_t abortGeneration) {
    failed = false;
    const std::optional<wxString> path = McodeMacroPath(macroFolder, code);
    std::string text;
    // A file that cannot be read counts as no macro: the code acts as built in.
    if (!path || !ReadMacroText(*path, text)) return false;
    MacroRunNotice notice;
    notice.admitted = [this] { session.macroRunning = true; };
    notice.released = [this] { session.macroRunning = false; };
    std::string output;
    const bool ok = macroEngine.Run(text, output, abortGeneration, notice);
    failed = !ok;
    const bool aborted = session.macroAbort.load();
    CallAfter([this, code, output = std::move(output), ok, aborted] {
        OnMcodeMacroDone(code, output, ok, aborted);
    });
    return true;
}

void MyFrame::OnMcodeMacroDone(int code, const std::string& output, bool ok, bool aborted) {
    if (session.closing.load()) return;
    if (!output.empty()) AppendMacroLog(wxString::FromUTF8(output));
    if (ok)
        AppendMacroLog(wxString::Format(wxT("[M%d OK]\n"), code));
    else if (aborted)
        AppendMacroLog(wxString::Format(wxT("[M%d detenida por el operario]\n"), code));
    else
        AppendMacroLog(wxString::Format(wxT("[M%d ERROR]\n"), code));
    if (!ok && !aborted)
        WarnAndLog(TrFormat(wxT("message.macro_failed"), wxString::Format(wxT("M%d"), code)));
}
