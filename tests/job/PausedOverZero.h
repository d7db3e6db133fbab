// A job paused over the work zero, for the tests of what the operator does in a pause.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"

namespace pausedjob {

// A rapid and a move back, a straight plunge at the origin (slow enough to pause in), then a long
// cut along X; paused while the plunge runs, so the pause point stands over the work zero (XY).
inline void PauseInThePlunge(framehx::FrameHarness& h) {
    MyFrame& frame = h.Frame();
    ASSERT_TRUE(h.LoadProgram("G0 X10 Y0 Z5\nG1 X0 F600\nG1 Z0 F30\nG1 X200 F600\n"));
    wxCommandEvent click(wxEVT_BUTTON, 0);
    frame.OnBtnRunClicked(click);
    ASSERT_TRUE(h.PumpUntil([&] { return frame.GetMachinePosition().z > 4.9; }));
    ASSERT_TRUE(h.PumpUntil([&] {
        const MachinePosition p = frame.GetMachinePosition();
        return p.x < 1e-3 && p.z < 4.9;
    }));
    frame.OnBtnPauseClicked(click);
    ASSERT_TRUE(h.PumpUntil([&] { return frame.session.isPaused.load(); }));
    h.Pump();
}

}  // namespace pausedjob
