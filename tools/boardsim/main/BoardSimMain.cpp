// The board simulator as a program of its own:
//   boardsim [--address 127.0.0.1] [--port 2055] [--time-scale 1]
// It runs until Ctrl-C or SIGTERM and then stops cleanly.
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include "link/Ipv4Text.h"
#include "tools/boardsim/BoardSimulator.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void OnStopSignal(int) {
    stopRequested = 1;
}

bool ParsePort(std::string_view text, std::uint16_t& out) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value > 65535) return false;
    out = static_cast<std::uint16_t>(value);
    return true;
}

bool ParseScale(std::string_view text, double& out) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) || value <= 0) {
        return false;
    }
    out = value;
    return true;
}

int Usage() {
    std::fprintf(stderr, "usage: boardsim [--address 127.0.0.1] [--port 2055] [--time-scale 1]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    boardsim::SimulatorOptions options;
    options.address = 0x7F000001u;
    options.port = 2055;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        }
        if (i + 1 >= argc) return Usage();
        const std::string_view value = argv[++i];
        if (arg == "--address") {
            if (!IsValidIPv4(value) || ParseIPv4(value) == 0) {
                std::fprintf(stderr, "boardsim: not an IPv4 address: %s\n", argv[i]);
                return 2;
            }
            options.address = ParseIPv4(value);
        } else if (arg == "--port") {
            if (!ParsePort(value, options.port)) {
                std::fprintf(stderr, "boardsim: not a port: %s\n", argv[i]);
                return 2;
            }
        } else if (arg == "--time-scale") {
            if (!ParseScale(value, options.timeScale)) {
                std::fprintf(stderr, "boardsim: the time scale must be a positive number: %s\n", argv[i]);
                return 2;
            }
        } else {
            return Usage();
        }
    }

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    boardsim::BoardSimulator simulator(options);
    if (!simulator.Start()) {
        std::fprintf(stderr, "boardsim: cannot listen on %s:%u\n", IpToText(options.address).c_str(),
                     unsigned{options.port});
        return 1;
    }
    std::printf("boardsim: listening on %s:%u (time scale %g); Ctrl-C stops\n",
                IpToText(simulator.Address()).c_str(), unsigned{simulator.Port()}, options.timeScale);
    std::fflush(stdout);
    while (stopRequested == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    simulator.Stop();
    std::printf("boardsim: stopped\n");
    return 0;
}
