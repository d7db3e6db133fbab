// Axis zeroing and outputs (UI thread).
//
// Not built yet but for the question the resume and the reverse ask: only a rezero in the pause
// sets `movedInPause`, and that rezero does not exist yet.
#include "job/MyFrame.h"

bool MyFrame::ConfirmMovedInPause() {
    return true;
}
