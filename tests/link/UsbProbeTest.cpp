// The USB serial probe: the answer scan as a table, then the probe on a pseudo-terminal twin of
// the board (split answers, split port digits, garbage, silence) with a clock the test moves.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "link/UsbProbe.h"
#include "tools/boardsim/SerialTwin.h"

namespace {

using boardsim::SerialTwin;
using boardsim::SerialTwinBehaviour;

// Incomplete asks the caller to read on, and None says the text holds no usable answer so far.
// Once timeUp is set nothing more can arrive, so a half answer becomes Found or None. The marker
// counts only when whole: "MOVRA IP=" is Incomplete, "MOVRA IP" is None.
TEST(BoardAnswerScan, Table) {
    struct Case {
        const char* text;
        bool timeUp;
        BoardAnswerScan result;
        const char* ip;
        std::uint16_t port;
    };
    const Case cases[] = {
        {"MOVRA IP=192.168.1.177 PORT=2055\r\n", false, BoardAnswerScan::Found, "192.168.1.177", 2055},
        {"noise MOVRA IP=10.0.0.5 PORT=2055\n", false, BoardAnswerScan::Found, "10.0.0.5", 2055},
        // The port digits may still be growing: only a following non-digit or the end of time ends them.
        {"MOVRA IP=127.0.0.1 PORT=20", false, BoardAnswerScan::Incomplete, "", 0},
        {"MOVRA IP=127.0.0.1 PORT=20", true, BoardAnswerScan::Found, "127.0.0.1", 20},
        {"MOVRA IP=127.0", false, BoardAnswerScan::Incomplete, "", 0},
        {"MOVRA IP=127.0", true, BoardAnswerScan::None, "", 0},
        {"MOVRA IP=1.2.3.4 POR", false, BoardAnswerScan::Incomplete, "", 0},
        {"MOVRA IP=1.2.3.4 PORT=", false, BoardAnswerScan::Incomplete, "", 0},
        {"MOVRA IP=1.2.3.4 PORT=", true, BoardAnswerScan::None, "", 0},
        {"MOVRA IP=", false, BoardAnswerScan::Incomplete, "", 0},
        {"MOVRA IP", false, BoardAnswerScan::None, "", 0},
        {"", false, BoardAnswerScan::None, "", 0},
        {"PORT=2055\n", false, BoardAnswerScan::None, "", 0},
        // Octets are taken modulo 256.
        {"MOVRA IP=300.1.2.260 PORT=80\n", false, BoardAnswerScan::Found, "44.1.2.4", 80},
        {"MOVRA IP=1.2.3.4PORT=5\n", false, BoardAnswerScan::Found, "1.2.3.4", 5},
        {"MOVRA IP=1.2.3.4 \t PORT=5 ", false, BoardAnswerScan::Found, "1.2.3.4", 5},
        // Ports that cannot be used, and garbled answers, give way to a later answer.
        {"MOVRA IP=1.2.3.4 PORT=0\n", false, BoardAnswerScan::None, "", 0},
        {"MOVRA IP=1.2.3.4 PORT=65536\n", false, BoardAnswerScan::None, "", 0},
        {"MOVRA IP=1.2.3.4 PORT=12345678901\n", false, BoardAnswerScan::None, "", 0},
        {"MOVRA IP=1.2.3.4 PORT=65535\n", false, BoardAnswerScan::Found, "1.2.3.4", 65535},
        {"MOVRA IP=1.2.x.4 PORT=1\nMOVRA IP=5.6.7.8 PORT=99\n", false, BoardAnswerScan::Found, "5.6.7.8", 99},
        {"MOVRA IP=-1.2.3.4 PORT=1\n", false, BoardAnswerScan::None, "", 0},
        {"MOVRA IP=1.2.3.4 PORT=1\n"
         "MOVRA IP=5.6.7.8 PORT=2\n",
         false, BoardAnswerScan::Found, "1.2.3.4", 1},
    };
    for (const Case& c : cases) {
        // New for each case, so the empty ip and port 0 expected without a Found prove that the
        // scan leaves its outputs alone.
        std::string ip;
        std::uint16_t port = 0;
        EXPECT_EQ(ScanBoardAnswer(c.text, c.timeUp, ip, port), c.result) << c.text << " timeUp=" << c.timeUp;
        EXPECT_EQ(ip, c.ip) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
}

// Probe time that moves `stepMs` on every reading: the window, the question times and the count
// of questions no longer depend on how fast the machine is.
struct SteppingClock {
    std::atomic<std::int64_t> now{0};
    std::int64_t stepMs;
    explicit SteppingClock(std::int64_t step) : stepMs(step) {}
    UsbProbeTiming Timing(int readTotalMs) {
        UsbProbeTiming timing;
        // fetch_add returns the value before the step: with a step of 100 the readings are 0, 100,
        // 200. The callback keeps a pointer to this clock, which must outlive the timing.
        timing.nowMs = [this] { return now.fetch_add(stepMs); };
        timing.readTotalMs = readTotalMs;
        return timing;
    }
};

constexpr std::uint32_t kBoardIp = 0xC0A801B1u;  // 192.168.1.177: only text on the serial line

// The twin answers on a pseudo-terminal, so the probe opens and reads a real device path. It is
// started before each test because the probe needs that path.
class UsbProbeOnTwin : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(twin.Start()); }

    // The probe with the real clock: a found answer ends it long before the window closes.
    bool Probe() { return ProbeComPort(twin.DevicePath(), ip, port, message); }

    SerialTwin twin{kBoardIp, 2055};
    // The old text shows whether a successful probe leaves the message untouched.
    std::string ip, message = "old";
    std::uint16_t port = 0;
};

