// The input device layer: labels, the sysfs and HID descriptor texts, reading records and reports
// from a pipe and a SOCK_SEQPACKET pair, the scans over folders built by the test (nodes that are no
// keyboard, nodes that cannot be opened, a pendant behind a FIFO), the inotify hot-plug watch, and
// (where this machine can make them) a virtual keyboard and pendant read through the real layer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <linux/uhid.h>
#include <linux/uinput.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/InputDevices.h"
#include "tests/support/InputRecordBytes.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// An upper limit for waits on the kernel; poll returns as soon as something is there, so a passing
// run does not spend it.
constexpr int kBoundMs = 10000;

// Also true on a hang-up or error, which poll reports without being asked; the tests that destroy
// a device rely on that. A timeout of 0 just looks without waiting.
bool Readable(int fd, int timeoutMs = kBoundMs) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, timeoutMs) == 1;
}

// A bound unix socket: a node that exists but that open(2) refuses (ENXIO).
struct SocketNode {
    // Binding is what creates the node. The path has to fit into sun_path, as a longer one is cut;
    // the zeroed address keeps it terminated. A failed bind leaves `bound` false and no node of
    // its own, so a test that counts failures should check it first.
    explicit SocketNode(const fs::path& path) {
        fd = UniqueFd(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound = ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    UniqueFd fd;
    bool bound = false;
};

// Creates the missing parent folders first, since the sysfs paths used here are several levels
// deep.
void WriteSysfs(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    testsupport::WriteFile(path, text);
}

// Built from the iterators so that zero bytes survive; a C string would end at the first one, and
// the descriptors contain several.
std::string DescriptorText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Vendor page 0xFF00, usage 1, one application collection of 7-byte input reports.
const std::vector<std::uint8_t> kPendantDescriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
                                                      0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
                                                      0x95, 0x07, 0x09, 0x01, 0x81, 0x02, 0xC0};
// The same with report id 4.
const std::vector<std::uint8_t> kPendantDescriptorWithId = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1,
                                                            0x01, 0x85, 0x04, 0x75, 0x08, 0x95,
                                                            0x06, 0x09, 0x01, 0x81, 0x02, 0xC0};

}  // namespace

// On the USB (0x03) and Bluetooth (0x05) buses the label comes from the ids, as four upper-case
// hex digits each, so 0x00ab becomes 00AB and the name is ignored. On other buses, where ids say
// little or are zero, it is the name in upper case.
TEST(InputDeviceTexts, LabelsOfUsbAndBluetoothDevicesAreTheirIds) {
    EXPECT_EQ(InputDeviceLabel(0x03, 0x10CE, 0xEB93, "KTURT.LTD"), "VID_10CE&PID_EB93");
    EXPECT_EQ(InputDeviceLabel(0x05, 0x046D, 0xB342, "MX Keys"), "VID_046D&PID_B342");
    EXPECT_EQ(InputDeviceLabel(0x03, 0x0001, 0x00ab, ""), "VID_0001&PID_00AB");
    EXPECT_EQ(InputDeviceLabel(0x11, 0x0001, 0x0001, "AT Translated Set 2 keyboard"),
              "AT TRANSLATED SET 2 KEYBOARD");
    EXPECT_EQ(InputDeviceLabel(0x19, 0, 0, "Power Button"), "POWER BUTTON");
}

// The text is a row of 64-bit hex words, highest first, so the last word holds codes 0 to 63. In
// "10000000000000 0" bit 52 of the second-lowest word is set: 64 + 52 = 116, KEY_POWER. The
// mouse's bits 16 to 20 in the fifth word are 272 to 276, which are buttons. Text that is not hex
// gives false.
TEST(InputDeviceTexts, SysfsKeyBitsTellKeyboardsFromOtherDevices) {
    struct Case {
        const char* text;
        bool keyboard;
    };
    const Case cases[] = {
        {"402000000 3803078f800d001 feffffdfffefffff fffffffffffffffe\n", true},  // a PC keyboard
        {"1f0000 0 0 0 0\n", false},                                              // a mouse: buttons only
        {"10000000000000 0\n", true},  // a power button (KEY_POWER)
        {"0\n", false},
        {"1\n", false},  // code 0 is no key
        {"2\n", true},   // KEY_ESC
        {"", false},
        {"zz 1\n", false},
    };
    for (const Case& c : cases) EXPECT_EQ(SysfsKeyBitsHaveKeyboardKeys(c.text), c.keyboard) << c.text;
}

