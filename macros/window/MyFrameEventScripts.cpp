// The event scripts: started on the macro thread for the connect, a program's start and end, a
// probe trip and the arc faults (found and launched on the UI thread).
//
// Not built yet: the status tick already calls both entry points.
#include "job/MyFrame.h"

void MyFrame::RunEventScript(const wxString&) {}

void MyFrame::DetectScriptEvents() {}
