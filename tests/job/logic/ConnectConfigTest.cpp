// The connect flow's configuration decisions: which differences the board must store (every
// compared field, the tolerance, what is not compared), the bytes taken from the board's reply and
// the texts shown and logged.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "job/logic/ConnectConfig.h"
#include "link/Ipv4Text.h"

namespace {

// Returned by value, so each caller gets a copy it can change without affecting the configuration
// it is later compared with.
ControllerConfig Defaults() {
    return DefaultControllerConfig();
}

// Each case changes a fresh copy of the defaults and is compared in both directions. The float
// rows bracket the tolerance: 0.00005 must pass as equal and 0.0002 must count as a change. The
// not-a-number row matters because any ordinary comparison with NaN is false, so a bare
// "difference greater than the tolerance" would take NaN for equal.
TEST(ConfigDiffers, EveryStoredFieldCountsAndTheBoardBytesDoNot) {
    struct Case {
        const char* name;
        std::function<void(ControllerConfig&)> change;
        bool differs;
    };
    const Case cases[] = {
        {"nothing", [](ControllerConfig&) {}, false},
        {"set-point by 0.00005 V", [](ControllerConfig& c) { c.thcSetpointV += 0.00005f; }, false},
        {"set-point by 0.001 V", [](ControllerConfig& c) { c.thcSetpointV += 0.001f; }, true},
        {"X steps by 0.0002", [](ControllerConfig& c) { c.xStepsPerMm += 0.0002f; }, true},
        {"A max accel", [](ControllerConfig& c) { c.aMaxAccelDegS2 += 1.0f; }, true},
        {"divider factor", [](ControllerConfig& c) { c.thcDivFactor += 1.0f; }, true},
        {"a float that is not a number", [](ControllerConfig& c) { c.thcKpMmSPerV = std::nanf(""); }, true},
        {"X direction", [](ControllerConfig& c) { c.xDirInverted = 1; }, true},
        {"Z limit inversion (byte 65)", [](ControllerConfig& c) { c.zLimitInverted ^= 1; }, true},
        {"debounce (u16 at 66)", [](ControllerConfig& c) { c.limitDebounceMs = 21; }, true},
        {"e-stop enable (68)", [](ControllerConfig& c) { c.eStopEnabled = 0; }, true},
        {"slave inversion (73)", [](ControllerConfig& c) { c.aSlaveDirInverted = 1; }, true},
        {"byte 78", [](ControllerConfig& c) { c.zero78 = 1; }, true},
        {"anti-dive (79)", [](ControllerConfig& c) { c.thcAntiDivePct = 79; }, true},
        {"pierce delay (u16 at 80)", [](ControllerConfig& c) { c.thcPierceDelayMs = 301; }, true},
        {"address", [](ControllerConfig& c) { c.ipAddress = ParseIPv4("10.0.0.9"); }, false},
        {"port", [](ControllerConfig& c) { c.port = 9999; }, false},
        {"firmware bytes 74-77",
         [](ControllerConfig& c) {
             // All four bytes change at once, so the row fails as soon as any one of them is
             // compared. The values come from the board and are nothing the host has to store.
             c.fwMajor = 2;
             c.fwMinor = 1;
             c.fwPatch = 7;
             c.boardByte77 = 9;
         },
         false},
        {"serial bytes 110-117",
         [](ControllerConfig& c) {
             c.serialLow = 0x12345678;
             c.serialHigh = 0x9ABC;
             c.boardBytes116 = {1, 2};
         },
         false},
    };
    for (const Case& c : cases) {
        // Started afresh for every case; otherwise an earlier change would remain and make the
        // later "no difference" rows fail.
        ControllerConfig changed = Defaults();
        c.change(changed);
        EXPECT_EQ(ConfigDiffers(Defaults(), changed), c.differs) << c.name;
        EXPECT_EQ(ConfigDiffers(changed, Defaults()), c.differs) << c.name << " (reversed)";
    }
}

// A short GetConfig reply carried only its first bytes: a field counts only when it lies wholly
// within them.
TEST(ConfigDiffers, AShortReplyIsComparedOnlyWhereItCarriedWholeFields) {
    struct Case {
        const char* name;
        // How many leading bytes of the block the reply carried, passed to ConfigDiffers as its
        // third argument.
        std::size_t bytes;
        std::function<void(ControllerConfig&)> change;
        bool differs;
    };
    // The rows pair up around a field's last byte. The A max accel lies at 50-53 and so needs 54
    // bytes: the same change is ignored with 52 and reported with 54. The two-byte debounce at
    // 66-67 likewise needs 68. The row with the larger count also proves that the changed value
    // really differs from the default.
    const Case cases[] = {
        {"X steps (6-9) in 52 bytes", 52, [](ControllerConfig& c) { c.xStepsPerMm = 80; }, true},
        {"A max accel (50-53) cut by 52 bytes", 52, [](ControllerConfig& c) { c.aMaxAccelDegS2 += 1; },
         false},
        {"A max accel (50-53) in 54 bytes", 54, [](ControllerConfig& c) { c.aMaxAccelDegS2 += 1; }, true},
        {"set-point (82) beyond 52 bytes", 52, [](ControllerConfig& c) { c.thcSetpointV += 1; }, false},
        {"X direction (54) beyond 54 bytes", 54, [](ControllerConfig& c) { c.xDirInverted = 1; }, false},
        {"X direction (54) in 55 bytes", 55, [](ControllerConfig& c) { c.xDirInverted = 1; }, true},
        {"debounce (66-67) cut by 67 bytes", 67, [](ControllerConfig& c) { c.limitDebounceMs = 21; }, false},
        {"debounce (66-67) in 68 bytes", 68, [](ControllerConfig& c) { c.limitDebounceMs = 21; }, true},
        {"divider factor (106-109) in the whole block", 118, [](ControllerConfig& c) { c.thcDivFactor += 1; },
         true},
        {"nothing carried", 0, [](ControllerConfig& c) { c.xStepsPerMm = 1; }, false},
    };
    for (const Case& c : cases) {
        ControllerConfig changed = Defaults();
        c.change(changed);
        EXPECT_EQ(ConfigDiffers(Defaults(), changed, c.bytes), c.differs) << c.name;
    }
}

TEST(ConnectConfig, TheBoardBytesAreTakenOverAndNothingElse) {
    ControllerConfig working = Defaults();
    working.xStepsPerMm = 80;
    // Zeroed first, so copying a field that is not set below would also show wherever the default
    // is not zero.
    ControllerConfig reply{};
    reply.ipAddress = ParseIPv4("127.0.0.2");
    reply.port = 4000;
    reply.xStepsPerMm = 272;
    reply.fwMajor = 1;
    reply.fwMinor = 4;
    reply.fwPatch = 2;
    reply.boardByte77 = 0x77;
    // Byte 78 directly follows the board bytes 74-77. The 5 must not arrive in the working
    // configuration, which catches a block copy that runs one byte too far.
    reply.zero78 = 5;
    reply.serialLow = 0x00010203;
    reply.serialHigh = 0x5A4C;
    reply.boardBytes116 = {0xAA, 0xBB};
    // Copied before the call, so it keeps the 80 steps per mm, the address and the port that the
    // reply tries to replace with its own.
    ControllerConfig expected = working;
    expected.fwMajor = 1;
    expected.fwMinor = 4;
    expected.fwPatch = 2;
    expected.boardByte77 = 0x77;
    expected.serialLow = 0x00010203;
    expected.serialHigh = 0x5A4C;
    expected.boardBytes116 = {0xAA, 0xBB};
    TakeBoardBytes(working, reply);
    EXPECT_EQ(working, expected);

    // The reply's address and port were not taken over, so the defaults still stand here. Either
    // one being zero is enough to count as unset.
    EXPECT_FALSE(BoardAddressUnset(working));
    ControllerConfig noAddress = working;
    noAddress.ipAddress = 0;
    EXPECT_TRUE(BoardAddressUnset(noAddress));
    ControllerConfig noPort = working;
    noPort.port = 0;
    EXPECT_TRUE(BoardAddressUnset(noPort));
}

TEST(ConnectConfig, IdentityAndHeaderTexts) {
    ControllerConfig reply{};
    // The dash stands for a reply whose identity bytes are all zero, the two after the serial
    // number included.
    EXPECT_EQ(SerialNumberText(reply), "-");
    reply.boardBytes116 = {0, 1};  // only the bytes after the serial number: not all zero
    EXPECT_EQ(SerialNumberText(reply), "000000000000");
    reply.boardBytes116 = {};
    reply.serialHigh = 0x5A4C;
    reply.serialLow = 0x0001;
    // The high part gives four hex digits and the low part eight, each padded with zeros: 0x5A4C
    // and 0x0001 become 5A4C and 00000001.
    EXPECT_EQ(SerialNumberText(reply), "5A4C00000001");
    reply.serialHigh = 0xFFFF;
    reply.serialLow = 0xFFFFFFFF;
    EXPECT_EQ(SerialNumberText(reply), "FFFFFFFFFFFF");

    reply.fwMajor = 1;
    reply.fwMinor = 12;
    reply.fwPatch = 255;
    EXPECT_EQ(FirmwareVersionText(reply), "1.12.255");
    // The header shows only the major and minor numbers, whereas the version text above also has
    // the patch, in plain decimal without padding.
    EXPECT_EQ(ConnectedLogHeader("Zelka build X Y", ParseIPv4("192.168.1.177"), 1, 12),
              "Zelka build X Y | placa 192.168.1.177 fw 1.12");
}

}  // namespace