// Page and usage are those in force when the first collection opens; items inside it do not change
// them. A long item before it is stepped over, and a descriptor that is empty or cut short gives
// zeros instead of an error.
TEST(InputDeviceTexts, HidDescriptorGivesTheFirstCollectionAndReportIds) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint16_t page, usage;
        bool ids;
    };
    const Case cases[] = {
        {kPendantDescriptor, 0xFF00, 0x0001, false},
        {kPendantDescriptorWithId, 0xFF00, 0x0001, true},
        {{0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0xC0}, 0x0001, 0x0006, false},  // a keyboard
        {{0x0B, 0x02, 0x00, 0x0C, 0x00, 0xA1, 0x01, 0xC0}, 0x000C, 0x0002, false},        // a 4-byte usage
        {{0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x05, 0x01, 0x09, 0x02, 0xA1, 0x01},
         0x0001,
         0x0002,
         false},                      // long item
        {{0x06, 0x00}, 0, 0, false},  // cut short
        {{}, 0, 0, false},
    };
    for (const Case& c : cases) {
        const HidDescriptorSummary s = ScanHidDescriptor(c.bytes);
        EXPECT_EQ(s.usagePage, c.page);
        EXPECT_EQ(s.usage, c.usage);
        EXPECT_EQ(s.reportIds, c.ids);
    }
}

// HID_ID holds bus, vendor and product in hex, written wider than the 16 bits kept: 000010CE
// becomes 0x10CE.
TEST(InputDeviceTexts, HidUeventIdsAndName) {
    const HidUevent u =
        ParseHidUevent("DRIVER=hid-generic\nHID_ID=0003:000010CE:0000EB93\nHID_NAME=KTURT.LTD\n");
    EXPECT_TRUE(u.ok);
    EXPECT_EQ(u.bus, 0x03);
    EXPECT_EQ(u.vendor, 0x10CE);
    EXPECT_EQ(u.product, 0xEB93);
    EXPECT_EQ(u.name, "KTURT.LTD");
    // Rejected are a missing HID_ID, one with two fields, a vendor that is too wide and a bus that
    // is not hex. Cut down to 16 bits, 0001000010CE would pass for 0x10CE, so the width has to be
    // checked and not just the value.
    for (const char* bad :
         {"", "HID_ID=0003:10CE\n", "HID_ID=0003:0001000010CE:0000EB93\n", "HID_ID=xx:10CE:1\n"})
        EXPECT_FALSE(ParseHidUevent(bad).ok) << bad;
}

TEST(InputDeviceReading, EventRecordsFromAPipeWholeOrSplit) {
    int ends[2];
    // Non-blocking, because the first read below finds an empty pipe and would otherwise hang.
    ASSERT_EQ(::pipe2(ends, O_NONBLOCK), 0);
    UniqueFd writer(ends[1]);
    InputDevice device{UniqueFd(ends[0]), InputDeviceInfo{}};
    std::vector<InputEventRecord> records;
    // Nothing to read is Ok with no records; Gone is kept for the end of the stream.
    EXPECT_EQ(device.ReadEvents(records), InputReadStatus::Ok);
    EXPECT_TRUE(records.empty());

    const std::vector<InputEventRecord> press = {{kEvKey, KEY_F1, 1}, {kEvSyn, kSynReport, 0}};
    const std::vector<std::uint8_t> pressBytes = testsupport::InputRecordBytes(press);
    ASSERT_EQ(::write(writer.Get(), pressBytes.data(), pressBytes.size()),
              static_cast<ssize_t>(pressBytes.size()));
    EXPECT_EQ(device.ReadEvents(records), InputReadStatus::Ok);
    EXPECT_EQ(records, press);

    // A record cut by the read is completed by the next one.
    const std::vector<InputEventRecord> release = {{kEvKey, KEY_F1, 0}, {kEvSyn, kSynReport, 0}};
    const std::vector<std::uint8_t> bytes = testsupport::InputRecordBytes(release);
    // One whole record and 6 bytes of the next: where input_event has 24 bytes, 30 of the 48 go
    // out first. The device has to keep those 6 bytes between calls and join them to the remaining
    // 18.
    const std::size_t cut = sizeof(input_event) + 6;
    ASSERT_EQ(::write(writer.Get(), bytes.data(), cut), static_cast<ssize_t>(cut));
    // Emptied so that the comparison covers just what the next call delivers.
    records.clear();
    EXPECT_EQ(device.ReadEvents(records), InputReadStatus::Ok);
    EXPECT_EQ(records, std::vector<InputEventRecord>{release[0]});
    ASSERT_EQ(::write(writer.Get(), bytes.data() + cut, bytes.size() - cut),
              static_cast<ssize_t>(bytes.size() - cut));
    records.clear();
    EXPECT_EQ(device.ReadEvents(records), InputReadStatus::Ok);
    EXPECT_EQ(records, std::vector<InputEventRecord>{release[1]});

    // With the only writer closed, the read meets end of file, which has to come back as Gone and
    // not as an empty Ok.
    writer.Reset();
    EXPECT_EQ(device.ReadEvents(records), InputReadStatus::Gone);
}

