// The remote reader on the UI thread. Each open device has an event-loop source on its descriptor;
// a report reads everything that waits and runs it through the filters in order. The hot-plug
// watch opens devices as they appear; a device that goes away is closed, and when it held the
// active key (or the pendant's key) that key's release is emitted, so no jog keeps running.
//
// Keyboards: the reader keeps, per device, the keys it holds with the virtual key each press had
// (a release always names the key its press named, whatever NumLock did meanwhile). "Is this key
// still down" is answered from that record, which is exact as long as no record is lost: asking
// the kernel (EVIOCGKEY) would drop the descriptor's unread key records, an Escape among them.
// When the kernel reports lost records (SYN_DROPPED) the records up to the next SYN_REPORT are
// skipped and the key state is asked for then: a held key that is up now is released, an Escape
// that is down now is passed on, any other key down now counts as held without being pressed.
#include "job/CncRemote.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <map>
#include <utility>

#include "core/LogChannels.h"
#include "core/PrintfText.h"
#include "core/UiTexts.h"
#include "job/FrameEvents.h"
#include "job/logic/RemoteDeviceNotice.h"
#include "job/logic/RemoteKeyCodes.h"
#include "job/logic/RemoteKeyRules.h"
#include "platform/InputKeyCodes.h"

RemoteLogSink remoteLogSink = nullptr;

namespace {

constexpr std::uint16_t kKeyEscape = 1;  // the evdev code of Escape

RemoteDeviceLayerHook& DeviceLayerHook() {
    static RemoteDeviceLayerHook hook;
    return hook;
}

}  // namespace

// An event-loop source on one descriptor, reporting only "readable" (which includes a hang-up), so
// the loop calls nothing of it after the report that may end it.
class CncRemote::Watch : public wxEventLoopSourceHandler {
public:
    Watch(int fd, std::function<void()> onReadable) : onReadable_(std::move(onReadable)) {
        if (wxTheApp && fd >= 0)
            source_.reset(wxEventLoopBase::AddSourceForFD(fd, this, wxEVENT_SOURCE_INPUT));
    }
    ~Watch() override = default;
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Deleting the source ends the watch.
    void Stop() { source_.reset(); }
    void OnReadWaiting() override { onReadable_(); }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

private:
    std::function<void()> onReadable_;
    std::unique_ptr<wxEventLoopSource> source_;
};

struct CncRemote::Device {
    std::unique_ptr<InputDevice> input;  // declared before the watch: the watch goes first
    std::unique_ptr<Watch> watch;
    wxString label;
    bool pendant = false;
    bool seen = false;                           // a key or report came from it
    bool dropping = false;                       // records were lost: skip up to the next SYN_REPORT
    std::map<std::uint16_t, std::int32_t> held;  // keyboard code -> the virtual key of its press
};

CncRemote::CncRemote(std::unique_ptr<InputDeviceLayer> devices, RemoteReaderContext context)
    : layer_(std::move(devices)), context_(std::move(context)) {}

CncRemote::~CncRemote() {
    hotplugWatch_.reset();
    devices_.clear();
    retired_.clear();
}

void CncRemote::RegisterKeyboards() {
    keyboardsRegistered_ = true;
    StartHotplugWatch();
    ScanKeyboards(true);
}

void CncRemote::RegisterPendants() {
    pendantsRegistered_ = true;
    StartHotplugWatch();
    ScanPendants(true, true);
}

void RegisterXhcPendant(CncRemote& remote) {
    remote.RegisterPendants();
}

std::size_t CncRemote::OpenKeyboardCount() const {
    return static_cast<std::size_t>(
        std::count_if(devices_.begin(), devices_.end(), [](const auto& d) { return !d->pendant; }));
}

std::size_t CncRemote::OpenPendantCount() const {
    return devices_.size() - OpenKeyboardCount();
}

void CncRemote::StartHotplugWatch() {
    if (hotplugWatch_ || !layer_) return;
    hotplugWatch_ = std::make_unique<Watch>(layer_->HotplugFd(), [this] { OnHotplug(); });
}

void CncRemote::OnHotplug() {
    retired_.clear();
    const HotplugChange change = layer_->ReadHotplug();
    // A node just created may still be waiting for its owner and mode: it is reported as
    // unreadable only once the system has set them (or the start-up scan found it so).
    if (change.keyboards && keyboardsRegistered_) ScanKeyboards(change.settled);
    if (change.pendants && pendantsRegistered_) ScanPendants(false, change.settled);
}

