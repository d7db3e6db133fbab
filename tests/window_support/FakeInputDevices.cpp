/*
 * Puts fake keyboards and pendants behind the device layer interface by using real descriptors, so
 * the reader polls and reads as it would with hardware. The world keeps a shared state per device;
 * a scan moves the reading end out of that state into a device object, while the test writes
 * through the other end. Hot-plug changes gather in the world and a byte in a pipe wakes the
 * reader, which collects them in one read. Devices, handles and the layer share ownership, so none
 * of them outlives the state it uses.
 */
#include "tests/window_support/FakeInputDevices.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

#include "tests/support/InputRecordBytes.h"

namespace fakeinput {

namespace {

void SetNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Repeats after a short write or an interrupted call until all bytes are out. A negative
// descriptor means the test has already closed its end.
void WriteAll(int fd, const void* data, std::size_t size) {
    if (fd < 0) throw std::runtime_error("the fake device was unplugged");
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("a write to the fake device failed");
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

// The peer of `fd` closed its end (a pipe's reader, a socket's other side).
bool PeerClosed(int fd) {
    if (fd < 0) return false;
    // No events are requested because poll reports POLLERR and POLLHUP regardless; the zero
    // timeout makes this a check that never waits.
    pollfd entry{fd, 0, 0};
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLERR | POLLHUP)) != 0;
}

class FakeInputDevice : public InputDevice {
public:
    // The base class is initialised first, so state->info is read before state is moved into the
    // member.
    FakeInputDevice(UniqueFd fd, std::shared_ptr<FakeDeviceState> state)
        : InputDevice(std::move(fd), state->info), state_(std::move(state)) {}

    // On failure codes is left as it was, so the caller must go by the return value.
    bool KeysDown(std::vector<std::uint16_t>& codes) override {
        if (!state_->keysKnown) return false;
        codes.assign(state_->keysDown.begin(), state_->keysDown.end());
        return true;
    }
    std::optional<bool> NumLockLed() override { return state_->numLock; }

private:
    std::shared_ptr<FakeDeviceState> state_;
};

}  // namespace

class FakeLayer : public InputDeviceLayer {
public:
    explicit FakeLayer(std::shared_ptr<FakeInputWorld> world) : world_(std::move(world)) {}

    InputScan ScanKeyboards(const std::set<std::string>& openPaths) override {
        return Scan(InputDeviceKind::Keyboard, openPaths);
    }
    InputScan ScanPendants(const std::set<std::string>& openPaths) override {
        InputScan scan = Scan(InputDeviceKind::Pendant, openPaths);
        scan.listed = world_->pendantListReadable;
        if (!scan.listed) scan.opened.clear();
        return scan;
    }
    int HotplugFd() override { return world_->hotplugRead_.Get(); }
    HotplugChange ReadHotplug() override {
        char drain[64];
        // The pipe is non-blocking, so the loop ends with a failed read once it is empty. Without
        // draining, the descriptor would stay readable and wake the reader again.
        while (::read(world_->hotplugRead_.Get(), drain, sizeof drain) > 0) {
        }
        ++world_->hotplugReads_;
        // Hands over everything gathered so far and leaves an empty change, so each one is
        // delivered once.
        return std::exchange(world_->pending_, HotplugChange{});
    }

private:
    InputScan Scan(InputDeviceKind kind, const std::set<std::string>& openPaths) {
        InputScan scan;
        for (const auto& state : world_->devices_) {
            // Skips devices of the other kind, paths the caller already has open, and devices
            // whose reading end was handed out by an earlier scan.
            if (state->info.kind != kind || openPaths.count(state->info.path) || !state->readerEnd.IsOpen())
                continue;
            // Moving the descriptor out marks the device as taken; the state itself stays shared,
            // so later changes to its keys or LED reach the opened device.
            scan.opened.push_back(std::make_unique<FakeInputDevice>(std::move(state->readerEnd), state));
        }
        // Failures are not used up: each scan of that kind reports them again, whatever is in
        // openPaths.
        for (const InputOpenFailure& failure : world_->failures_)
            if (failure.info.kind == kind) scan.failed.push_back(failure);
        return scan;
    }

    std::shared_ptr<FakeInputWorld> world_;
};

void FakeKeyboard::Key(std::uint16_t code, std::int32_t value) {
    Records({{kEvKey, code, value}, {kEvSyn, kSynReport, 0}});
}

void FakeKeyboard::Records(const std::vector<InputEventRecord>& records) {
    const std::vector<std::uint8_t> bytes = testsupport::InputRecordBytes(records);
    WriteAll(state_->testEnd.Get(), bytes.data(), bytes.size());
}

