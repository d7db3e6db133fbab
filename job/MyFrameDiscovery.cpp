// The board discovery dialog, run by the connect flow when the board does not answer (UI thread,
// blocked with a busy cursor while the LAN discovery and the USB probe run): the discovery on the
// configured port and the default one, the report file, the choice among several boards, the
// operator's confirmation, and the USB probe offered when no board answered. An accepted board's
// address and port go into the working configuration and the settings page.
#include <wx/utils.h>

#include <filesystem>

#include "core/UiTexts.h"
#include "core/window/DialogSeams.h"
#include "core/window/UiTextControls.h"
#include "job/MyFrame.h"
#include "link/Ipv4Text.h"
#include "platform/ExecutableFolder.h"
#include "ui/RoundedEntry.h"

bool MyFrame::DiscoverLanUi() {
    const std::vector<std::uint16_t> ports = DiscoveryPorts(controllerConfig.port);
    const std::vector<AdapterEntry> adapters =
        discoverySources.adapters ? discoverySources.adapters() : std::vector<AdapterEntry>{};
    std::string report;
    std::vector<DiscoveredBoard> boards;
    {
        const wxBusyCursor busy;
        boards = DiscoverOnLan(adapters, ports, report, discoverySources.timing);
    }
    const std::string folder =
        discoverySources.reportFolder.empty() ? ExecutableFolder() : discoverySources.reportFolder;
    // The working folder when the executable's cannot take it.
    std::string reportPath = WriteDiscoveryReport(report, {folder, std::string()});
    if (reportPath.empty()) {
        std::error_code error;
        reportPath = std::filesystem::absolute(kDiscoveryReportFileName, error).string();
    }

    const std::string configured = IpToText(controllerConfig.ipAddress);
    std::optional<DiscoveredBoard> chosen;
    if (boards.size() >= 2) {
        SingleChoiceRequest request;
        request.message = Tr(wxT("message.discover_many"));
        request.caption = Tr(wxT("caption.discover_lan"));
        for (const DiscoveredBoard& board : boards) request.items.push_back(BoardChoiceText(board));
        const std::optional<int> pick = ShowSingleChoice(this, request);
        if (!pick || *pick < 0 || static_cast<std::size_t>(*pick) >= boards.size()) return false;
        chosen = boards[static_cast<std::size_t>(*pick)];
    } else if (boards.size() == 1) {
        chosen = boards.front();
    }
    if (chosen) {
        const wxString question = TrFormat(wxT("message.connect_found"), configured,
                                           IpToText(chosen->address), unsigned{chosen->port});
        if (ShowMessageText(this, question, Tr(wxT("caption.discover_lan")), wxYES_NO | wxICON_QUESTION) !=
            wxYES)
            return false;
        RefreshIpPortDisplay(chosen->address, chosen->port);
        return true;
    }

    const wxString none = TrFormat(wxT("message.discover_none"), AdapterListText(adapters),
                                   IpToText(kDefaultBoardAddress), unsigned{kDefaultBoardPort}) +
                          wxT("\n") + TrFormat(wxT("message.discover_log"), reportPath) + wxT("\n\n") +
                          Tr(wxT("message.connect_try_usb"));
    if (ShowMessageText(this, none, Tr(wxT("caption.discover_lan")), wxYES_NO | wxICON_WARNING) != wxYES)
        return false;

    std::string ipText;
    std::string portName;
    std::string message;
    std::uint16_t port = 0;
    bool found = false;
    {
        const wxBusyCursor busy;
        found = discoverySources.usbProbe && discoverySources.usbProbe(ipText, port, portName, message);
    }
    if (!found) {
        ShowMessageText(this, wxString::FromUTF8(message), Tr(wxT("caption.detect_ip")),
                        wxOK | wxICON_WARNING);
        return false;
    }
    const wxString question = TrFormat(wxT("message.connect_found"), configured, ipText, unsigned{port});
    if (ShowMessageText(this, question, Tr(wxT("caption.detect_ip")), wxYES_NO | wxICON_QUESTION) != wxYES)
        return false;
    RefreshIpPortDisplay(ParseIPv4(ipText), UsbBoardPort(port));
    return true;
}

void MyFrame::RefreshIpPortDisplay(std::uint32_t address, std::uint16_t port) {
    controllerConfig.ipAddress = address;
    controllerConfig.port = port;
    if (ipEntry) ipEntry->SetLabel(IpToText(address));
    if (portEntry) portEntry->SetLabel(wxString::Format(wxT("%u"), unsigned{port}));
}