// SOCK_SEQPACKET keeps message boundaries, as a hidraw node does with one report per read. So two
// reports waiting together must come out as two entries, not as five joined bytes.
TEST(InputDeviceReading, ReportsFromASeqpacketPairGetTheirReportIdByte) {
    for (const bool prepend : {true, false}) {
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
        ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
        UniqueFd peer(ends[1]);
        InputDeviceInfo info;
        info.kind = InputDeviceKind::Pendant;
        // For devices whose descriptor declares no report ids: a zero byte goes in front, so 04 00
        // 25 becomes 00 04 00 25. Without the flag the bytes pass through unchanged.
        info.prependReportId = prepend;
        InputDevice device{UniqueFd(ends[0]), info};
        const std::uint8_t first[] = {0x04, 0x00, 0x25};
        const std::uint8_t second[] = {0x04, 0x00};
        ASSERT_EQ(::send(peer.Get(), first, sizeof first, 0), 3);
        ASSERT_EQ(::send(peer.Get(), second, sizeof second, 0), 2);
        std::vector<std::vector<std::uint8_t>> reports;
        // Both reports come from one call, which then has to stop at the empty socket; that is why
        // the device's end was made non-blocking.
        EXPECT_EQ(device.ReadReports(reports), InputReadStatus::Ok);
        using Bytes = std::vector<std::uint8_t>;
        if (prepend)
            EXPECT_EQ(reports, (std::vector<Bytes>{{0x00, 0x04, 0x00, 0x25}, {0x00, 0x04, 0x00}}));
        else
            EXPECT_EQ(reports, (std::vector<Bytes>{{0x04, 0x00, 0x25}, {0x04, 0x00}}));
        // Closing the peer makes the socket readable with end of file, the counterpart of
        // unplugging the device.
        peer.Reset();
        EXPECT_EQ(device.ReadReports(reports), InputReadStatus::Gone);
    }
}

// Points the layer at a small copy of /dev and /sys in a temporary folder. A device has two
// halves, its node under dev and its description under sys, and a test creates them separately so
// that it can leave one out.
class InputDeviceFolders : public testing::Test {
protected:
    void SetUp() override {
        roots.input = (dir / "dev" / "input").string();
        roots.inputClass = (dir / "sys" / "input").string();
        roots.hidrawClass = (dir / "sys" / "hidraw").string();
        roots.dev = (dir / "dev").string();
        // Creating the input folder also makes dev, its parent, where the hidraw nodes go. The
        // class folders under sys are left to the helpers, so a test can start without them.
        fs::create_directories(roots.input);
    }

    // Writes just the sysfs half, with the trailing newline the kernel's files have. Ids and key
    // bits are passed as the hex text to be parsed.
    void SysfsKeyboard(const std::string& node, const std::string& name, const std::string& bus,
                       const std::string& vendor, const std::string& product, const std::string& keyBits) {
        const fs::path device = fs::path(roots.inputClass) / node / "device";
        WriteSysfs(device / "name", name + "\n");
        WriteSysfs(device / "id" / "bustype", bus + "\n");
        WriteSysfs(device / "id" / "vendor", vendor + "\n");
        WriteSysfs(device / "id" / "product", product + "\n");
        WriteSysfs(device / "capabilities" / "key", keyBits + "\n");
    }

