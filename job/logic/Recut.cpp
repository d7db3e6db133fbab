#include "job/logic/Recut.h"

bool RecutAllowed(const RecutGate& g) {
    const bool eventInterrupted = g.eventCode != JobEvent::None && g.eventCode != JobEvent::MacroFailed &&
                                  g.eventCode != JobEvent::MacroAbortedByPause;
    return g.connected && g.isPaused && g.recutPhase == 0 && eventInterrupted && !g.macroRunning &&
           !g.boundaryNotCut && !g.fromRev && !g.reverseRunning && !g.pausePend && !g.resumePend &&
           !g.stopPend && !g.resetPend;
}
