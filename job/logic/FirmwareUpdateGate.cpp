/*
 * Refuses the update as soon as one flag is set; a default-constructed state, with all flags
 * false, lets it through.
 */
#include "job/logic/FirmwareUpdateGate.h"

bool FirmwareUpdateBusy(const FirmwareGateState& s) {
    return s.isRunning || s.isPaused || s.pausePend || s.eStopInput || s.eStopLatched || s.limitX ||
           s.limitY || s.limitZ || s.needsReset || s.torchOn || s.planPending || s.macroRunning ||
           s.jogActive || s.boardMoving;
}
