// The input device layer on Linux: evdev keyboards under /dev/input, the XHC pendant as a raw HID
// device (/dev/hidrawN, found through /sys/class/hidraw), and an inotify watch on both folders.
//
// What is known about a device without opening it comes from sysfs (its name, ids, key bits and
// report descriptor are readable by everyone), so a device that cannot be opened can still be
// named, and a node that is no keyboard is never reported.
#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "platform/InputDevices.h"

namespace {

constexpr std::size_t kRecordSize = sizeof(input_event);
constexpr std::size_t kMaxReportSize = 16384;  // the kernel's largest HID report

// The whole of a small file (sysfs attributes, report descriptors); empty when it cannot be read.
std::string ReadSmallFile(const std::string& path) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

std::string TrimLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::uint16_t ReadSysfsHex(const std::string& path) {
    std::uint32_t value = 0;
    std::istringstream in(ReadSmallFile(path));
    in >> std::hex >> value;
    return static_cast<std::uint16_t>(value);
}

// Entry names of a folder that begin with `prefix`, sorted by their number ("event2" before
// "event10"); false when the folder cannot be read.
bool ListNumbered(const std::string& folder, const std::string& prefix, std::vector<std::string>& names) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > prefix.size() && name.rfind(prefix, 0) == 0 &&
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                        [](char c) { return c >= '0' && c <= '9'; }))
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return true;
}

bool TestBit(const std::uint8_t* bits, std::size_t size, unsigned bit) {
    return bit / 8 < size && ((bits[bit / 8] >> (bit % 8)) & 1);
}

bool HasKeyboardKeys(int fd) {
    std::array<std::uint8_t, (EV_MAX + 8) / 8> types{};
    if (::ioctl(fd, EVIOCGBIT(0, types.size()), types.data()) < 0) return false;
    if (!TestBit(types.data(), types.size(), EV_KEY)) return false;
    std::array<std::uint8_t, (KEY_MAX + 8) / 8> keys{};
    if (::ioctl(fd, EVIOCGBIT(EV_KEY, keys.size()), keys.data()) < 0) return false;
    for (unsigned code = 1; code <= 255; ++code)
        if (TestBit(keys.data(), keys.size(), code)) return true;
    return false;
}

class LinuxInputDeviceLayer : public InputDeviceLayer {
public:
    explicit LinuxInputDeviceLayer(const LinuxInputRoots& roots) : roots_(roots) {
        inotify_ = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (!inotify_.IsOpen()) return;
        devWatch_ = Watch(roots_.dev);
        inputWatch_ = Watch(roots_.input);
    }

    InputScan ScanKeyboards(const std::set<std::string>& openPaths) override {
        InputScan scan;
        std::vector<std::string> names;
        ListNumbered(roots_.input, "event", names);
        for (const std::string& node : names) {
            const std::string path = roots_.input + "/" + node;
            if (openPaths.count(path)) continue;
            InputDeviceInfo info = SysfsKeyboardInfo(node);
            info.path = path;
            const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                const int error = errno;
                // A node whose key bits sysfs shows is reported only when it is a keyboard.
                const std::string keyBits = ReadSmallFile(SysfsDevice(node) + "/capabilities/key");
                if (keyBits.empty() || SysfsKeyBitsHaveKeyboardKeys(keyBits))
                    scan.failed.push_back({info, error});
                continue;
            }
            UniqueFd owned(fd);
            if (!HasKeyboardKeys(fd)) continue;
            input_id id{};
            if (::ioctl(fd, EVIOCGID, &id) == 0) {
                info.vendorId = id.vendor;
                info.productId = id.product;
                char name[256] = {};
                if (::ioctl(fd, EVIOCGNAME(sizeof name - 1), name) >= 0) info.name = name;
                info.label = InputDeviceLabel(id.bustype, id.vendor, id.product, info.name);
            }
            // The pendant's dongle may also offer key events; its keys are read from its reports.
            if (info.vendorId == kXhcVendorId) continue;
            scan.opened.push_back(std::make_unique<InputDevice>(std::move(owned), info));
        }
        return scan;
    }

    InputScan ScanPendants(const std::set<std::string>& openPaths) override {
        InputScan scan;
        std::vector<std::string> names;
        scan.listed = ListNumbered(roots_.hidrawClass, "hidraw", names) && !names.empty();
        for (const std::string& node : names) {
            const std::string device = roots_.hidrawClass + "/" + node + "/device";
            const HidUevent uevent = ParseHidUevent(ReadSmallFile(device + "/uevent"));
            if (!uevent.ok || uevent.vendor != kXhcVendorId) continue;
            const std::string path = roots_.dev + "/" + node;
            if (openPaths.count(path)) continue;
            const std::string descriptor = ReadSmallFile(device + "/report_descriptor");
            const HidDescriptorSummary summary = ScanHidDescriptor(
                std::span(reinterpret_cast<const std::uint8_t*>(descriptor.data()), descriptor.size()));
            InputDeviceInfo info;
            info.kind = InputDeviceKind::Pendant;
            info.path = path;
            info.name = uevent.name;
            info.label = InputDeviceLabel(uevent.bus, uevent.vendor, uevent.product, uevent.name);
            info.vendorId = uevent.vendor;
            info.productId = uevent.product;
            info.usagePage = summary.usagePage;
            info.usage = summary.usage;
            info.prependReportId = !summary.reportIds;
            const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                scan.failed.push_back({info, errno});
                continue;
            }
            scan.opened.push_back(std::make_unique<InputDevice>(UniqueFd(fd), info));
        }
        return scan;
    }

    int HotplugFd() override { return inotify_.Get(); }

    HotplugChange ReadHotplug() override {
        HotplugChange change;
        if (!inotify_.IsOpen()) return change;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(inotify_.Get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                inotify_event event;
                std::memcpy(&event, buffer + offset, sizeof event);
                const std::string name =
                    event.len > 0 ? std::string(buffer + offset + sizeof(inotify_event)) : std::string();
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
                if (event.mask & (IN_ATTRIB | IN_MOVED_TO)) change.settled = true;
                if (event.wd == inputWatch_ && name.rfind("event", 0) == 0) change.keyboards = true;
                if (event.wd == devWatch_ && name.rfind("hidraw", 0) == 0) change.pendants = true;
                // The input folder appears with the first input device.
                if (event.wd == devWatch_ && roots_.dev + "/" + name == roots_.input && inputWatch_ < 0) {
                    inputWatch_ = Watch(roots_.input);
                    change.keyboards = true;
                }
            }
        }
        return change;
    }

