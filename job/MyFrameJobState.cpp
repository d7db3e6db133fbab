// Job-state queries other concerns ask of the main window.
#include "job/MyFrame.h"

// No job can run before the job state machine exists; it answers from its state from then on.
bool MyFrame::JobRunningOrPaused() const {
    return false;
}