std::set<std::string> CncRemote::OpenPaths() const {
    std::set<std::string> paths;
    for (const auto& device : devices_) paths.insert(device->input->Info().path);
    return paths;
}

void CncRemote::AddDevice(std::unique_ptr<InputDevice> input) {
    auto device = std::make_unique<Device>();
    device->pendant = input->Info().kind == InputDeviceKind::Pendant;
    device->label = wxString::FromUTF8(input->Info().label);
    Device* raw = device.get();
    const int fd = input->Fd();
    device->input = std::move(input);
    device->watch = std::make_unique<Watch>(fd, [this, raw] { OnDeviceReadable(raw); });
    devices_.push_back(std::move(device));
}

void CncRemote::ScanKeyboards(bool tellFailures) {
    if (!layer_) return;
    InputScan scan = layer_->ScanKeyboards(OpenPaths());
    const bool noneFound = scan.opened.empty() && scan.failed.empty() && OpenKeyboardCount() == 0;
    for (auto& input : scan.opened) AddDevice(std::move(input));
    if (tellFailures) TellUnreadable(scan.failed);
    // Nothing to read at all (a system without input devices): the keys then act only through the
    // console's own windows, which the operator hears once.
    if (noneFound && tellFailures && !toldNoKeyboard_) {
        toldNoKeyboard_ = true;
        WarnAndLog(Tr(wxT("log.remote_no_keyboard")));
    }
}

void CncRemote::ScanPendants(bool logAbsence, bool tellFailures) {
    if (!layer_) return;
    InputScan scan = layer_->ScanPendants(OpenPaths());
    if (!scan.listed && logAbsence) {
        Log("XHC: no se pudo enumerar dispositivos Raw Input (o lista vacia)");
        return;
    }
    for (auto& input : scan.opened) {
        const InputDeviceInfo& info = input->Info();
        Log(PrintfText(
            "XHC pendant DETECTADO VID=0x%04X PID=0x%04X usagePage=0x%04X usage=0x%04X -> registrado "
            "(mueve el volante para volcar bytes)",
            info.vendorId, info.productId, info.usagePage, info.usage));
        AddDevice(std::move(input));
    }
    for (const InputOpenFailure& failure : scan.failed)
        Log(PrintfText(
            "XHC pendant hallado pero RegisterRawInputDevices fallo (usagePage=0x%04X usage=0x%04X)",
            failure.info.usagePage, failure.info.usage));
    if (logAbsence && OpenPendantCount() == 0)
        Log(PrintfText(
            "XHC pendant NO encontrado (familia VID=0x%04X). Enchufa el dongle ANTES de abrir la app.",
            kXhcVendorId));
    if (tellFailures) TellUnreadable(scan.failed);
}

// Without these devices no key acts while another program is in front (Escape neither) and a
// pendant among them does not work: the operator hears of each device once.
void CncRemote::TellUnreadable(const std::vector<InputOpenFailure>& failed) {
    std::vector<UnreadableDevice> devices;
    for (const InputOpenFailure& failure : failed)
        devices.push_back({failure.info.path, failure.info.name, InputErrorText(failure.error)});
    const std::vector<UnreadableDevice> tell = DevicesToTell(toldPaths_, devices);
    if (!tell.empty())
        WarnAndLog(TrFormat(wxT("log.remote_devices_unreadable"), UnreadableDevicesText(tell)));
}

void CncRemote::OnDeviceReadable(Device* device) {
    // Reports do not nest, so a device retired by an earlier report is off the stack by now.
    retired_.clear();
    if (!device->seen) {
        device->seen = true;
        Log(NewDeviceLine(device->input->Info().label));
    }
    if (device->pendant)
        ReadPendant(*device);
    else
        ReadKeyboard(*device);
}

void CncRemote::ReadKeyboard(Device& device) {
    std::vector<InputEventRecord> records;
    const InputReadStatus status = device.input->ReadEvents(records);
    for (const InputEventRecord& record : records) {
        if (device.dropping) {
            if (record.type == kEvSyn && record.code == kSynReport) {
                device.dropping = false;
                Resync(device);
            }
            continue;
        }
        if (record.type == kEvSyn && record.code == kSynDropped) {
            device.dropping = true;
            continue;
        }
        // Keyboard keys only (no mouse or joystick buttons); value 2 is the kernel's auto-repeat.
        if (record.type == kEvKey && record.code >= 1 && record.code <= 255)
            KeyChange(device, record.code, record.value != 0);
    }
    if (status == InputReadStatus::Gone) DeviceGone(device);
}

