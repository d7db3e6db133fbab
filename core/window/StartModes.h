// The command-line modes: each does its one job without showing the window and ends the process.
#pragma once

#include "core/StartCommand.h"

// Runs the mode `command` names (not Normal) and ends the process with its exit code, directly:
// no window is destroyed, nothing is saved, buffered log lines are not written.
[[noreturn]] void RunStartMode(const StartCommand& command);
