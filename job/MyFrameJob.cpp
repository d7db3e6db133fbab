// The job state machine: Run, Pause and Resume, Cancel and Reset, the pre-run checklist and the
// confirmation of pending commands from the status tick (UI thread).
//
// Not built yet: the status tick and the arc monitor already call the two entry points below.
#include "job/MyFrame.h"

void MyFrame::OnBtnPauseClicked(wxCommandEvent&) {}

void MyFrame::PollPendingTransitions(const StatusReply&, bool, bool, bool, bool) {}
