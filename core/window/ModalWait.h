// The console's modal waits: a dialog it shows and waits for, the firmware transfer's progress,
// the external editor's wait. Each runs an event loop of its own, in which the remote's deferred
// key calls still run; while one is open those keys must not act on what the wait interrupts.
//
// UI thread only: waits nest, each scope counts one.
#pragma once

class ModalWaitScope {
public:
    ModalWaitScope();
    ~ModalWaitScope();
    ModalWaitScope(const ModalWaitScope&) = delete;
    ModalWaitScope& operator=(const ModalWaitScope&) = delete;
};

// Whether a modal wait of the console is open now.
bool ModalWaitOpen();
