/*
 * Supplies the windowless parts of board discovery: the real adapter and USB sources, the ports to
 * try, the display texts and the report file. The sources are plain callables, so a caller can
 * swap them without touching the rest.
 */
#include "job/logic/DiscoveryDialog.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "link/ControllerConfig.h"
#include "link/Ipv4Text.h"
#include "link/UsbProbe.h"

// Only the two callables are set; timing and reportFolder keep their defaults.
DiscoverySources ConsoleDiscoverySources() {
    DiscoverySources sources;
    sources.adapters = [] { return ListAdapters(); };
    sources.usbProbe = [](std::string& ipText, std::uint16_t& port, std::string& portName,
                          std::string& message) {
        return FindControllerOverUsb(ipText, port, portName, message);
    };
    return sources;
}

// The configured port comes first and is not repeated if it equals the default; with 0 the list
// holds the default alone.
std::vector<std::uint16_t> DiscoveryPorts(std::uint16_t configuredPort) {
    std::vector<std::uint16_t> ports;
    if (configuredPort != 0) ports.push_back(configuredPort);
    if (std::find(ports.begin(), ports.end(), kDefaultBoardPort) == ports.end())
        ports.push_back(kDefaultBoardPort);
    return ports;
}

std::string AdapterListText(const std::vector<AdapterEntry>& adapters) {
    if (adapters.empty()) return "    - (ninguno)\n";
    std::string text;
    for (const AdapterEntry& a : adapters)
        text += "    - " + a.description + ": " + IpToText(a.address) + " / " + IpToText(a.mask) + "\n";
    return text;
}

wxString BoardChoiceText(const DiscoveredBoard& board) {
    return wxString::Format(wxT("%s : %u"), wxString::FromAscii(IpToText(board.address).c_str()),
                            unsigned{board.port});
}

std::uint16_t UsbBoardPort(std::uint16_t reported) {
    return reported != 0 ? reported : kDefaultBoardPort;
}

std::string WriteDiscoveryReport(const std::string& report, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        // The error_code overloads report a bad path here instead of throwing, so the loop can
        // move on to the next folder.
        std::error_code error;
        const std::filesystem::path base =
            folder.empty() ? std::filesystem::current_path(error) : std::filesystem::path(folder);
        const std::filesystem::path path = std::filesystem::absolute(base / kDiscoveryReportFileName, error);
        if (error) continue;
        std::ofstream out(path, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!out.is_open()) continue;
        out << report;
        // Closing flushes the buffer, so a failed write shows in the stream state before the path
        // is reported as written.
        out.close();
        if (out) return path.string();
    }
    return {};
}
