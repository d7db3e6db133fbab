/*
 * Pins down how the 118-byte controller configuration record is encoded, decoded and filled from
 * settings text. The codec tests compare against a golden byte image and check single offsets, so
 * an encoder and a decoder that drift together still fail. The loading tests send INI text through
 * Load, which parses it in memory over a starting record and hands back the resulting record with
 * the verdict. Numbers such as 272 and 2055 in the expectations are defaults, so changing a
 * default means updating kGoldenDefaults and the loading cases together.
 */
#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "link/ControllerConfig.h"
#include "link/WireBytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// DefaultControllerConfig as the board receives it.
const Bytes kGoldenDefaults = {
    0xB1, 0x01, 0xA8, 0xC0, 0x07, 0x08, 0x00, 0x00, 0x88, 0x43, 0x00, 0x80, 0xB0, 0x43, 0x00, 0x00, 0xC8,
    0x44, 0x00, 0x80, 0x3B, 0x46, 0x00, 0x80, 0x3B, 0x46, 0x00, 0x00, 0x7A, 0x45, 0x00, 0x00, 0x70, 0x42,
    0x00, 0x00, 0x70, 0x42, 0x00, 0x00, 0x70, 0x42, 0x58, 0x39, 0x8E, 0x41, 0x00, 0x00, 0x61, 0x45, 0x00,
    0x00, 0xFA, 0x44, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x14, 0x00,
    0x01, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x50, 0x2C, 0x01, 0x00, 0x00, 0xDC,
    0x42, 0x00, 0x00, 0x00, 0x40, 0x9A, 0x99, 0x99, 0x3E, 0x00, 0x00, 0x40, 0x41, 0xCD, 0xCC, 0x4C, 0x3E,
    0x00, 0x00, 0xA0, 0x40, 0x00, 0x00, 0x8C, 0x42, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Copies the fixed-size array into a vector, so that it compares directly with kGoldenDefaults and
// with slices of packets.
Bytes ConfigToBytes(const ControllerConfigBytes& a) {
    return Bytes(a.begin(), a.end());
}

TEST(ControllerConfig, DefaultsGoldenAndSetConfig) {
    const ControllerConfig defaults = DefaultControllerConfig();
    EXPECT_EQ(ConfigToBytes(EncodeControllerConfig(defaults)), kGoldenDefaults);

    const auto packet = EncodeSetConfig(0x11223344, defaults);
    // ASSERT rather than EXPECT, because the slices below index into the packet and need its full
    // length: 8 header bytes plus 118 configuration bytes.
    ASSERT_EQ(packet.size(), 126u);
    // The sequence number occupies bytes 4 to 7, low byte first, so 0x11223344 goes out as 44 33
    // 22 11. A value with four different bytes exposes a wrong byte order.
    EXPECT_EQ(Bytes(packet.begin(), packet.begin() + 8),
              (Bytes{0x4C, 0x5A, 0x01, 0x0E, 0x44, 0x33, 0x22, 0x11}));
    EXPECT_EQ(Bytes(packet.begin() + 8, packet.end()), kGoldenDefaults);
    EXPECT_EQ(ConsolePacketLength(packet.data(), packet.size()), 126u);

    ControllerConfig back;
    ASSERT_TRUE(DecodeSetConfig(packet.data(), packet.size(), back));
    EXPECT_EQ(back, defaults);
    // One byte less than the full 126 is refused outright; a SetConfig packet is not decoded
    // partially.
    EXPECT_FALSE(DecodeSetConfig(packet.data(), 125, back));

    // Defaults overwrite everything, the board-reported bytes included.
    ControllerConfig dirty;
    // These fields are zero in the golden image, so a nonzero value that survived the call would
    // break the comparison with defaults.
    dirty.fwMajor = 3;
    dirty.zero78 = 9;
    dirty.serialLow = 0xFFFFFFFF;
    dirty.boardBytes116 = {1, 2};
    dirty.aSlaveDirInverted = 1;
    EXPECT_EQ(DefaultControllerConfig(dirty), defaults);
}

TEST(ControllerConfig, EveryByteRoundTrips) {
    // Board bytes and reserved bytes travel unchanged from a GetConfig reply to the next SetConfig.
    ControllerConfigBytes raw;
    // Multiplying by the odd number 7 modulo 256 gives each of the 118 positions a different
    // value, so swapped, shifted or dropped bytes cannot cancel out. Index 74, for example, gives
    // 521, stored as 9.
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 7 + 3);
    ControllerConfig c;
    ASSERT_TRUE(DecodeControllerConfig(raw.data(), raw.size(), c));
    EXPECT_EQ(EncodeControllerConfig(c), raw);
    // The round trip alone would pass if two fields traded places in both directions, so these
    // checks tie single fields to absolute offsets.
    EXPECT_EQ(c.fwMajor, raw[74]);
    EXPECT_EQ(c.boardByte77, raw[77]);
    EXPECT_EQ(c.zero78, raw[78]);
    // The serial number is split into a 32-bit low part at bytes 110 to 113 and a 16-bit high part
    // at 114 and 115; the two bytes from 116 follow it.
    EXPECT_EQ(c.serialLow, wire::GetU32(raw.data() + 110));
    EXPECT_EQ(c.serialHigh, wire::GetU16(raw.data() + 114));
    EXPECT_EQ(c.boardBytes116[1], raw[117]);
    // 117 bytes is one short of a whole record. This decoder refuses it, unlike
    // OverlayControllerConfig, which accepts a partial record.
    EXPECT_FALSE(DecodeControllerConfig(raw.data(), 117, c));
}

