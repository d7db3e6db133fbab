/*
 * Turns the argument list into a StartCommand by testing its first argument against each mode. The
 * size checks precede the reads of args[2] and args[3]; no match leaves the Normal default.
 */
#include "core/StartCommand.h"

StartCommand ParseStartCommand(const std::vector<std::string>& args) {
    StartCommand command;
    if (args.size() < 2) return command;
    const std::string& first = args[1];
    if (args.size() >= 3 && first == "--dumpui") {
        command.mode = StartMode::DumpUi;
        command.dumpFile = args[2];
    } else if (first == "--selftest-arcmon") {
        command.mode = StartMode::ArcMonitorSelfTest;
    } else if (args.size() >= 4 && first == "--plantest") {
        command.mode = StartMode::PlanTest;
        command.gcodeFile = args[2];
        command.outputBase = args[3];
    }
    return command;
}
