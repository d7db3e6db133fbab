// The status display: banner, buttons, LEDs and read-outs after each status, and the blink step
// (UI thread).
//
// The refresh is not built yet: the status tick already calls it once per status.
#include "job/MyFrame.h"
#include "ui/BlinkRegistry.h"

void MyFrame::RefreshStatusUi() {}

void MyFrame::TickBlinkers() {
    TickBlinkRegistry(session.closing.load(), blinkLastTickMs);
}
