// The status display: banner, buttons, LEDs and read-outs after each status, and the blink step
// (UI thread).
//
// The refresh and the banner history are not built yet: the status tick already calls the
// refresh once per status, and the run strip's banner passes its wheel and double click here.
// Without a history and an alert both pass the event on.
#include <wx/event.h>

#include "job/MyFrame.h"
#include "ui/BlinkRegistry.h"

void MyFrame::RefreshStatusUi() {}

void MyFrame::TickBlinkers() {
    TickBlinkRegistry(session.closing.load(), blinkLastTickMs);
}

void MyFrame::OnBannerWheel(wxMouseEvent& event) {
    event.Skip();
}

void MyFrame::OnBannerDoubleClick(wxMouseEvent& event) {
    event.Skip();
}
