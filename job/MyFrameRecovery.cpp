// Reverse along the cut path and recut after an arc fault (UI thread).
//
// Not built yet beyond the recut's gate: the status tick already calls the recut's step below
// once per status, and the status display reads the gate for the Recut button's look.
#include "job/MyFrame.h"
#include "job/logic/Recut.h"

void MyFrame::TickRecut(const StatusReply&, bool, bool) {}

bool MyFrame::CanRecut() {
    RecutGate g;
    g.connected = session.connected.load();
    g.isPaused = session.isPaused.load();
    g.recutPhase = recutPhase;
    g.eventCode = eventCode;
    g.macroRunning = session.macroRunning.load();
    g.boundaryNotCut = boundaryNotCut;
    g.fromRev = session.fromRev.load();
    g.reverseRunning = session.reverseRunning.load();
    g.pausePend = session.pausePend.load();
    g.resumePend = session.resumePend.load();
    g.stopPend = session.stopPend.load();
    g.resetPend = session.resetPend.load();
    return RecutAllowed(g);
}
