// The reader of the keyboard remote and the XHC pendant: every keyboard of the computer and every
// pendant, read also while the console is in the background, filtered down to one active key at
// a time (Escape always passes), pendant reports turned into presses and releases, each delivered
// to the top window as an EVT_MANDO_KEY_DOWN or EVT_MANDO_KEY_UP event by a deferred call. While
// it can read no keyboard, the keys typed in the console's own windows stand for the keyboards.
//
// UI thread only: the devices are watched with the event loop's descriptor sources, the deferred
// calls run on it, nothing is locked.
#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "job/logic/RemoteReaderFilter.h"
#include "platform/InputDevices.h"

// Where every line of the reader goes; null until the main window installs LogMandoLine, and
// while it is null nothing is logged.
using RemoteLogSink = void (*)(const wxString& line);
extern RemoteLogSink remoteLogSink;

struct RemoteReaderContext {
    // Whether one of the console's windows is in front.
    std::function<bool()> consoleInFront;
    // The label of the learned keyboard remote (empty: none).
    std::function<wxString()> learnedDevice;
    // Whether a key the window pressed (its toolkit key code) is still down; without it every
    // such key counts as down until its release.
    std::function<bool(std::int32_t keyCode)> windowKeyDown;
};

class CncRemote {
public:
    CncRemote(std::unique_ptr<InputDeviceLayer> devices, RemoteReaderContext context);
    ~CncRemote();
    CncRemote(const CncRemote&) = delete;
    CncRemote& operator=(const CncRemote&) = delete;

    // Opens every keyboard present and from then on every keyboard plugged in.
    void RegisterKeyboards();
    // Opens every pendant present and from then on every pendant plugged in; logs what it found.
    void RegisterPendants();

    // Queues the event (window id 0, the code as its integer, the label as its string) for the
    // top window.
    void EmitMando(wxEventType type, std::int32_t code, const wxString& label);

    std::size_t OpenKeyboardCount() const;
    std::size_t OpenPendantCount() const;

    // A key of the console's own windows, by the toolkit key code they saw, pressed (auto-repeat
    // included) or released. Escape's press always goes on, the emergency stop typed in the
    // console whatever the devices do. The other keys go on only while no keyboard can be read:
    // the window then stands for the keyboards the reader cannot see, filtered as one of them (one
    // active key, auto-repeat swallowed), without a device label. A release of a key the window
    // pressed always goes on.
    void WindowKey(std::int32_t keyCode, bool down);
    // The window lost the focus and sees no release any more: every key it holds is released now.
    void WindowFocusLost();

    // Virtual key held on any keyboard, 0 = none.
    std::int32_t teclaActiva = 0;
    // Key byte of the pendant's last report, 0 = no pendant key held.
    std::uint8_t lastPendantCode = 0;

private:
    class Watch;
    struct Device;

    void StartHotplugWatch();
    void OnHotplug();
    void ScanKeyboards(bool tellFailures);
    void ScanPendants(bool logAbsence, bool tellFailures);
    void AddDevice(std::unique_ptr<InputDevice> input);
    void TellUnreadable(const std::vector<InputOpenFailure>& failed);
    void WindowKeyChange(std::int32_t vk, std::int32_t keyCode, bool down);
    std::set<std::string> OpenPaths() const;

    void OnDeviceReadable(Device* device);
    void ReadKeyboard(Device& device);
    void ReadPendant(Device& device);
    void KeyChange(Device& device, std::uint16_t code, bool down);
    void Resync(Device& device);
    void DeviceGone(Device& device);
    bool KeyHeldAnywhere(std::int32_t vk) const;
    bool NumLockOn() const;
    void Deliver(RemoteReaderOutput&& out, const wxString& label, bool mayLog);
    bool MayLog(std::int32_t code, const wxString& label) const;
    void Log(const std::string& line) const;

    std::unique_ptr<InputDeviceLayer> layer_;
    RemoteReaderContext context_;
    std::vector<std::unique_ptr<Device>> devices_;
    // Devices that went away while their own watch was reporting: freed at the next report.
    std::vector<std::unique_ptr<Device>> retired_;
    const Device* activeKeyDevice_ = nullptr;   // the keyboard that pressed teclaActiva
    const Device* pendantKeyDevice_ = nullptr;  // the pendant that holds lastPendantCode
    std::unique_ptr<Watch> hotplugWatch_;
    bool keyboardsRegistered_ = false;
    bool pendantsRegistered_ = false;
    std::set<std::string> toldPaths_;  // unreadable devices the operator was told about
    bool toldNoKeyboard_ = false;      // the operator was told that no keyboard was found
    // Virtual keys the window pressed and has not released, with the toolkit key that pressed them.
    std::map<std::int32_t, std::int32_t> windowHeld_;
};

// (Re)opens the XHC pendants (the main window at construction, the settings page when the
// pendant is chosen as the remote type).
void RegisterXhcPendant(CncRemote& remote);

// Runs on the UI thread for each emitted event: the application's top window processes it at
// once; without a top window it is dropped.
void DispatchMandoEvent(const wxCommandEvent& event);

// Whether one of the console's top-level windows is active (in front).
bool ConsoleWindowInFront();

// The device layer the main window's reader uses: the system's, or what the test hook makes.
std::unique_ptr<InputDeviceLayer> MakeRemoteDeviceLayer();
// Tests give devices of their own; an empty hook restores the system's. Returns the previous hook.
using RemoteDeviceLayerHook = std::function<std::unique_ptr<InputDeviceLayer>()>;
RemoteDeviceLayerHook SetRemoteDeviceLayerHook(RemoteDeviceLayerHook hook);
