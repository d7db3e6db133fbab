// Job-state queries other concerns ask of the main window (UI thread; the flags are atomics).
#include "job/MyFrame.h"

bool MyFrame::JobRunningOrPaused() const {
    return session.isRunning.load() || session.isPaused.load();
}

bool MyFrame::JobBusy() const {
    return JobRunningOrPaused() || session.pausePend.load() || session.resumePend.load() ||
           session.stopPend.load();
}
