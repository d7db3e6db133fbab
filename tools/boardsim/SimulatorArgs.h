// The boardsim program's command line:
//   boardsim [--address 127.0.0.1] [--port 2055] [--time-scale 1]
//            [--seed 1] [--to-board FAULTS] [--to-console FAULTS]
// FAULTS is one direction of the seeded random faulty link (ParseLinkFaults).
#pragma once

#include <string>

#include "tools/boardsim/BoardSimulator.h"

namespace boardsim {

enum class ArgsResult { Run, Help, Error };

// Fills `options` (from 127.0.0.1:2055 at time scale 1 and a sound link) from the arguments after
// the program name; `error` names what was wrong (empty for an unknown or incomplete option).
ArgsResult ParseSimulatorArgs(int argc, const char* const* argv, SimulatorOptions& options,
                              std::string& error);

// The usage text, several lines.
const char* SimulatorUsage();

}  // namespace boardsim