void CncRemote::KeyChange(Device& device, std::uint16_t code, bool down) {
    std::int32_t vk = 0;
    const auto it = device.held.find(code);
    if (it != device.held.end()) {
        vk = it->second;
        if (!down) device.held.erase(it);
    } else {
        vk = EvdevKeyToVk(code, KeyFollowsNumLock(code) ? NumLockOn() : true).vk;
        if (vk == 0) return;
        if (down) device.held[code] = vk;
    }
    const EvdevKeyInfo info = EvdevKeyToVk(code, true);
    RemoteKeyboardKey key;
    key.vk = vk;
    key.down = down;
    key.flags = static_cast<std::uint16_t>((down ? 0 : 1) | (info.extended ? 2 : 0));
    key.makeCode = info.makeCode;
    const std::int32_t before = teclaActiva;
    RemoteReaderOutput out =
        FilterKeyboardKey(teclaActiva, key, [this](std::int32_t held) { return KeyHeldAnywhere(held); });
    if (teclaActiva != before) activeKeyDevice_ = teclaActiva == 0 ? nullptr : &device;
    Deliver(std::move(out), device.label, MayLog(vk, device.label));
}

void CncRemote::Resync(Device& device) {
    Log(ResyncLine(device.input->Info().label));
    std::vector<std::uint16_t> downNow;
    const bool known = device.input->KeysDown(downNow);
    const std::set<std::uint16_t> down(downNow.begin(), downNow.end());
    // Held keys that are up now lost their release (all of them when the state is unknown).
    std::vector<std::uint16_t> released;
    for (const auto& [code, vk] : device.held)
        if (!known || !down.count(code)) released.push_back(code);
    for (const std::uint16_t code : released) KeyChange(device, code, false);
    if (!known) return;
    // An Escape pressed among the lost records is still the emergency stop.
    if (down.count(kKeyEscape) && !device.held.count(kKeyEscape)) KeyChange(device, kKeyEscape, true);
    // Other keys pressed among them count as held, so their releases find their keys, but they
    // start nothing.
    for (const std::uint16_t code : down) {
        if (code < 1 || code > 255 || device.held.count(code)) continue;
        const std::int32_t vk = EvdevKeyToVk(code, KeyFollowsNumLock(code) ? NumLockOn() : true).vk;
        if (vk != 0) device.held[code] = vk;
    }
}

void CncRemote::ReadPendant(Device& device) {
    std::vector<std::vector<std::uint8_t>> reports;
    const InputReadStatus status = device.input->ReadReports(reports);
    for (const std::vector<std::uint8_t>& report : reports) {
        Log(HidReportDumpLine(report));
        const std::uint8_t before = lastPendantCode;
        RemoteReaderOutput out = FilterPendantReport(lastPendantCode, report);
        if (lastPendantCode != before) pendantKeyDevice_ = lastPendantCode == 0 ? nullptr : &device;
        Deliver(std::move(out), device.label, true);
    }
    if (status == InputReadStatus::Gone) DeviceGone(device);
}

void CncRemote::DeviceGone(Device& device) {
    if (device.pendant) {
        const bool held = pendantKeyDevice_ == &device;
        if (held) pendantKeyDevice_ = nullptr;
        Deliver(ReleaseKeyOfUnpluggedPendant(lastPendantCode, held, device.input->Info().label), device.label,
                true);
    } else {
        const bool held = activeKeyDevice_ == &device;
        const std::int32_t key = held ? teclaActiva : 0;
        if (held) activeKeyDevice_ = nullptr;
        Deliver(ReleaseKeyOfUnpluggedKeyboard(teclaActiva, held, device.input->Info().label), device.label,
                !held || MayLog(key, device.label));
    }
    device.watch->Stop();
    device.input.reset();
    const auto it =
        std::find_if(devices_.begin(), devices_.end(), [&](const auto& d) { return d.get() == &device; });
    if (it == devices_.end()) return;
    retired_.push_back(std::move(*it));
    devices_.erase(it);
}

bool CncRemote::KeyHeldAnywhere(std::int32_t vk) const {
    // A release the window never saw (a popup took it) is repaired as a lost keyboard release is.
    if (const auto it = windowHeld_.find(vk); it != windowHeld_.end())
        return !context_.windowKeyDown || context_.windowKeyDown(it->second);
    for (const auto& device : devices_)
        for (const auto& [code, heldVk] : device->held)
            if (heldVk == vk) return true;
    return false;
}

