// The board discovery dialog's pieces that need no window: where it gets the adapters and the
// USB probe (replaced by tests, which must never reach the real network or serial ports), the
// ports it tries, the texts it shows and the report file it writes.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/BoardDiscovery.h"
#include "platform/NetworkAdapters.h"

inline constexpr char kDiscoveryReportFileName[] = "discover_log.txt";

struct DiscoverySources {
    std::function<std::vector<AdapterEntry>()> adapters;
    // FindControllerOverUsb: address text, port, port name and message out.
    std::function<bool(std::string&, std::uint16_t&, std::string&, std::string&)> usbProbe;
    DiscoveryTiming timing;
    // Where the report goes first; empty: the executable's folder.
    std::string reportFolder;
};
// The console's own: this machine's adapters and serial ports.
DiscoverySources ConsoleDiscoverySources();

// The configured port when it is set, then the default port unless already listed.
std::vector<std::uint16_t> DiscoveryPorts(std::uint16_t configuredPort);
// "    - %s: %s / %s\n" per adapter (description, address, mask), or "    - (ninguno)\n".
std::string AdapterListText(const std::vector<AdapterEntry>& adapters);
// "%s : %u": one item of the choice among several boards.
wxString BoardChoiceText(const DiscoveredBoard& board);
// The port a USB answer gives: its own when it is a valid port, else the default.
std::uint16_t UsbBoardPort(std::uint16_t reported);

// Writes the report (overwriting) into the first folder that takes it: the executable's folder
// may be read-only, so the working folder follows it. The full path written, or empty when no
// folder took it.
std::string WriteDiscoveryReport(const std::string& report, const std::vector<std::string>& folders);
