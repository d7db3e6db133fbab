// The board simulator as a program of its own (the options: tools/boardsim/SimulatorArgs.h).
// It runs until Ctrl-C or SIGTERM and then stops cleanly.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "link/Ipv4Text.h"
#include "tools/boardsim/BoardSimulator.h"
#include "tools/boardsim/SimulatorArgs.h"

namespace {

// volatile sig_atomic_t is the type a signal handler may write; the waiting loop reads it afresh
// on each pass.
volatile std::sig_atomic_t stopRequested = 0;

// Only sets the flag: stopping threads or printing is not allowed inside a signal handler, so main
// does both.
extern "C" void OnStopSignal(int) {
    stopRequested = 1;
}

}  // namespace

int main(int argc, char** argv) {
    boardsim::SimulatorOptions options;
    std::string error;
    switch (boardsim::ParseSimulatorArgs(argc, argv, options, error)) {
        case boardsim::ArgsResult::Help:
            std::fputs(boardsim::SimulatorUsage(), stderr);
            return 0;
        case boardsim::ArgsResult::Error:
            if (!error.empty()) std::fprintf(stderr, "boardsim: %s\n", error.c_str());
            std::fputs(boardsim::SimulatorUsage(), stderr);
            return 2;
        case boardsim::ArgsResult::Run:
            break;
    }

    // Installed before Start, so a Ctrl-C during the start is remembered and ends the waiting loop
    // at its first check.
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    boardsim::BoardSimulator simulator(options);
    if (!simulator.Start()) {
        std::fprintf(stderr, "boardsim: cannot listen on %s:%u\n", IpToText(options.address).c_str(),
                     unsigned{options.port});
        return 1;
    }
    // Address and port are asked from the running simulator, not from the options.
    std::printf("boardsim: listening on %s:%u (time scale %g); Ctrl-C stops\n",
                IpToText(simulator.Address()).c_str(), unsigned{simulator.Port()}, options.timeScale);
    if (!options.link.toBoard.Sound() || !options.link.toConsole.Sound()) {
        std::printf("boardsim: faulty link, seed %llu\n", static_cast<unsigned long long>(options.link.seed));
    }
    // Output to a pipe or file is held in a buffer; without the flush a script waiting for the
    // listening line would not see it.
    std::fflush(stdout);
    while (stopRequested == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Reached up to about 50 ms after the signal, as the flag is checked between sleeps.
    simulator.Stop();
    std::printf("boardsim: stopped\n");
    return 0;
}