private:
    int Watch(const std::string& folder) {
        return ::inotify_add_watch(inotify_.Get(), folder.c_str(), IN_CREATE | IN_ATTRIB | IN_MOVED_TO);
    }

    std::string SysfsDevice(const std::string& node) const {
        return roots_.inputClass + "/" + node + "/device";
    }

    // Name, ids and label as sysfs gives them (for a device that cannot be opened).
    InputDeviceInfo SysfsKeyboardInfo(const std::string& node) const {
        InputDeviceInfo info;
        const std::string device = SysfsDevice(node);
        info.name = TrimLine(ReadSmallFile(device + "/name"));
        info.vendorId = ReadSysfsHex(device + "/id/vendor");
        info.productId = ReadSysfsHex(device + "/id/product");
        info.label =
            InputDeviceLabel(ReadSysfsHex(device + "/id/bustype"), info.vendorId, info.productId, info.name);
        return info;
    }

    LinuxInputRoots roots_;
    UniqueFd inotify_;
    int devWatch_ = -1;
    int inputWatch_ = -1;
};

}  // namespace

InputDevice::InputDevice(UniqueFd fd, InputDeviceInfo info) : fd_(std::move(fd)), info_(std::move(info)) {}

InputDevice::~InputDevice() = default;

InputReadStatus InputDevice::ReadEvents(std::vector<InputEventRecord>& out) {
    std::array<std::uint8_t, kRecordSize * 64> buffer;
    for (;;) {
        const ssize_t n = ::read(fd_.Get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return InputReadStatus::Ok;
        if (n <= 0) return InputReadStatus::Gone;
        partial_.insert(partial_.end(), buffer.begin(), buffer.begin() + n);
        std::size_t used = 0;
        for (; used + kRecordSize <= partial_.size(); used += kRecordSize) {
            input_event event;
            std::memcpy(&event, partial_.data() + used, kRecordSize);
            out.push_back({event.type, event.code, event.value});
        }
        partial_.erase(partial_.begin(), partial_.begin() + static_cast<std::ptrdiff_t>(used));
    }
}

InputReadStatus InputDevice::ReadReports(std::vector<std::vector<std::uint8_t>>& out) {
    std::vector<std::uint8_t> buffer(kMaxReportSize);
    for (;;) {
        const ssize_t n = ::read(fd_.Get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return InputReadStatus::Ok;
        if (n <= 0) return InputReadStatus::Gone;
        std::vector<std::uint8_t> report;
        report.reserve(static_cast<std::size_t>(n) + 1);
        if (info_.prependReportId) report.push_back(0x00);
        report.insert(report.end(), buffer.begin(), buffer.begin() + n);
        out.push_back(std::move(report));
    }
}

bool InputDevice::KeysDown(std::vector<std::uint16_t>& codes) {
    std::array<std::uint8_t, (KEY_MAX + 8) / 8> bits{};
    if (::ioctl(fd_.Get(), EVIOCGKEY(bits.size()), bits.data()) < 0) return false;
    codes.clear();
    for (unsigned code = 0; code <= KEY_MAX; ++code)
        if (TestBit(bits.data(), bits.size(), code)) codes.push_back(static_cast<std::uint16_t>(code));
    return true;
}

std::optional<bool> InputDevice::NumLockLed() {
    std::array<std::uint8_t, (LED_MAX + 8) / 8> supported{};
    if (::ioctl(fd_.Get(), EVIOCGBIT(EV_LED, supported.size()), supported.data()) < 0) return std::nullopt;
    if (!TestBit(supported.data(), supported.size(), LED_NUML)) return std::nullopt;
    std::array<std::uint8_t, (LED_MAX + 8) / 8> lit{};
    if (::ioctl(fd_.Get(), EVIOCGLED(lit.size()), lit.data()) < 0) return std::nullopt;
    return TestBit(lit.data(), lit.size(), LED_NUML);
}

std::unique_ptr<InputDeviceLayer> MakeLinuxInputDeviceLayer(const LinuxInputRoots& roots) {
    return std::make_unique<LinuxInputDeviceLayer>(roots);
}