// Each table row joins a settings key, a member pointer and a byte offset. Writing through the
// pointer and reading the encoded bytes at the offset proves that the two agree. The key text is
// only printed on failure in the first two loops, so a misspelt key is not caught there.
TEST(ControllerConfig, KeyTablesMatchTheLayout) {
    for (const ConfigFloatKey& row : kConfigFloatKeys) {
        ControllerConfig c;
        // 1234.5 has an exact f32 representation, so the comparison below needs no tolerance.
        c.*row.field = 1234.5f;
        const ControllerConfigBytes bytes = EncodeControllerConfig(c);
        EXPECT_EQ(wire::GetF32(bytes.data() + row.offset), 1234.5f) << row.key;
    }
    for (const ConfigBoolKey& row : kConfigBoolKeys) {
        ControllerConfig c;
        c.*row.field = 1;
        EXPECT_EQ(EncodeControllerConfig(c)[row.offset], 1) << row.key;
    }
    // Lists the rows whose zeroAllowed flag must be set; the loop also requires the flag to be
    // clear on the others. A new float key that permits zero has to be added here.
    const std::vector<std::string> zeroAllowed = {"/THC/DeadbandV", "/THC/KpMmSPerV", "/THC/ZMinSpeedMmS"};
    for (const ConfigFloatKey& row : kConfigFloatKeys) {
        const bool expected = std::find(zeroAllowed.begin(), zeroAllowed.end(), row.key) != zeroAllowed.end();
        EXPECT_EQ(row.zeroAllowed, expected) << row.key;
    }
}

TEST(ControllerConfig, ShortReplyOverlaysOnlyItsBytes) {
    // A GetConfig reply of 60 bytes carries 52 configuration bytes; the rest keeps the caller's zeros.
    const ControllerConfigBytes full = EncodeControllerConfig(DefaultControllerConfig());
    ControllerConfig c{};
    // The return value is the number of bytes taken over, here all 52 offered.
    EXPECT_EQ(OverlayControllerConfig(full.data(), 52, c), 52u);
    const ControllerConfigBytes after = EncodeControllerConfig(c);
    EXPECT_EQ(Bytes(after.begin(), after.begin() + 52), Bytes(full.begin(), full.begin() + 52));
    EXPECT_EQ(Bytes(after.begin() + 52, after.end()), Bytes(118 - 52, 0));
    // This field occupies bytes 46 to 49, so it lies wholly inside the 52 bytes received.
    EXPECT_EQ(c.aMaxSpeedDegMin, 3600.0f);
    // The field spans bytes 50 to 53 and its default 2000 is encoded as 00 00 FA 44. Only the two
    // leading zero bytes arrive, so the mixed value is exactly 0; a default with nonzero low bytes
    // would change this expectation.
    EXPECT_EQ(c.aMaxAccelDegS2, 0.0f) << "half of its bytes came, the other half are the caller's zeros";

    ControllerConfig longer{};
    Bytes extra(full.begin(), full.end());
    extra.resize(200, 0xEE);
    // Input beyond the record is ignored: 200 bytes are offered, 118 are used, and none of the
    // 0xEE filler reaches the result.
    EXPECT_EQ(OverlayControllerConfig(extra.data(), extra.size(), longer), 118u);
    EXPECT_EQ(longer, DefaultControllerConfig());
}