    // The id is the full bus:vendor:product text of HID_ID. The descriptor goes in as raw bytes.
    void SysfsHidraw(const std::string& node, const std::string& id, const std::string& name,
                     const std::vector<std::uint8_t>& descriptor) {
        const fs::path device = fs::path(roots.hidrawClass) / node / "device";
        WriteSysfs(device / "uevent", "DRIVER=hid-generic\nHID_ID=" + id + "\nHID_NAME=" + name + "\n");
        WriteSysfs(device / "report_descriptor", DescriptorText(descriptor));
    }

    testsupport::TempDir dir;
    LinuxInputRoots roots;
};

// A node that will not open can be judged by its sysfs entry alone. The scan has to name those
// that are, or may be, keyboards and stay silent about the rest, so that a user is not told about
// a mouse.
TEST_F(InputDeviceFolders, KeyboardScanReportsOnlyKeyboardsThatCannotBeOpened) {
    const std::string keyboardBits = "120013 3803078f800d001 feffffdfffefffff fffffffffffffffe";
    testsupport::WriteFile(fs::path(roots.input) / "event0", "");  // opens, but answers no evdev request
    SocketNode at(fs::path(roots.input) / "event1");
    SysfsKeyboard("event1", "AT Translated Set 2 keyboard", "0011", "0001", "0001", keyboardBits);
    SocketNode mouse(fs::path(roots.input) / "event2");
    SysfsKeyboard("event2", "USB Optical Mouse", "0003", "046d", "c077", "1f0000 0 0 0 0");
    // Has no sysfs entry, so nothing shows that it is not a keyboard; it is reported, with its
    // path.
    SocketNode unknown(fs::path(roots.input) / "event3");
    SocketNode keypad(fs::path(roots.input) / "event10");
    SysfsKeyboard("event10", "USB Keypad", "0003", "04d9", "1203", keyboardBits);
    // Not named event*, so the scan passes it over.
    testsupport::WriteFile(fs::path(roots.input) / "mouse0", "");
    // Without its node a device could not fail to open, and the counts below would be wrong for a
    // reason outside the scan.
    ASSERT_TRUE(at.bound && mouse.bound && unknown.bound && keypad.bound);

    const auto layer = MakeLinuxInputDeviceLayer(roots);
    InputScan scan = layer->ScanKeyboards({});
    EXPECT_TRUE(scan.opened.empty());
    // event1, event3 and event10 remain: event0 did open, and event2 has nothing but button bits.
    // The order is by number; sorted as text, event10 would come before event3.
    ASSERT_EQ(scan.failed.size(), 3u);
    EXPECT_EQ(scan.failed[0].info.path, roots.input + "/event1");
    EXPECT_EQ(scan.failed[0].info.name, "AT Translated Set 2 keyboard");
    EXPECT_EQ(scan.failed[0].info.label, "AT TRANSLATED SET 2 KEYBOARD");
    EXPECT_EQ(scan.failed[0].error, ENXIO);
    EXPECT_EQ(scan.failed[1].info.path, roots.input + "/event3");
    EXPECT_EQ(scan.failed[2].info.path, roots.input + "/event10");
    EXPECT_EQ(scan.failed[2].info.label, "VID_04D9&PID_1203");

    // Paths handed to the scan are skipped altogether, neither opened nor reported, which leaves
    // event1 and event10.
    scan = layer->ScanKeyboards({roots.input + "/event3"});
    EXPECT_EQ(scan.failed.size(), 2u);
}

