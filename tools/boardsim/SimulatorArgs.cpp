/*
 * Turns the command line into a SimulatorOptions in one pass over pairs of option and value, and
 * holds the usage text. The two local number parsers accept a text only when the number fills all
 * of it; addresses and link faults go to ParseIPv4 and ParseLinkFaults. The first bad argument
 * ends the pass, so options may be half filled then and are meant for use only with
 * ArgsResult::Run.
 */
#include "tools/boardsim/SimulatorArgs.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "link/Ipv4Text.h"

namespace boardsim {

namespace {

template <class T>
bool ParseWhole(std::string_view text, T& out) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use and still reports success, so the end
    // check is what refuses "20x". A number too large for T is an error too, and out keeps its
    // earlier value.
    if (error != std::errc{} || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

bool ParseScale(std::string_view text, double& out) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan" as doubles, hence the isfinite check.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) || value <= 0) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace

ArgsResult ParseSimulatorArgs(int argc, const char* const* argv, SimulatorOptions& options,
                              std::string& error) {
    options = SimulatorOptions{};
    options.address = 0x7F000001u;
    options.port = 2055;
    error.clear();
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Seen only in an option's place: in "--port --help" the second word is taken as the port
        // and refused.
        if (arg == "--help" || arg == "-h") return ArgsResult::Help;
        if (i + 1 >= argc) return ArgsResult::Error;
        const std::string_view value = argv[++i];
        const auto refuse = [&](const char* what) {
            error = std::string(what) + ": " + std::string(value);
            return ArgsResult::Error;
        };
        if (arg == "--address") {
            // A well-formed address that parses to 0 is refused as well.
            if (!IsValidIPv4(value) || ParseIPv4(value) == 0) return refuse("not an IPv4 address");
            options.address = ParseIPv4(value);
        } else if (arg == "--port") {
            if (!ParseWhole(value, options.port)) return refuse("not a port");
        } else if (arg == "--time-scale") {
            if (!ParseScale(value, options.timeScale))
                return refuse("the time scale must be a positive number");
        } else if (arg == "--seed") {
            if (!ParseWhole(value, options.link.seed)) return refuse("the seed must be a whole number");
        } else if (arg == "--to-board" || arg == "--to-console") {
            LinkFaults& faults = arg == "--to-board" ? options.link.toBoard : options.link.toConsole;
            if (!ParseLinkFaults(value, faults)) return refuse("not a faulty link");
        } else {
            return ArgsResult::Error;
        }
    }
    return ArgsResult::Run;
}

const char* SimulatorUsage() {
    return "usage: boardsim [--address 127.0.0.1] [--port 2055] [--time-scale 1]\n"
           "                [--seed 1] [--to-board FAULTS] [--to-console FAULTS]\n"
           "FAULTS: loss=P,duplicate=P,reorder=P,reorder-ms=MS,delay=MS,silence=P,silence-ms=MS\n"
           "        (P a chance per datagram from 0 to 1; any of them, in any order)\n";
}

}  // namespace boardsim