// ---------------------------------------------------------------------------------------------
// Loading from an in-memory settings file

struct LoadResult {
    // The record after loading, filled in even when valid is false.
    ControllerConfig config;
    // False when a key that is present has a refused value; absent keys do not count against it.
    bool valid;
};

// Takes the starting record by value and lets LoadControllerConfig modify that copy, so a caller
// can reuse one start for many cases. The settings come from a string stream, so no file on disk
// is needed.
LoadResult Load(const std::string& ini, ControllerConfig start = DefaultControllerConfig()) {
    wxStringInputStream in(wxString::FromUTF8(ini));
    wxFileConfig settings(in);
    const bool valid = LoadControllerConfig(settings, start);
    return {start, valid};
}

TEST(ControllerConfigLoad, EmptySettingsKeepWhatTheRecordHeld) {
    ControllerConfig start = DefaultControllerConfig();
    start.xStepsPerMm = 999.0f;
    start.fwMajor = 2;
    start.serialLow = 0x12345678;
    start.boardBytes116 = {7, 8};
    // A nonzero start is needed to show that loading clears this byte even when the settings are
    // empty.
    start.zero78 = 0x55;
    const LoadResult r = Load("", start);
    EXPECT_TRUE(r.valid);
    ControllerConfig expected = start;
    expected.zero78 = 0;
    EXPECT_EQ(r.config, expected) << "absent keys change nothing but byte 78";
}

TEST(ControllerConfigLoad, FullValidFile) {
    // The LimitDebounceMs value sits in the next literal; adjacent literals are joined, so the
    // parser sees LimitDebounceMs=65535 on one line.
    const LoadResult r = Load(
        "[Connectivity]\nIP=10.0.0.1\nPort=4000\n"
        "[Motion]\nXStepsPerMm=100.5\nYStepsPerMm=200\nZStepsPerMm=0\nXMaxSpeedMmMin=9000\n"
        "YMaxSpeedMmMin=8000\nZMaxSpeedMmMin=3000\nXMaxAccelMmS2=50\nYMaxAccelMmS2=40\nZMaxAccelMmS2=30\n"
        "AStepsPerDeg=10\nAMaxSpeedDegMin=1000\nAMaxAccelDegS2=500\nXDirInverted=1\nYDirInverted=0\n"
        "ZDirInverted=1\nASlaveOf=3\nASlaveDirInverted=1\n"
        "[Safety]\nProbeEnabled=0\nProbeInverted=0\nLimitsEnabled=0\nLimitsInverted=0\nLimitDebounceMs="
        "65535\n"
        "EStopEnabled=0\nEStopInverted=0\nArcOkEnabled=0\nArcOkInverted=1\n"
        "[Outputs]\nOut1Inverted=1\n"
        "[THC]\nAntiDivePct=100\nPierceDelayMs=0\nSetpointV=120.5\nDeadbandV=0\nKpMmSPerV=0\n"
        "ZMaxSpeedMmS=10\nZMinSpeedMmS=0\nZLimitMm=4\nDivFactor=50\n");
    EXPECT_TRUE(r.valid);
    const ControllerConfig& c = r.config;
    EXPECT_EQ(c.ipAddress, 0x0A000001u) << "first octet in the top byte";
    EXPECT_EQ(c.port, 4000);
    EXPECT_EQ(c.xStepsPerMm, 100.5f);
    EXPECT_EQ(c.zStepsPerMm, 0.0f) << "zero is for the later positivity check to refuse";
    EXPECT_EQ(c.aMaxAccelDegS2, 500.0f);
    EXPECT_EQ(c.xDirInverted, 1);
    EXPECT_EQ(c.yDirInverted, 0);
    EXPECT_EQ(c.aSlaveOf, 3);
    EXPECT_EQ(c.aSlaveDirInverted, 1);
    EXPECT_EQ(c.probeEnabled, 0);
    // The file has a single LimitsEnabled key, and it must reach the separate bytes of all three
    // axes. LimitsInverted works the same way.
    EXPECT_EQ(c.xLimitEnabled, 0);
    EXPECT_EQ(c.yLimitEnabled, 0);
    EXPECT_EQ(c.zLimitEnabled, 0);
    EXPECT_EQ(c.zLimitInverted, 0);
    EXPECT_EQ(c.limitDebounceMs, 65535);
    EXPECT_EQ(c.arcOkInverted, 1);
    EXPECT_EQ(c.out1Inverted, 1);
    EXPECT_EQ(c.thcAntiDivePct, 100);
    EXPECT_EQ(c.thcPierceDelayMs, 0);
    EXPECT_EQ(c.thcSetpointV, 120.5f);
    EXPECT_EQ(c.thcDivFactor, 50.0f);
}

