// The command-line modes: each does its one job without showing the window and ends the process.
#pragma once

#include "core/StartCommand.h"

class MyFrame;

// The main window as start-up creates it: the title banner at (200, 40), 1280 x 800, stored as
// the process-wide main window; not shown.
MyFrame* CreateMainFrame();
// Moves the frame, before it is shown, wholly onto the area of the display it opens on.
void PlaceOnItsDisplay(MyFrame& frame);

// Runs the mode `command` names (not Normal) and ends the process with its exit code, directly:
// no window is destroyed, nothing is saved, buffered log lines are not written.
[[noreturn]] void RunStartMode(const StartCommand& command);
