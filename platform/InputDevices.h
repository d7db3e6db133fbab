// The keyboards and XHC pendants the remote reader watches: one open device each, the scans that
// find them and the hot-plug watch. Keyboards are evdev devices, pendants HID devices of vendor
// 0x10CE read raw. Both are read without blocking and never grabbed, so every key still reaches
// the window that has the focus.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"

inline constexpr std::uint16_t kXhcVendorId = 0x10CE;

enum class InputDeviceKind { Keyboard, Pendant };

// One evdev record as the kernel queues it (its time stamp is not used).
struct InputEventRecord {
    std::uint16_t type = 0;
    std::uint16_t code = 0;
    std::int32_t value = 0;

    bool operator==(const InputEventRecord&) const = default;
};
inline constexpr std::uint16_t kEvSyn = 0;
inline constexpr std::uint16_t kEvKey = 1;
inline constexpr std::uint16_t kSynReport = 0;
inline constexpr std::uint16_t kSynDropped = 3;

struct InputDeviceInfo {
    InputDeviceKind kind = InputDeviceKind::Keyboard;
    std::string path;   // "/dev/input/event3", "/dev/hidraw1"
    std::string name;   // the device's own name, as the system gives it
    std::string label;  // "VID_%04X&PID_%04X" for USB and Bluetooth devices, else the upper-cased name
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t usagePage = 0;  // pendants: of the first collection of the report descriptor
    std::uint16_t usage = 0;
    bool prependReportId = false;  // pendants without report ids: a 0x00 byte goes in front of each
};

enum class InputReadStatus {
    Ok,    // everything that waited was read (possibly nothing)
    Gone,  // unplugged, end of the stream or a read error: the device is to be closed
};

// One open keyboard or pendant; owns its descriptor.
class InputDevice {
public:
    InputDevice(UniqueFd fd, InputDeviceInfo info);
    virtual ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    const InputDeviceInfo& Info() const { return info_; }
    int Fd() const { return fd_.Get(); }

    // Keyboards: every record that waits, in order; a record split across reads is completed by
    // the next read.
    InputReadStatus ReadEvents(std::vector<InputEventRecord>& out);
    // Pendants: every report that waits (one per read), with the report-id byte in front.
    InputReadStatus ReadReports(std::vector<std::vector<std::uint8_t>>& out);

    // Keyboards: the key codes held now (EVIOCGKEY); false when the device cannot say. The kernel
    // drops this descriptor's unread key records when it answers, so it is asked only to
    // resynchronise after the kernel reported lost records (SYN_DROPPED).
    virtual bool KeysDown(std::vector<std::uint16_t>& codes);
    // Keyboards: the NumLock LED; nothing when the device has none or cannot say.
    virtual std::optional<bool> NumLockLed();

private:
    UniqueFd fd_;
    InputDeviceInfo info_;
    std::vector<std::uint8_t> partial_;  // the start of a record a read cut off
};

// A device that exists but could not be opened.
struct InputOpenFailure {
    InputDeviceInfo info;  // what is known without opening it
    int error = 0;         // errno of the open
};

struct InputScan {
    std::vector<std::unique_ptr<InputDevice>> opened;
    std::vector<InputOpenFailure> failed;
    // Pendants: false when the system's list of HID devices could not be read or was empty.
    bool listed = true;
};

// What the hot-plug watch saw since it was last read.
struct HotplugChange {
    bool keyboards = false;  // an event device appeared or changed
    bool pendants = false;   // a raw HID device appeared or changed
    // A device node's owner or mode changed (or a node was moved in): the system has finished
    // setting it up, so a device that still cannot be opened will stay so.
    bool settled = false;
};

class InputDeviceLayer {
public:
    virtual ~InputDeviceLayer() = default;
    // The keyboards present now whose paths are not in `openPaths`: opened, or why not.
    virtual InputScan ScanKeyboards(const std::set<std::string>& openPaths) = 0;
    // The pendants (raw HID devices of vendor 0x10CE) likewise.
    virtual InputScan ScanPendants(const std::set<std::string>& openPaths) = 0;
    // A descriptor that becomes readable when devices come or change; -1 without a watch.
    virtual int HotplugFd() = 0;
    // Reads (and so clears) what the watch saw.
    virtual HotplugChange ReadHotplug() = 0;
};

// Where the Linux layer looks; tests point it at folders of their own.
struct LinuxInputRoots {
    std::string input = "/dev/input";
    std::string inputClass = "/sys/class/input";
    std::string hidrawClass = "/sys/class/hidraw";
    std::string dev = "/dev";
};
std::unique_ptr<InputDeviceLayer> MakeLinuxInputDeviceLayer(const LinuxInputRoots& roots = {});

// ---- pieces of the Linux layer, free of the system

// "VID_%04X&PID_%04X" for USB (bus 0x03) and Bluetooth (bus 0x05) devices, the same 17 characters
// as the other platform's device names carry; else the name in upper case.
std::string InputDeviceLabel(std::uint16_t bus, std::uint16_t vendor, std::uint16_t product,
                             const std::string& name);

// Whether a sysfs "capabilities/key" text (hexadecimal words, most significant first, each the
// width of a long) has any keyboard key (codes 1 to 255).
bool SysfsKeyBitsHaveKeyboardKeys(const std::string& text);

struct HidDescriptorSummary {
    std::uint16_t usagePage = 0;  // of the first collection
    std::uint16_t usage = 0;
    bool reportIds = false;  // the reports begin with a report-id byte
};
HidDescriptorSummary ScanHidDescriptor(std::span<const std::uint8_t> descriptor);

// The HID_ID ("0003:000010CE:0000EB93") and HID_NAME lines of a HID device's uevent file.
struct HidUevent {
    bool ok = false;
    std::uint16_t bus = 0;
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::string name;
};
HidUevent ParseHidUevent(const std::string& text);

// The system's text for an errno value ("Permission denied").
std::string InputErrorText(int error);