TEST(ControllerConfigLoad, LegacyLimitKeys) {
    // A lone X key speaks for all three axes. Loading starts from the defaults, where both groups
    // are 1, so XLimitEnabled=0 gives enabled 0 everywhere while inverted stays 1.
    const struct {
        const char* ini;
        std::uint8_t enabled, inverted;
    } cases[] = {
        {"[Safety]\nXLimitEnabled=0\n", 0, 1},
        {"[Safety]\nXLimitInverted=0\n", 1, 0},
        {"[Safety]\nXLimitEnabled=0\nLimitsEnabled=1\n", 1, 1},  // the newer key wins
        {"[Safety]\nLimitsEnabled=0\nXLimitEnabled=1\n", 0, 1},  // whatever order the file has
        {"[Safety]\nXLimitInverted=1\nLimitsInverted=0\n", 1, 0},
    };
    for (const auto& c : cases) {
        const LoadResult r = Load(c.ini);
        EXPECT_TRUE(r.valid) << c.ini;
        for (const std::uint8_t byte :
             {r.config.xLimitEnabled, r.config.yLimitEnabled, r.config.zLimitEnabled})
            EXPECT_EQ(byte, c.enabled) << c.ini;
        for (const std::uint8_t byte :
             {r.config.xLimitInverted, r.config.yLimitInverted, r.config.zLimitInverted})
            EXPECT_EQ(byte, c.inverted) << c.ini;
    }
}

struct LoadCase {
    const char* ini;
    bool valid;
    // Receives the loaded record and tells whether the field under test has the expected value. A
    // predicate lets one table cover float, integer and address fields.
    std::function<bool(const ControllerConfig&)> check;
};