bool FakeKeyboard::ReaderClosed() const {
    // An end still held by the state was never given to a reader, so it does not count as closed.
    // After Unplug this is false too, as there is no descriptor left to poll.
    return !state_->readerEnd.IsOpen() && PeerClosed(state_->testEnd.Get());
}

void FakePendant::Report(const std::vector<std::uint8_t>& bytes) {
    if (state_->testEnd.Get() < 0) throw std::runtime_error("the fake pendant was unplugged");
    // One send is one message, so a report arrives whole or not at all. MSG_NOSIGNAL turns a
    // closed peer into an error return instead of a SIGPIPE that would end the test program.
    if (::send(state_->testEnd.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("a report to the fake pendant failed");
}

bool FakePendant::ReaderClosed() const {
    return !state_->readerEnd.IsOpen() && PeerClosed(state_->testEnd.Get());
}

FakeInputWorld::FakeInputWorld() {
    int ends[2];
    // Both ends are non-blocking: the reading end so that draining can stop, the writing end so
    // that a full pipe gives an error rather than a hang.
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe for the hot-plug watch");
    hotplugRead_ = UniqueFd(ends[0]);
    hotplugWrite_ = UniqueFd(ends[1]);
}

FakeKeyboard FakeInputWorld::AddKeyboard(const std::string& path, const std::string& label,
                                         const std::string& name) {
    auto state = std::make_shared<FakeDeviceState>();
    state->info.kind = InputDeviceKind::Keyboard;
    state->info.path = path;
    state->info.label = label;
    state->info.name = name;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for a fake keyboard");
    // Only the reader's end is non-blocking; the test's writes wait if the pipe is full.
    SetNonBlocking(ends[0]);
    state->readerEnd = UniqueFd(ends[0]);
    state->testEnd = UniqueFd(ends[1]);
    devices_.push_back(state);
    return FakeKeyboard(state);
}

FakePendant FakeInputWorld::AddPendant(const std::string& path, const std::string& label,
                                       std::uint16_t product, bool reportIds) {
    auto state = std::make_shared<FakeDeviceState>();
    state->info.kind = InputDeviceKind::Pendant;
    state->info.path = path;
    state->info.label = label;
    state->info.vendorId = kXhcVendorId;
    state->info.productId = product;
    state->info.usagePage = 0xFF00;
    state->info.usage = 0x0001;
    // Inverted: a device that sends no report ids (reportIds false) needs the id byte put in
    // front.
    state->info.prependReportId = !reportIds;
    int ends[2];
    // SOCK_SEQPACKET keeps message boundaries, which a pipe would lose by running reports
    // together.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::runtime_error("no socket pair for a fake pendant");
    SetNonBlocking(ends[0]);
    state->readerEnd = UniqueFd(ends[0]);
    state->testEnd = UniqueFd(ends[1]);
    devices_.push_back(state);
    return FakePendant(state);
}

void FakeInputWorld::AddUnreadable(InputDeviceKind kind, const std::string& path, const std::string& name,
                                   int error) {
    InputOpenFailure failure;
    failure.info.kind = kind;
    failure.info.path = path;
    failure.info.name = name;
    failure.info.usagePage = kind == InputDeviceKind::Pendant ? 0xFF00 : 0;
    failure.info.usage = kind == InputDeviceKind::Pendant ? 0x0001 : 0;
    failure.error = error;
    failures_.push_back(failure);
}

void FakeInputWorld::Hotplug(const HotplugChange& change) {
    // Flags are merged, so a keyboard change followed by a pendant change before the next read
    // arrives as one change with both set. They are stored before the byte is written, so a woken
    // reader finds them.
    pending_.keyboards |= change.keyboards;
    pending_.pendants |= change.pendants;
    pending_.settled |= change.settled;
    const char byte = 1;
    WriteAll(hotplugWrite_.Get(), &byte, 1);
}

std::unique_ptr<InputDeviceLayer> FakeInputWorld::MakeLayer() {
    // shared_from_this needs the world to be owned by a shared_ptr already; one created on the
    // stack would throw here.
    return std::make_unique<FakeLayer>(shared_from_this());
}

std::shared_ptr<FakeInputWorld> WorldWithAnIdleKeyboard() {
    auto world = std::make_shared<FakeInputWorld>();
    // The returned handle is dropped, but the world still holds the state, so the test's end stays
    // open and the keyboard does not look unplugged.
    world->AddKeyboard("/dev/input/event0", "VID_17EF&PID_6009");
    return world;
}

}  // namespace fakeinput