// Three cases: hidraw0 has the wanted vendor and opens, hidraw1 belongs to another vendor and is
// not mentioned although it cannot be opened, and hidraw2 has the wanted vendor but refuses to
// open, so it is a failure.
TEST_F(InputDeviceFolders, PendantScanOpensXhcDevicesOnly) {
    // SetUp made no hidraw class folder, so `listed` is false. That tells a system without the
    // class apart from one that merely has no pendant.
    EXPECT_FALSE(MakeLinuxInputDeviceLayer(roots)->ScanPendants({}).listed);  // no HID class folder
    SysfsHidraw("hidraw0", "0003:000010CE:0000EB93", "KTURT.LTD", kPendantDescriptor);
    // A FIFO can be opened for non-blocking reading with no writer present, and later carries the
    // report written below.
    ASSERT_EQ(::mkfifo((fs::path(roots.dev) / "hidraw0").c_str(), 0600), 0);
    SysfsHidraw("hidraw1", "0003:0000046D:0000C31C", "Logitech Keyboard",
                {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0xC0});
    SocketNode other(fs::path(roots.dev) / "hidraw1");
    SysfsHidraw("hidraw2", "0003:000010CE:0000EB70", "KTURT.LTD", kPendantDescriptorWithId);
    SocketNode locked(fs::path(roots.dev) / "hidraw2");

    const auto layer = MakeLinuxInputDeviceLayer(roots);
    InputScan scan = layer->ScanPendants({});
    EXPECT_TRUE(scan.listed);
    ASSERT_EQ(scan.opened.size(), 1u);
    const InputDeviceInfo& info = scan.opened[0]->Info();
    EXPECT_EQ(info.kind, InputDeviceKind::Pendant);
    EXPECT_EQ(info.path, roots.dev + "/hidraw0");
    EXPECT_EQ(info.label, "VID_10CE&PID_EB93");
    EXPECT_EQ(info.productId, 0xEB93);
    EXPECT_EQ(info.usagePage, 0xFF00);
    EXPECT_EQ(info.usage, 0x0001);
    // The first descriptor declares no report ids, so a byte has to be added. The second, checked
    // below, has them; its flag is right even though its node did not open, because the descriptor
    // comes from sysfs.
    EXPECT_TRUE(info.prependReportId);
    ASSERT_EQ(scan.failed.size(), 1u);
    EXPECT_EQ(scan.failed[0].info.path, roots.dev + "/hidraw2");
    EXPECT_EQ(scan.failed[0].info.usagePage, 0xFF00);
    EXPECT_FALSE(scan.failed[0].info.prependReportId);
    EXPECT_EQ(scan.failed[0].error, ENXIO);

    // The report read through the opened node gets its report-id byte.
    UniqueFd writer(::open((fs::path(roots.dev) / "hidraw0").c_str(), O_WRONLY | O_NONBLOCK));
    // A non-blocking open for writing fails on a FIFO nobody reads, so this also shows that the
    // scanned device still holds its end.
    ASSERT_TRUE(writer.IsOpen());
    const std::uint8_t report[] = {0x04, 0x00, 0x25, 0x00, 0x00, 0x00, 0x00};
    ASSERT_EQ(::write(writer.Get(), report, sizeof report), static_cast<ssize_t>(sizeof report));
    std::vector<std::vector<std::uint8_t>> reports;
    EXPECT_EQ(scan.opened[0]->ReadReports(reports), InputReadStatus::Ok);
    ASSERT_EQ(reports.size(), 1u);
    // Seven bytes written and one put in front make eight, which moves 0x25 from index 2 to index
    // 3.
    EXPECT_EQ(reports[0].size(), 8u);
    EXPECT_EQ(reports[0][3], 0x25);

    // A path the caller already holds is left out, so a repeated scan does not open the same
    // pendant twice.
    EXPECT_TRUE(layer->ScanPendants({roots.dev + "/hidraw0"}).opened.empty());
}

TEST_F(InputDeviceFolders, HotplugWatchSeesNodesComeAndSettle) {
    // Has to happen before the layer is made: the watch must then notice the folder's creation and
    // go on to see the nodes inside it.
    fs::remove_all(roots.input);  // no input device yet: the folder itself comes later
    const auto layer = MakeLinuxInputDeviceLayer(roots);
    ASSERT_GE(layer->HotplugFd(), 0);
    EXPECT_EQ(layer->ReadHotplug().keyboards, false);

    fs::create_directories(roots.input);
    // Waits for the notification first, as ReadHotplug does not have to find anything; the call
    // above returned with no change.
    ASSERT_TRUE(Readable(layer->HotplugFd()));
    HotplugChange change = layer->ReadHotplug();
    EXPECT_TRUE(change.keyboards);

    testsupport::WriteFile(fs::path(roots.input) / "event5", "");
    ASSERT_TRUE(Readable(layer->HotplugFd()));
    change = layer->ReadHotplug();
    EXPECT_TRUE(change.keyboards);
    EXPECT_FALSE(change.pendants);
    // A node first appears and gets its access rights afterwards. Creation alone is therefore not
    // settled, since an open may still be refused.
    EXPECT_FALSE(change.settled);

    // Changing the mode stands for the step that sets a new node's rights; it is reported as
    // settled, the moment to try a failed open again.
    fs::permissions(fs::path(roots.input) / "event5", fs::perms::owner_read | fs::perms::group_read);
    ASSERT_TRUE(Readable(layer->HotplugFd()));
    change = layer->ReadHotplug();
    EXPECT_TRUE(change.keyboards);
    EXPECT_TRUE(change.settled);

    // Written before hidraw3, so its event comes first in the queue and the read has to go past a
    // name of no interest to reach the pendant's.
    testsupport::WriteFile(fs::path(roots.dev) / "tty9", "");
    testsupport::WriteFile(fs::path(roots.dev) / "hidraw3", "");
    ASSERT_TRUE(Readable(layer->HotplugFd()));
    change = layer->ReadHotplug();
    EXPECT_TRUE(change.pendants);
    // A single ReadHotplug has taken all that was queued; leftovers would wake the caller again
    // for nothing.
    EXPECT_FALSE(Readable(layer->HotplugFd(), 0));
}

