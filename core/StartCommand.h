// What the command line asks the console to do at start-up.
#pragma once

#include <string>
#include <vector>

enum class StartMode {
    Normal,              // the console with its window
    DumpUi,              // "--dumpui FILE": write the window tree and end
    ArcMonitorSelfTest,  // "--selftest-arcmon": run the arc-monitor self test and end
    PlanTest,            // "--plantest GCODE BASE": plan a program, write the reports and end
};

struct StartCommand {
    StartMode mode = StartMode::Normal;
    std::string dumpFile;    // DumpUi
    std::string gcodeFile;   // PlanTest
    std::string outputBase;  // PlanTest
};

// `args` holds the program name first, UTF-8. Only the first argument after it names a mode,
// matched exactly (case-sensitive); a mode without its arguments, or any other first argument,
// is a normal start. Arguments after the mode's own are ignored.
StartCommand ParseStartCommand(const std::vector<std::string>& args);
