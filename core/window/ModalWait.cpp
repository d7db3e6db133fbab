/*
 * Counts the open scopes, so nested waits read as open until the last one ends.
 */
#include "core/window/ModalWait.h"

namespace {

int openWaits = 0;

}  // namespace

ModalWaitScope::ModalWaitScope() {
    ++openWaits;
}

ModalWaitScope::~ModalWaitScope() {
    --openWaits;
}

bool ModalWaitOpen() {
    return openWaits > 0;
}
