// The serial port on a pseudo-terminal: line settings, exclusive use, the read time-outs; and the
// USB serial device list over a sysfs folder built by the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/PseudoTerminal.h"
#include "platform/SerialPort.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

// Builds a small tree in which a port counts only if its name fits and its "device" entry leads
// somewhere. Eight names go in and three come out. Text order puts ttyACM1 before the ttyUSB
// names, because 'A' sorts before 'U'.
TEST(SerialPortList, OnlyUsbSerialDevicesWithADeviceSortedAsText) {
    testsupport::TempDir root;
    const fs::path devices = root / "devices";
    fs::create_directories(devices / "usb1");
    const auto withDevice = [&](const std::string& name) {
        fs::create_directories(root / "tty" / name / "device");
    };
    withDevice("ttyUSB0");
    withDevice("ttyUSB10");
    withDevice("ttyS0");
    withDevice("console");
    fs::create_directories(root / "tty" / "ttyACM1");
    // A link to an existing folder counts as a device just as a plain folder does. The parent
    // folder has to be made first, or creating the link would fail.
    fs::create_directory_symlink(devices / "usb1", root / "tty" / "ttyACM1" / "device");
    fs::create_directories(root / "tty" / "ttyUSB2");  // no device behind it
    fs::create_directories(root / "tty" / "ttyUSB3");
    fs::create_directory_symlink(devices / "gone", root / "tty" / "ttyUSB3" / "device");  // dangling
    // This one has a device, as ttyS0 and console do, so only its name can keep it out of the
    // list.
    fs::create_directories(root / "tty" / "ttyAMA0" / "device");

    EXPECT_EQ(ListUsbSerialPorts((root / "tty").string()),
              (std::vector<std::string>{"ttyACM1", "ttyUSB0", "ttyUSB10"}));
    // A folder that does not exist gives an empty list, the same result as having no ports.
    EXPECT_TRUE(ListUsbSerialPorts((root / "missing").string()).empty());
}

TEST(SerialPortList, DevicePathOfANameOrAPath) {
    EXPECT_EQ(SerialDevicePath("ttyUSB0"), "/dev/ttyUSB0");
    // Text that is already a path comes back unchanged, which lets the tests below hand a
    // pseudo-terminal's path to the port.
    EXPECT_EQ(SerialDevicePath("/dev/pts/3"), "/dev/pts/3");
}

class SerialPortOnPty : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a
    // terminal.
    void SetUp() override { ASSERT_TRUE(pty.Open()); }

    void Feed(const std::string& text) {
        // ASSERT_TRUE leaves only Feed itself; the calling test goes on, and its next read then
        // shows the failure.
        ASSERT_TRUE(pty.Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }

    // Declared before the port, so it is destroyed after it: the port is gone before its terminal
    // goes away.
    PseudoTerminal pty;
    SerialPort port;
};

TEST_F(SerialPortOnPty, RawLineSettingsAndExclusiveUse) {
    // A descriptor opened before the port shows the terminal's settings afterwards.
    const int watcher = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(watcher, 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(watcher, &before), 0);
    // Switches on what the port must clear. Without this, the zero checks below could pass merely
    // because the flags were off from the start.
    before.c_cflag |= HUPCL | CRTSCTS | PARENB;
    before.c_lflag |= ICANON | ECHO;
    before.c_iflag |= IXON;
    ASSERT_EQ(::tcsetattr(watcher, TCSANOW, &before), 0);

    ASSERT_TRUE(port.Open(pty.SlavePath()));
    termios mode{};
    // Settings belong to the terminal and not to a descriptor, so the watcher reads what the port
    // has set through its own.
    ASSERT_EQ(::tcgetattr(watcher, &mode), 0);
    EXPECT_EQ(::cfgetispeed(&mode), B115200);
    EXPECT_EQ(::cfgetospeed(&mode), B115200);
    EXPECT_EQ(mode.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(mode.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u);
    EXPECT_EQ(mode.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(mode.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(mode.c_oflag & OPOST, 0u);

    // Held exclusively while open (the super-user may open it anyway); free again once closed.
    if (::geteuid() != 0) {
        const int other = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        EXPECT_LT(other, 0);
        if (other >= 0) ::close(other);
    }
    port.Close();
    // The watcher is still open at this point, so success shows that closing the port itself
    // lifted the exclusive hold.
    const int again = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    EXPECT_GE(again, 0);
    if (again >= 0) ::close(again);
    ::close(watcher);
    EXPECT_FALSE(port.Open(pty.SlavePath() + "-missing"));
}

TEST_F(SerialPortOnPty, ReadReturnsWhatCameAndStopsAtTheCap) {
    ASSERT_TRUE(port.Open(pty.SlavePath()));
    std::uint8_t buffer[256];
    // A value that no read here would give, so the 0 expected below proves that Read sets the
    // length even when nothing came.
    std::size_t length = 99;
    EXPECT_EQ(port.Read(buffer, sizeof buffer, length, 20, 10), SerialPort::ReadResult::Nothing);
    EXPECT_EQ(length, 0u);

    Feed("MOVRA");
    ASSERT_EQ(port.Read(buffer, sizeof buffer, length, 2000, 50), SerialPort::ReadResult::Data);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), "MOVRA");

    // 300 bytes against a buffer of 256: the first read fills the buffer, and the other 44 stay
    // queued for the second, so nothing is lost at the cap.
    Feed(std::string(300, 'x'));
    ASSERT_EQ(port.Read(buffer, sizeof buffer, length, 2000, 50), SerialPort::ReadResult::Data);
    EXPECT_EQ(length, 256u);
    ASSERT_EQ(port.Read(buffer, sizeof buffer, length, 2000, 50), SerialPort::ReadResult::Data);
    EXPECT_EQ(length, 44u);

    // What the port writes reaches the other side.
    const std::uint8_t question = '?';
    ASSERT_TRUE(port.Write(&question, 1));
    std::uint8_t got[8];
    std::size_t gotLength = 0;
    ASSERT_EQ(pty.Read(got, sizeof got, gotLength, 2000), PseudoTerminal::ReadResult::Data);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got), gotLength), "?");
}

TEST(SerialPortClosed, RefusesEverything) {
    SerialPort port;
    std::uint8_t buffer[4] = {};
    std::size_t length = 0;
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.Write(buffer, 1));
    // A port that was never opened reports Error and not Nothing, so a caller can tell it from a
    // silent line.
    EXPECT_EQ(port.Read(buffer, sizeof buffer, length, 0, 0), SerialPort::ReadResult::Error);
}
