// The operator's notice about input devices the remote reader cannot open: without them the
// Escape key does not stop the machine while the console is in the background. Each device is
// told once per run, so a device that keeps failing never raises a notice again.
#pragma once

#include <wx/string.h>

#include <set>
#include <string>
#include <vector>

struct UnreadableDevice {
    std::string path;    // "/dev/input/event3"
    std::string name;    // the device's name, empty when unknown
    std::string reason;  // why it cannot be opened ("Permission denied")
};

// The devices of `failed` not told yet; they count as told from now on.
std::vector<UnreadableDevice> DevicesToTell(std::set<std::string>& toldPaths,
                                            const std::vector<UnreadableDevice>& failed);

// "name (path: reason)" per device, joined by "; " (the path alone when the name is unknown).
wxString UnreadableDevicesText(const std::vector<UnreadableDevice>& devices);
