// Keyboards and pendants a test plugs in, types on and pulls out, behind the remote reader's
// device layer: a keyboard is a pipe of evdev records, a pendant one end of a SOCK_SEQPACKET pair
// (one report per message), the hot-plug watch a pipe. The reader owns the reading ends as it owns
// real devices; unplugging closes the test's end, as a pulled device ends its descriptor.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/InputDevices.h"

namespace fakeinput {

// What the device answers besides its records, and the test's end of it.
struct FakeDeviceState {
    InputDeviceInfo info;
    UniqueFd testEnd;
    UniqueFd readerEnd;  // until the layer hands it out
    std::set<std::uint16_t> keysDown;
    bool keysKnown = true;        // false: EVIOCGKEY fails
    std::optional<bool> numLock;  // nothing: no NumLock LED
};

class FakeKeyboard {
public:
    explicit FakeKeyboard(std::shared_ptr<FakeDeviceState> state) : state_(std::move(state)) {}
    // One key change followed by SYN_REPORT (value 1 press, 0 release, 2 repeat).
    void Key(std::uint16_t code, std::int32_t value);
    // Records as given.
    void Records(const std::vector<InputEventRecord>& records);
    // The key state and the NumLock LED the device reports.
    FakeDeviceState& State() { return *state_; }
    // Closes the test's end: the reader sees the device go.
    void Unplug() { state_->testEnd.Reset(); }
    // Whether the reader has closed its end.
    bool ReaderClosed() const;
    const std::string& Label() const { return state_->info.label; }

private:
    std::shared_ptr<FakeDeviceState> state_;
};

class FakePendant {
public:
    explicit FakePendant(std::shared_ptr<FakeDeviceState> state) : state_(std::move(state)) {}
    // One report as the device sends it (before the report-id byte the layer may put in front).
    void Report(const std::vector<std::uint8_t>& bytes);
    void Unplug() { state_->testEnd.Reset(); }
    bool ReaderClosed() const;
    const std::string& Label() const { return state_->info.label; }

private:
    std::shared_ptr<FakeDeviceState> state_;
};

// The devices of one test. Devices added before the reader scans are found by that scan; devices
// added later are found after Hotplug().
class FakeInputWorld : public std::enable_shared_from_this<FakeInputWorld> {
public:
    FakeInputWorld();

    FakeKeyboard AddKeyboard(const std::string& path, const std::string& label, const std::string& name = "");
    // Reports without report ids unless `reportIds`: the layer puts the 0x00 in front.
    FakePendant AddPendant(const std::string& path, const std::string& label, std::uint16_t product = 0xEB93,
                           bool reportIds = false);
    // A device that exists but cannot be opened (errno `error`).
    void AddUnreadable(InputDeviceKind kind, const std::string& path, const std::string& name, int error);
    // The system's HID list cannot be read.
    bool pendantListReadable = true;

    // Tells the reader's hot-plug watch that devices came (or their nodes settled).
    void Hotplug(const HotplugChange& change);
    // How often the reader has read the hot-plug watch.
    int HotplugReads() const { return hotplugReads_; }

    // The layer keeps the world alive.
    std::unique_ptr<InputDeviceLayer> MakeLayer();

private:
    friend class FakeLayer;
    std::vector<std::shared_ptr<FakeDeviceState>> devices_;
    std::vector<InputOpenFailure> failures_;
    UniqueFd hotplugRead_;
    UniqueFd hotplugWrite_;
    HotplugChange pending_;
    int hotplugReads_ = 0;
};

// One keyboard nobody types on: the reader then has the keys, as where the console may read its
// keyboards, and the console says nothing about missing devices.
std::shared_ptr<FakeInputWorld> WorldWithAnIdleKeyboard();

}  // namespace fakeinput