// ---- devices of the system, where this machine can make them

TEST(InputDevicesOnThisMachine, AVirtualKeyboardIsFoundReadAndAsked) {
    // Needs a machine where this node can be opened for writing; elsewhere the test is skipped,
    // not failed.
    UniqueFd uinput(::open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (!uinput.IsOpen()) GTEST_SKIP() << "skipped: no /dev/uinput on this machine to make a keyboard with";
    const int fd = uinput.Get();
    // The event type and key are declared before UI_DEV_CREATE, because the device is created with
    // the capabilities set by then and the scan judges it by them.
    ASSERT_EQ(::ioctl(fd, UI_SET_EVBIT, EV_KEY), 0);
    ASSERT_EQ(::ioctl(fd, UI_SET_KEYBIT, KEY_F24), 0);
    uinput_setup setup{};
    setup.id.bustype = BUS_USB;
    setup.id.vendor = 0x1234;
    setup.id.product = 0x5678;
    std::strncpy(setup.name, "Zelka test keypad", UINPUT_MAX_NAME_SIZE - 1);
    ASSERT_EQ(::ioctl(fd, UI_DEV_SETUP, &setup), 0);
    ASSERT_EQ(::ioctl(fd, UI_DEV_CREATE), 0);
    // An ASSERT inside the lambda leaves just the lambda: the failure is recorded, but the test
    // goes on with its next line.
    const auto emit = [fd](std::uint16_t type, std::uint16_t code, std::int32_t value) {
        input_event event{};
        event.type = type;
        event.code = code;
        event.value = value;
        ASSERT_EQ(::write(fd, &event, sizeof event), static_cast<ssize_t>(sizeof event));
    };

    const auto layer = MakeLinuxInputDeviceLayer();
    std::unique_ptr<InputDevice> keypad;
    // The node under /dev/input may appear some time after UI_DEV_CREATE returns, so the scan is
    // repeated until a deadline. The steady clock keeps it free of changes to the system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (!keypad && std::chrono::steady_clock::now() < end) {
        // Scans with no paths excluded, so other keyboards may be opened as well; those not moved
        // out are closed when `scan` goes out of scope at the end of the round.
        InputScan scan = layer->ScanKeyboards({});
        for (auto& device : scan.opened)
            if (device->Info().name == "Zelka test keypad") keypad = std::move(device);
        // A keypad that is there but cannot be opened ends the test with the reason, instead of a
        // timeout that says it never appeared.
        for (const InputOpenFailure& failure : scan.failed)
            ASSERT_NE(failure.info.name, "Zelka test keypad") << InputErrorText(failure.error);
        if (!keypad) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(keypad) << "the virtual keyboard never appeared under /dev/input";
    EXPECT_EQ(keypad->Info().label, "VID_1234&PID_5678");

    emit(EV_KEY, KEY_F24, 1);
    // The kernel hands a group of events to readers at SYN_REPORT; without it the wait below could
    // run into its limit.
    emit(EV_SYN, SYN_REPORT, 0);
    ASSERT_TRUE(Readable(keypad->Fd()));
    std::vector<InputEventRecord> records;
    EXPECT_EQ(keypad->ReadEvents(records), InputReadStatus::Ok);
    // Searches for the press instead of comparing the whole list, which also holds the sync
    // record.
    EXPECT_NE(std::find(records.begin(), records.end(), InputEventRecord{kEvKey, KEY_F24, 1}), records.end());
    std::vector<std::uint16_t> down;
    ASSERT_TRUE(keypad->KeysDown(down));
    EXPECT_NE(std::find(down.begin(), down.end(), KEY_F24), down.end());

    emit(EV_KEY, KEY_F24, 0);
    emit(EV_SYN, SYN_REPORT, 0);
    // Makes sure the release has reached this reader before its state is asked. KeysDown is then
    // called without ReadEvents, so it has to report the device's present state and not what the
    // records read so far add up to.
    ASSERT_TRUE(Readable(keypad->Fd()));
    ASSERT_TRUE(keypad->KeysDown(down));
    EXPECT_EQ(std::find(down.begin(), down.end(), KEY_F24), down.end());

    ASSERT_EQ(::ioctl(fd, UI_DEV_DESTROY), 0);
    ASSERT_TRUE(Readable(keypad->Fd()));
    // The release records were never read, so the wait above can end on them; the destroyed device
    // must answer Gone all the same.
    EXPECT_EQ(keypad->ReadEvents(records), InputReadStatus::Gone);
}

// Builds a HID device through uhid, so that the scan meets a kernel-made hidraw node and sysfs
// entry. It is skipped where /dev/uhid cannot be opened.
TEST(InputDevicesOnThisMachine, AVirtualPendantIsFoundAndRead) {
    UniqueFd uhid(::open("/dev/uhid", O_RDWR | O_CLOEXEC));
    if (!uhid.IsOpen()) GTEST_SKIP() << "skipped: no /dev/uhid on this machine to make a pendant with";
    uhid_event create{};
    create.type = UHID_CREATE2;
    std::strncpy(reinterpret_cast<char*>(create.u.create2.name), "Zelka test pendant",
                 sizeof create.u.create2.name - 1);
    // The descriptor travels in a fixed-size array, so the kernel needs its true length to know
    // where it ends.
    create.u.create2.rd_size = static_cast<std::uint16_t>(kPendantDescriptorWithId.size());
    std::memcpy(create.u.create2.rd_data, kPendantDescriptorWithId.data(), kPendantDescriptorWithId.size());
    create.u.create2.bus = BUS_USB;
    create.u.create2.vendor = kXhcVendorId;
    create.u.create2.product = 0xEB93;
    ASSERT_EQ(::write(uhid.Get(), &create, sizeof create), static_cast<ssize_t>(sizeof create));

    const auto layer = MakeLinuxInputDeviceLayer();
    std::unique_ptr<InputDevice> pendant;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    // Repeated because the hidraw node may not be there yet when the write returns.
    while (!pendant && std::chrono::steady_clock::now() < end) {
        InputScan scan = layer->ScanPendants({});
        for (auto& device : scan.opened)
            if (device->Info().productId == 0xEB93) pendant = std::move(device);
        if (!pendant) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(pendant) << "the virtual pendant never appeared as a raw HID device";
    EXPECT_EQ(pendant->Info().label, "VID_10CE&PID_EB93");
    // This descriptor declares report ids, so reports already start with one and no byte is added.
    EXPECT_FALSE(pendant->Info().prependReportId);

    uhid_event input{};
    input.type = UHID_INPUT2;
    // The leading 0x04 is the report id the descriptor declares, followed by six data bytes.
    const std::uint8_t report[] = {0x04, 0x00, 0x25, 0x00, 0x00, 0x00, 0x00};
    input.u.input2.size = sizeof report;
    std::memcpy(input.u.input2.data, report, sizeof report);
    ASSERT_EQ(::write(uhid.Get(), &input, sizeof input), static_cast<ssize_t>(sizeof input));
    ASSERT_TRUE(Readable(pendant->Fd()));
    std::vector<std::vector<std::uint8_t>> reports;
    EXPECT_EQ(pendant->ReadReports(reports), InputReadStatus::Ok);
    ASSERT_FALSE(reports.empty());
    // Index 2, not 3 as in the folder test, because nothing was put in front of this report.
    EXPECT_EQ(reports[0][2], 0x25);

    uhid_event destroy{};
    destroy.type = UHID_DESTROY;
    ASSERT_EQ(::write(uhid.Get(), &destroy, sizeof destroy), static_cast<ssize_t>(sizeof destroy));
    // Destroying the device hangs up its node; poll reports that as ready, and the read that
    // follows has to turn it into Gone.
    ASSERT_TRUE(Readable(pendant->Fd()));
    EXPECT_EQ(pendant->ReadReports(reports), InputReadStatus::Gone);
}