// The first piece ends inside the address. The probe has to keep it and join it with the next
// read, as neither piece is an answer alone.
TEST_F(UsbProbeOnTwin, AnswerSplitOverTwoReads) {
    const std::string answer = SerialTwin::AnswerLine(kBoardIp, 2055);
    SerialTwinBehaviour split;
    split.splitAt = {answer.find("IP=") + 5};  // "MOVRA IP=19" | "2.168.1.177 PORT=2055\r\n"
    split.pieceDelayMs = 80;                   // longer than the read's 50 ms gap
    twin.SetBehaviour(split);
    ASSERT_TRUE(Probe()) << message;
    EXPECT_EQ(ip, "192.168.1.177");
    EXPECT_EQ(port, 2055);
    EXPECT_EQ(message, "old");
}

// Taken alone, the first piece would read as port 20. The probe must wait for the character after
// the digits before it accepts the port.
TEST_F(UsbProbeOnTwin, PortDigitsSplitAcrossReads) {
    const std::string answer = SerialTwin::AnswerLine(kBoardIp, 2055);
    SerialTwinBehaviour split;
    split.splitAt = {answer.find("PORT=") + 7};  // "...PORT=20" | "55\r\n"
    split.pieceDelayMs = 80;
    twin.SetBehaviour(split);
    ASSERT_TRUE(Probe()) << message;
    EXPECT_EQ(port, 2055);
}

TEST_F(UsbProbeOnTwin, NineThousandBytesOfGarbageFirst) {
    SerialTwinBehaviour noisy;
    std::string garbage;
    // The noise holds pieces of the answer, "MOVRA I" and "PORT=", but never the whole "MOVRA
    // IP=", so the scan must pass over near matches and still find the answer behind them.
    for (int i = 0; garbage.size() < 9000; ++i) garbage += "MOVRA I\x01\xFE" + std::to_string(i) + "PORT=";
    garbage.resize(9000);
    noisy.leadingGarbage = garbage;
    twin.SetBehaviour(noisy);
    ASSERT_TRUE(Probe()) << message;
    EXPECT_EQ(ip, "192.168.1.177");
    EXPECT_EQ(port, 2055);
}

TEST_F(UsbProbeOnTwin, SilenceAsksEvery200MsForTheWindowThenGivesUp) {
    SerialTwinBehaviour silent;
    silent.silent = true;
    twin.SetBehaviour(silent);
    // Each reading moves the time by 100 ms, so the whole window passes after a few readings.
    SteppingClock clock(100);
    EXPECT_FALSE(ProbeComPort(twin.DevicePath(), ip, port, message, clock.Timing(5)));
    EXPECT_EQ(message, twin.DevicePath() + " no respondio.");
    // Questions at 0, 200, 400, 600 and 800 ms of the 900 ms window.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The twin may count the last question after the probe has returned, so the test waits, for at
    // most 5 s.
    while (twin.QuestionsSeen() < 5 && std::chrono::steady_clock::now() < bound) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A moment more, so that a sixth question, if one was sent, would be counted too.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(twin.QuestionsSeen(), 5u);
}

TEST(UsbProbe, APortThatCannotBeOpened) {
    std::string ip, message;
    std::uint16_t port = 0;
    EXPECT_FALSE(ProbeComPort("/dev/zelka-no-such-port", ip, port, message));
    EXPECT_EQ(message, "No se pudo abrir /dev/zelka-no-such-port (en uso o inexistente).");
}

// A port that cannot be opened and one that stays silent are passed over until one answers; their
// failures leave no message behind.
TEST(UsbProbe, FindGoesThroughThePortsInOrder) {
    SerialTwin silent(kBoardIp, 2055), answering(0x0A000002u, 4000);
    ASSERT_TRUE(silent.Start());
    ASSERT_TRUE(answering.Start());
    SerialTwinBehaviour quiet;
    quiet.silent = true;
    silent.SetBehaviour(quiet);

    // One clock runs on through all ports and calls. The silent port uses up a whole window, so
    // the next port needs a window counted from its own start.
    SteppingClock clock(100);
    std::string ip, name, message;
    std::uint16_t port = 0;
    ASSERT_TRUE(
        FindControllerOverUsb({"/dev/zelka-no-such-port", silent.DevicePath(), answering.DevicePath()}, ip,
                              port, name, message, clock.Timing(50)));
    EXPECT_EQ(ip, "10.0.0.2");
    EXPECT_EQ(port, 4000);
    EXPECT_EQ(name, answering.DevicePath());
    EXPECT_EQ(message, "");

    // With both twins silent the search reports one general text and not the failure of a single
    // port.
    answering.SetBehaviour(quiet);
    EXPECT_FALSE(FindControllerOverUsb({silent.DevicePath(), answering.DevicePath()}, ip, port, name, message,
                                       clock.Timing(5)));
    EXPECT_EQ(
        message,
        "No se ha encontrado el controlador en ningun puerto USB.\n\nComprueba que:\n  -  el controlador "
        "esta encendido y conectado por USB,\n  -  has cerrado cualquier programa que use sus puertos "
        "(Arduino IDE,\n      monitor serie, PuTTY...),\n  -  el firmware del controlador admite la consulta "
        "de IP por USB.");

    // An empty list is told apart from ports that gave no answer: the advice is then to connect
    // the cable.
    EXPECT_FALSE(FindControllerOverUsb({}, ip, port, name, message, clock.Timing(5)));
    EXPECT_EQ(
        message,
        "No se ha detectado ningun puerto COM.\n\nConecta el controlador al PC con el cable USB e intentalo "
        "de nuevo.");
}

}  // namespace
