// Job-state queries other concerns ask of the main window (UI thread; the flags are atomics).
#include "core/window/UiTextControls.h"
#include "job/MyFrame.h"

bool MyFrame::JobRunningOrPaused() const {
    return session.isRunning.load() || session.isPaused.load();
}

bool MyFrame::JobBusy() const {
    return JobRunningOrPaused() || session.pausePend.load() || session.resumePend.load() ||
           session.stopPend.load();
}

bool MyFrame::MacroRunRefusesMotion(bool banner) {
    // Such a macro moves the machine itself: the operator's motion would cut into its moves, and
    // a job's M-code macros would fail on the busy engine.
    if (!macroThreadActive.load()) return false;
    if (banner)
        ShowBannerMessage(wxT("message.macro_run_blocks_motion"));
    else
        ShowMessageKey(this, wxT("message.macro_run_blocks_motion"), wxT("caption.macro_running"),
                       wxOK | wxICON_WARNING);
    return true;
}