TEST(ControllerConfigLoad, ValidationTable) {
    // Each case starts from a record whose fields differ from the defaults, so a refused value
    // shows that it took the default (or the fallback), not the previous value.
    ControllerConfig start = DefaultControllerConfig();
    start.ipAddress = 0x7F000001;
    start.port = 1234;
    // The default is 272, so a result of 999 would mean that a refused value left the old one in
    // place.
    start.xStepsPerMm = 999.0f;
    start.thcDeadbandV = 9.0f;
    start.probeEnabled = 0;
    // Keeps three outcomes apart: 2 is the previous value, 1 the default, and 0 the fallback that
    // a refused ASlaveOf must produce.
    start.aSlaveOf = 2;
    start.thcAntiDivePct = 5;
    start.limitDebounceMs = 7;
    start.thcPierceDelayMs = 8;

    // Several inputs sit just past a limit. 1e39 fits a double but not an f32, while 1e400
    // overflows even a double. Port 65536 would become 0 in 16 bits and 4294967296 would become 0
    // in 32 bits, so the range has to be checked before narrowing. Numbers tolerate trailing
    // blanks but the address does not, and an address part written 010 means ten, not octal eight.
    const std::vector<LoadCase> cases = {
        // Floats: finite, within the f32 range, rounded to f32.
        {"[Motion]\nXStepsPerMm=1e39\n", false, [](auto& c) { return c.xStepsPerMm == 272.0f; }},
        {"[Motion]\nXStepsPerMm=-1e39\n", false, [](auto& c) { return c.xStepsPerMm == 272.0f; }},
        {"[Motion]\nXStepsPerMm=abc\n", false, [](auto& c) { return c.xStepsPerMm == 272.0f; }},
        {"[Motion]\nXStepsPerMm=\n", false, [](auto& c) { return c.xStepsPerMm == 272.0f; }},
        {"[Motion]\nXStepsPerMm=inf\n", false, [](auto& c) { return c.xStepsPerMm == 272.0f; }},
        {"[Motion]\nXStepsPerMm=-inf\n", false, [](auto& c) { return c.xStepsPerMm == 272.0f; }},
        {"[Motion]\nXStepsPerMm=nan\n", false, [](auto& c) { return c.xStepsPerMm == 272.0f; }},
        {"[Motion]\nXStepsPerMm=0x10\n", false, [](auto& c) { return c.xStepsPerMm == 272.0f; }},
        {"[Motion]\nXStepsPerMm=1,5\n", false, [](auto& c) { return c.xStepsPerMm == 272.0f; }},
        {"[Motion]\nXStepsPerMm=12abc\n", false, [](auto& c) { return c.xStepsPerMm == 272.0f; }},
        {"[Motion]\nXStepsPerMm=0\n", true, [](auto& c) { return c.xStepsPerMm == 0.0f; }},
        {"[Motion]\nXStepsPerMm=-3.5\n", true, [](auto& c) { return c.xStepsPerMm == -3.5f; }},
        {"[Motion]\nXStepsPerMm=+80\n", true, [](auto& c) { return c.xStepsPerMm == 80.0f; }},
        {"[Motion]\nXStepsPerMm=80 \t\n", true, [](auto& c) { return c.xStepsPerMm == 80.0f; }},
        {"[Motion]\nXStepsPerMm=+-80\n", false, [](auto& c) { return c.xStepsPerMm == 272.0f; }},
        {"[Motion]\nXStepsPerMm=1e400\n", false, [](auto& c) { return c.xStepsPerMm == 272.0f; }},
        {"[Motion]\nXStepsPerMm=0.1\n", true, [](auto& c) { return c.xStepsPerMm == 0.1f; }},
        {"[Motion]\nXStepsPerMm=3.4028234663852886e38\n", true,
         [](auto& c) { return c.xStepsPerMm == std::numeric_limits<float>::max(); }},
        {"[THC]\nDeadbandV=x\n", false, [](auto& c) { return c.thcDeadbandV == 2.0f; }},
        // Bools: 0 or 1 only.
        {"[Safety]\nProbeEnabled=2\n", false, [](auto& c) { return c.probeEnabled == 1; }},
        {"[Safety]\nProbeEnabled=-1\n", false, [](auto& c) { return c.probeEnabled == 1; }},
        {"[Safety]\nProbeEnabled=true\n", false, [](auto& c) { return c.probeEnabled == 1; }},
        {"[Safety]\nProbeEnabled=1.0\n", false, [](auto& c) { return c.probeEnabled == 1; }},
        {"[Safety]\nProbeEnabled=1\n", true, [](auto& c) { return c.probeEnabled == 1; }},
        // Ranged integers and their fallbacks.
        {"[Connectivity]\nPort=0\n", false, [](auto& c) { return c.port == 2055; }},
        {"[Connectivity]\nPort=65536\n", false, [](auto& c) { return c.port == 2055; }},
        {"[Connectivity]\nPort=4294967296\n", false, [](auto& c) { return c.port == 2055; }},
        {"[Connectivity]\nPort=99999999999999999999999\n", false, [](auto& c) { return c.port == 2055; }},
        {"[Connectivity]\nPort=20.5\n", false, [](auto& c) { return c.port == 2055; }},
        {"[Connectivity]\nPort=65535\n", true, [](auto& c) { return c.port == 65535; }},
        {"[Connectivity]\nPort=1\n", true, [](auto& c) { return c.port == 1; }},
        {"[Motion]\nASlaveOf=5\n", false, [](auto& c) { return c.aSlaveOf == 0; }},  // not the default 1
        {"[Motion]\nASlaveOf=-1\n", false, [](auto& c) { return c.aSlaveOf == 0; }},
        {"[Motion]\nASlaveOf=0\n", true, [](auto& c) { return c.aSlaveOf == 0; }},
        {"[Safety]\nLimitDebounceMs=-1\n", false, [](auto& c) { return c.limitDebounceMs == 20; }},
        {"[Safety]\nLimitDebounceMs=65536\n", false, [](auto& c) { return c.limitDebounceMs == 20; }},
        {"[THC]\nAntiDivePct=101\n", false, [](auto& c) { return c.thcAntiDivePct == 80; }},
        {"[THC]\nAntiDivePct=0\n", true, [](auto& c) { return c.thcAntiDivePct == 0; }},
        {"[THC]\nPierceDelayMs=65536\n", false, [](auto& c) { return c.thcPierceDelayMs == 300; }},
        {"[THC]\nPierceDelayMs=65535\n", true, [](auto& c) { return c.thcPierceDelayMs == 65535; }},
        // The board address: four parts of decimal digits, each at most 255.
        {"[Connectivity]\nIP=10.0.0.1\n", true, [](auto& c) { return c.ipAddress == 0x0A000001u; }},
        {"[Connectivity]\nIP=010.000.000.001\n", true, [](auto& c) { return c.ipAddress == 0x0A000001u; }},
        {"[Connectivity]\nIP=255.255.255.255\n", true, [](auto& c) { return c.ipAddress == 0xFFFFFFFFu; }},
        {"[Connectivity]\nIP=10.0.1\n", false, [](auto& c) { return c.ipAddress == kDefaultBoardAddress; }},
        {"[Connectivity]\nIP=10.0.0.256\n", false,
         [](auto& c) { return c.ipAddress == kDefaultBoardAddress; }},
        {"[Connectivity]\nIP=10..0.1\n", false, [](auto& c) { return c.ipAddress == kDefaultBoardAddress; }},
        {"[Connectivity]\nIP=10.0.0.1 \n", false,
         [](auto& c) { return c.ipAddress == kDefaultBoardAddress; }},
        {"[Connectivity]\nIP=\"10.0.0.1 \"\n", false,
         [](auto& c) { return c.ipAddress == kDefaultBoardAddress; }},
        {"[Connectivity]\nIP=10.0.0.1.5\n", false,
         [](auto& c) { return c.ipAddress == kDefaultBoardAddress; }},
        {"[Connectivity]\nIP=10.0.0.-1\n", false,
         [](auto& c) { return c.ipAddress == kDefaultBoardAddress; }},
        {"[Connectivity]\nIP=0x0A.0.0.1\n", false,
         [](auto& c) { return c.ipAddress == kDefaultBoardAddress; }},
        {"[Connectivity]\nIP=board\n", false, [](auto& c) { return c.ipAddress == kDefaultBoardAddress; }},
    };
    for (const LoadCase& c : cases) {
        // Load works on its own copy of start, so no case sees the result of an earlier one.
        const LoadResult r = Load(c.ini, start);
        EXPECT_EQ(r.valid, c.valid) << c.ini;
        EXPECT_TRUE(c.check(r.config)) << c.ini;
        // This byte is already 0 in start, so the check shows that neither accepted nor refused
        // values disturb it.
        EXPECT_EQ(r.config.zero78, 0) << c.ini;
    }
}

// Keys are judged one by one: two refused values turn the verdict false and take their defaults,
// while the valid keys, including one after a bad value in the same section, are still applied.
TEST(ControllerConfigLoad, OneBadValueKeepsTheOthers) {
    const LoadResult r =
        Load("[Motion]\nXStepsPerMm=nan\nYStepsPerMm=300\n[THC]\nAntiDivePct=500\nSetpointV=99\n");
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(r.config.xStepsPerMm, 272.0f);
    EXPECT_EQ(r.config.yStepsPerMm, 300.0f);
    EXPECT_EQ(r.config.thcAntiDivePct, 80);
    EXPECT_EQ(r.config.thcSetpointV, 99.0f);
}

}  // namespace
