// Whether the machine is quiet enough to take a firmware image: the board restarts afterwards,
// so nothing may be moving, running, pending or in alarm.
#pragma once

struct FirmwareGateState {
    bool isRunning = false;
    bool isPaused = false;
    bool pausePend = false;
    bool eStopInput = false;
    bool eStopLatched = false;
    bool limitX = false;
    bool limitY = false;
    bool limitZ = false;
    bool needsReset = false;
    bool torchOn = false;
    bool planPending = false;   // Run's plan is being computed
    bool macroRunning = false;  // a macro runs (M-code, event script or test run)
    bool jogActive = false;     // a jog or a single move started by the operator is under way
    bool boardMoving = false;   // the last status reports motion
};

// True when the update must be refused ("message.ota_machine_busy").
bool FirmwareUpdateBusy(const FirmwareGateState& state);
