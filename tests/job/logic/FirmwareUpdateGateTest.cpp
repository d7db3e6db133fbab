/*
 * Checks that a default gate state allows a firmware update and that each of the fourteen listed
 * flags, set alone in a fresh state, is enough to refuse it.
 */
#include <gtest/gtest.h>

#include "job/logic/FirmwareUpdateGate.h"

namespace {

TEST(FirmwareUpdateGate, AnyBusyStateRefusesAndAQuietMachineMayUpdate) {
    EXPECT_FALSE(FirmwareUpdateBusy(FirmwareGateState{}));
    // Pointers to members let one loop visit the flags; a new flag is tested only once it is added
    // here.
    for (bool FirmwareGateState::*flag :
         {&FirmwareGateState::isRunning, &FirmwareGateState::isPaused, &FirmwareGateState::pausePend,
          &FirmwareGateState::eStopInput, &FirmwareGateState::eStopLatched, &FirmwareGateState::limitX,
          &FirmwareGateState::limitY, &FirmwareGateState::limitZ, &FirmwareGateState::needsReset,
          &FirmwareGateState::torchOn, &FirmwareGateState::planPending, &FirmwareGateState::macroRunning,
          &FirmwareGateState::jogActive, &FirmwareGateState::boardMoving}) {
        FirmwareGateState state;
        state.*flag = true;
        EXPECT_TRUE(FirmwareUpdateBusy(state));
    }
}

}  // namespace