// NumLock is one state for the whole desktop, shown on every keyboard's LED; keyboards without
// that LED leave the keypad on its digits.
bool CncRemote::NumLockOn() const {
    bool anyLed = false;
    for (const auto& device : devices_) {
        if (device->pendant || !device->input) continue;
        const std::optional<bool> lit = device->input->NumLockLed();
        if (!lit) continue;
        if (*lit) return true;
        anyLed = true;
    }
    return !anyLed;
}

void CncRemote::WindowKey(std::int32_t keyCode, bool down) {
    const std::int32_t vk = WxkToVk(keyCode);
    if (vk == 0) return;
    if (!down) {
        if (windowHeld_.count(vk) != 0) WindowKeyChange(vk, keyCode, false);
        return;
    }
    if (OpenKeyboardCount() == 0) {
        WindowKeyChange(vk, keyCode, true);
    } else if (vk == kVkEscape) {
        // The reader's own Escape may come too: a second stop is harmless, a missing one is not.
        EmitMando(EVT_MANDO_KEY_DOWN, vk, wxString());
    }
}

void CncRemote::WindowFocusLost() {
    const std::map<std::int32_t, std::int32_t> held = windowHeld_;
    for (const auto& [vk, keyCode] : held) WindowKeyChange(vk, keyCode, false);
}

// Typed in the console's window: logged like the keys of a keyboard while it is in front.
void CncRemote::WindowKeyChange(std::int32_t vk, std::int32_t keyCode, bool down) {
    RemoteKeyboardKey key;
    key.vk = vk;
    key.down = down;
    key.flags = down ? 0 : 1;
    const std::int32_t before = teclaActiva;
    RemoteReaderOutput out =
        FilterKeyboardKey(teclaActiva, key, [this](std::int32_t held) { return KeyHeldAnywhere(held); });
    if (down) {
        // A key whose lost release was just repaired is no longer held.
        if (before != 0 && before != vk && teclaActiva == vk) windowHeld_.erase(before);
        windowHeld_[vk] = keyCode;
    } else {
        windowHeld_.erase(vk);
    }
    Deliver(std::move(out), wxString(), true);
}

void CncRemote::Deliver(RemoteReaderOutput&& out, const wxString& label, bool mayLog) {
    if (mayLog)
        for (const std::string& line : out.lines) Log(line);
    for (const RemoteKeyEmit& emit : out.emits)
        EmitMando(emit.down ? EVT_MANDO_KEY_DOWN : EVT_MANDO_KEY_UP, emit.code, label);
}

bool CncRemote::MayLog(std::int32_t code, const wxString& label) const {
    const bool inFront = context_.consoleInFront ? context_.consoleInFront() : false;
    const wxString learned = context_.learnedDevice ? context_.learnedDevice() : wxString();
    return MayLogRemoteKey(inFront, code, label, learned);
}

void CncRemote::Log(const std::string& line) const {
    if (remoteLogSink) remoteLogSink(wxString::FromUTF8(line));
}

void CncRemote::EmitMando(wxEventType type, std::int32_t code, const wxString& label) {
    wxCommandEvent event(type, 0);
    event.SetInt(code);
    event.SetString(label);
    if (wxTheApp) wxTheApp->CallAfter([event] { DispatchMandoEvent(event); });
}

void DispatchMandoEvent(const wxCommandEvent& event) {
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!top) return;
    wxCommandEvent copy(event);
    top->GetEventHandler()->ProcessEvent(copy);
}

bool ConsoleWindowInFront() {
    for (wxWindowList::compatibility_iterator node = wxTopLevelWindows.GetFirst(); node;
         node = node->GetNext()) {
        auto* window = wxDynamicCast(node->GetData(), wxTopLevelWindow);
        if (window && window->IsActive()) return true;
    }
    return false;
}

std::unique_ptr<InputDeviceLayer> MakeRemoteDeviceLayer() {
    if (DeviceLayerHook()) return DeviceLayerHook()();
    return MakeLinuxInputDeviceLayer();
}

RemoteDeviceLayerHook SetRemoteDeviceLayerHook(RemoteDeviceLayerHook hook) {
    return std::exchange(DeviceLayerHook(), std::move(hook));
}
