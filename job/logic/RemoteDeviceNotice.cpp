/*
 * Picks out the failed input devices not told before and joins them into one text.
 */
#include "job/logic/RemoteDeviceNotice.h"

std::vector<UnreadableDevice> DevicesToTell(std::set<std::string>& toldPaths,
                                            const std::vector<UnreadableDevice>& failed) {
    std::vector<UnreadableDevice> tell;
    // insert().second is true just for a path not yet in the set, so a repeat, or a known path
    // with a new reason, is left out.
    for (const UnreadableDevice& device : failed)
        if (toldPaths.insert(device.path).second) tell.push_back(device);
    return tell;
}

wxString UnreadableDevicesText(const std::vector<UnreadableDevice>& devices) {
    wxString text;
    for (const UnreadableDevice& device : devices) {
        if (!text.empty()) text += wxT("; ");
        const wxString where =
            wxString::FromUTF8(device.path) + wxT(": ") + wxString::FromUTF8(device.reason);
        text += device.name.empty() ? where : wxString::FromUTF8(device.name) + wxT(" (") + where + wxT(")");
    }
    return text;
}
