// The five settings groups read back from their texts: the checks of each field, the display
// unit, and the rule that a text still showing the stored value keeps that value exactly.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "job/logic/SettingsGroups.h"
#include "tests/support/TestSupport.h"

namespace {

using InchDisplay = testsupport::ScopedInchDisplay;

wxString U(const char* text) {
    return wxString::FromUTF8(text);
}

TEST(SettingsGroups, ConnectivityAddressAndPort) {
    struct Case {
        const char* ip;
        const char* port;
        std::optional<std::uint32_t> address;
        std::optional<std::uint16_t> portValue;
    };
    // A leading zero does not mean octal: 010 reads as 10. A trailing space already refuses the
    // address. The port must be a plain decimal number from 1 to 65535, so 0, 65536, 0x10, 80abc
    // and -2055 all come back empty.
    const Case cases[] = {
        {"10.0.0.1", "2055", 0x0A000001u, 2055},
        {"010.1.1.1", "1", 0x0A010101u, 1},
        {"10.0.0.256", "65535", std::nullopt, 65535},
        {"10.0.0.1 ", "0", std::nullopt, std::nullopt},
        {"1.1.1", "65536", std::nullopt, std::nullopt},
        {"192.168.1.177", "0x10", 0xC0A801B1u, std::nullopt},
        {"192.168.1.177", "80abc", 0xC0A801B1u, std::nullopt},
        {"192.168.1.177", "-2055", 0xC0A801B1u, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ip) + " / " + c.port);
        const ConnectivityRead read = ReadConnectivity(U(c.ip), U(c.port));
        EXPECT_EQ(read.address, c.address);
        EXPECT_EQ(read.port, c.portValue);
    }
}

TEST(SettingsGroups, SubnetWarningListsTheAdaptersOnlyWhenNoneMatches) {
    const std::vector<AdapterEntry> adapters = {{"eth0", 0xC0A80A05u, 0xFFFFFF00u},
                                                {"wlan0", 0x0A000002u, 0xFF000000u}};
    EXPECT_EQ(WrongSubnetAdapterList(0xC0A80A63u, adapters), std::nullopt) << "192.168.10.99 is on eth0";
    EXPECT_EQ(WrongSubnetAdapterList(0x0A0A0A0Au, adapters), std::nullopt) << "10.10.10.10 is on wlan0";
    EXPECT_EQ(WrongSubnetAdapterList(0xC0A801B1u, {}), std::nullopt) << "no adapter, no warning";
    EXPECT_EQ(WrongSubnetAdapterList(0xC0A801B1u, adapters),
              "    - eth0: 192.168.10.5 / 255.255.255.0\n    - wlan0: 10.0.0.2 / 255.0.0.0\n");
}

// The texts are in the unit that inches selects, while expected is in mm. An empty expected means
// the whole group is refused, even when just one of the three texts is bad.
struct AxisCase {
    bool inches;
    const char* steps;
    const char* speed;
    const char* accel;
    std::optional<AxisLimits> expected;
};

TEST(SettingsGroups, AxisLimitsFromTheirTexts) {
    // In inches the steps multiply and the rates divide: 272 x 25.4 = 6908.8, 12000 / 25.4 =
    // 472.441 and 60 / 25.4 = 2.362.
    const AxisLimits stored{272.0f, 12000.0f, 60.0f};
    // The short texts 472.4 and 2.4 would convert to 11998.96 and 60.96, so getting 12000 and 60
    // back proves that the stored values were kept. Typed 2032 and 2 do convert: 2032 / 25.4 = 80
    // and 2 x 25.4 = 50.8. The float range is checked after conversion: 1.4e37 x 25.4 is about
    // 3.56e38, above the 3.40e38 a float can hold.
    const AxisCase cases[] = {
        // What the entries show comes back exactly, in both units and both shown formats.
        {false, "272.000", "12000.000", "60.000", stored},
        {false, "272.000", "12000.0", "60.0", stored},
        {true, "6908.800", "472.441", "2.362", stored},
        {true, "6908.800", "472.4", "2.4", stored},
        // Typed values, converted from the display unit.
        {true, "6908.8", "472.441", "2.362", stored},
        {true, "2032", "472.441", "2", AxisLimits{80.0f, 12000.0f, 50.8f}},
        {false, "80", "6000", "100", AxisLimits{80.0f, 6000.0f, 100.0f}},
        // The leading number counts, as a C conversion reads it.
        {false, "80mm", "6000", "100", AxisLimits{80.0f, 6000.0f, 100.0f}},
        // Refused: not above 0, no number, or not a finite 32-bit float.
        {false, "272", "0", "60", std::nullopt},
        {false, "272", "12000", "-1", std::nullopt},
        {false, "abc", "12000", "60", std::nullopt},
        {false, "inf", "12000", "60", std::nullopt},
        {false, "272", "nan", "60", std::nullopt},
        {false, "0x10", "12000", "60", std::nullopt},
        {false, "272", "1e39", "60", std::nullopt},
        {true, "6908.800", "1.4e37", "2.362", std::nullopt},  // finite in inches, beyond a float in mm
    };
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(std::string(c.inches ? "in: " : "mm: ") + c.steps + " " + c.speed + " " + c.accel);
        // The guard needs a name: a temporary would end on this line, before ReadAxisLimits uses
        // the display unit.
        const InchDisplay unit(c.inches);
        const std::optional<AxisLimits> read = ReadAxisLimits({U(c.steps), U(c.speed), U(c.accel)}, stored);
        // ASSERT leaves the test on a mismatch, so below it both optionals are filled or both are
        // empty, and the continue takes the empty pair before anything is dereferenced.
        ASSERT_EQ(read.has_value(), c.expected.has_value());
        if (!read) continue;
        EXPECT_FLOAT_EQ(read->stepsPerMm, c.expected->stepsPerMm);
        EXPECT_FLOAT_EQ(read->maxSpeedMmMin, c.expected->maxSpeedMmMin);
        EXPECT_FLOAT_EQ(read->maxAccelMmS2, c.expected->maxAccelMmS2);
    }
}

// The values carry more digits than the entries show. In inches 80.123456 becomes 2035.136, which
// converts back to about 80.123465, another float. Exact equality holds only if the reader
// recognises the shown text and returns the stored value instead of the parsed one.
TEST(SettingsGroups, ShownAxisTextsKeepTheStoredBitsThatTheDisplayRoundsAway) {
    const AxisLimits stored{80.123456f, 12345.678f, 60.0f};
    for (const bool inches : {false, true}) {
        const InchDisplay unit(inches);
        const std::optional<AxisLimits> read = ReadAxisLimits(FormatAxisLimits(stored), stored);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->stepsPerMm, stored.stepsPerMm);
        EXPECT_EQ(read->maxSpeedMmMin, stored.maxSpeedMmMin);
        EXPECT_EQ(read->maxAccelMmS2, stored.maxAccelMmS2);
    }
    const InchDisplay inch(true);
    EXPECT_EQ(FormatAxisLimits({272.0f, 12000.0f, 60.0f}).steps, "6908.800");
    EXPECT_EQ(FormatAxisLimits({272.0f, 12000.0f, 60.0f}).speed, "472.441");
}

// Selections 0 and 1 are the first two axes and the others tried here fall to axis 2, including
// -1, which wxWidgets controls return when nothing is selected.
TEST(SettingsGroups, AxesByTheirSelection) {
    ControllerConfig config = DefaultControllerConfig();
    EXPECT_EQ(AxisOfSelection(0), 0);
    EXPECT_EQ(AxisOfSelection(1), 1);
    EXPECT_EQ(AxisOfSelection(-1), 2);
    EXPECT_EQ(AxisOfSelection(7), 2);
    StoreAxisLimits(config, 1, {400.0f, 9000.0f, 30.0f});
    // AxisDirInverted returns a reference into config, so this assignment writes yDirInverted
    // itself.
    AxisDirInverted(config, 1) = 1;
    EXPECT_EQ(config.yStepsPerMm, 400.0f);
    EXPECT_EQ(config.yMaxSpeedMmMin, 9000.0f);
    EXPECT_EQ(config.yMaxAccelMmS2, 30.0f);
    EXPECT_EQ(config.yDirInverted, 1);
    EXPECT_EQ(config.xStepsPerMm, 272.0f);
    EXPECT_EQ(config.zStepsPerMm, 1600.0f);
    EXPECT_EQ(AxisLimitsOf(config, 2).maxSpeedMmMin, 4000.0f);
}

TEST(SettingsGroups, InputSwitchesByInput) {
    struct Case {
        int input;
        std::uint8_t ControllerConfig::*enabled;
        std::uint8_t ControllerConfig::*inverted;
    };
    const Case cases[] = {{0, &ControllerConfig::xLimitEnabled, &ControllerConfig::xLimitInverted},
                          {1, &ControllerConfig::probeEnabled, &ControllerConfig::probeInverted},
                          {2, &ControllerConfig::eStopEnabled, &ControllerConfig::eStopInverted},
                          {3, &ControllerConfig::arcOkEnabled, &ControllerConfig::arcOkInverted}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ControllerConfig config = DefaultControllerConfig();
        // The two switches get opposite values, so a mix-up of enabled and inverted would fail.
        StoreInputSwitches(config, c.input, {false, true});
        EXPECT_EQ(config.*c.enabled, 0);
        EXPECT_EQ(config.*c.inverted, 1);
        const std::optional<InputSwitches> shown = InputSwitchesOf(config, c.input);
        ASSERT_TRUE(shown);
        EXPECT_FALSE(shown->enabled);
        EXPECT_TRUE(shown->inverted);
    }
    ControllerConfig config = DefaultControllerConfig();
    // Input 0 is the single pair for X, Y and Z: the table above checks the X fields, these lines
    // that the same store reaches Y and Z.
    StoreInputSwitches(config, 0, {false, false});
    EXPECT_EQ(config.yLimitEnabled, 0) << "one switch for the limits of every axis";
    EXPECT_EQ(config.zLimitInverted, 0);
    // Input 4 is one past the last. The snapshot lets the whole configuration be compared, so a
    // stray write to another field would show.
    const ControllerConfig before = config;
    StoreInputSwitches(config, 4, {true, true});
    EXPECT_EQ(config, before);
    EXPECT_EQ(InputSwitchesOf(config, -1), std::nullopt);
}

// Unlike ReadAxisLimits, which refuses the group as a whole, ReadAxisALimits returns a full
// result: a refused text leaves its own field at the stored value while the others still take
// theirs.
TEST(SettingsGroups, AxisAFieldsEachOnTheirOwn) {
    const AxisALimits stored{17.7777f, 3600.04f, 2000.0f};
    const AxisATexts shown = FormatAxisALimits(stored);
    EXPECT_EQ(shown.steps, "17.778");
    EXPECT_EQ(shown.speed, "3600.0");
    struct Case {
        const char* steps;
        const char* speed;
        const char* accel;
        AxisALimits expected;
    };
    // This reader takes the whole text: 1500x is refused, though spaces around 12.5 are allowed.
    // Zero, negative, empty, hexadecimal and non-finite texts leave the field as stored, and so
    // does 1e39, which no float can hold.
    const Case cases[] = {
        {"17.778", "3600.0", "2000.0", stored},
        {"20", "abc", "0", {20.0f, 3600.04f, 2000.0f}},
        {"-1", "4000", "inf", {17.7777f, 4000.0f, 2000.0f}},
        {"1e39", "nan", "1500x", {17.7777f, 3600.04f, 2000.0f}},
        {" 12.5 ", "", "0x20", {12.5f, 3600.04f, 2000.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.steps) + " " + c.speed + " " + c.accel);
        const AxisALimits read = ReadAxisALimits({U(c.steps), U(c.speed), U(c.accel)}, stored);
        EXPECT_EQ(read.stepsPerDeg, c.expected.stepsPerDeg);
        EXPECT_EQ(read.maxSpeedDegMin, c.expected.maxSpeedDegMin);
        EXPECT_EQ(read.maxAccelDegS2, c.expected.maxAccelDegS2);
    }
    // An unticked box gives 0 whatever number comes with it. A ticked box turns 0 into 1 and
    // leaves 2 as it is.
    EXPECT_EQ(SlaveOfFromBox(false, 1), 0);
    EXPECT_EQ(SlaveOfFromBox(true, 0), 1);
    EXPECT_EQ(SlaveOfFromBox(true, 2), 2) << "a ticked box keeps the master it shows";
}

TEST(SettingsGroups, ThcFieldsEachWithItsCheck) {
    const ThcFields stored{2.25f, 0.3f, 70.0f, 80, 300, 170};
    struct Case {
        const char* field;
        const char* text;
        ThcFields expected;
    };
    // The helper copies stored and changes one field, so a row also demands that the other five
    // stay put. Its parameters are auto because the fields differ in type.
    auto with = [&](auto ThcFields::*member, auto value) {
        ThcFields f = stored;
        f.*member = value;
        return f;
    };
    // Zero is a valid dead band but not a valid gain or divFactor. The anti-dive percentage is a
    // whole number above 0 and up to 100, maxVarc lies from 100 to 400. The delay is cut to 16
    // bits and then raised to at least 1: 70000 - 65536 = 4464, while 65536 leaves 0 and so
    // becomes 1.
    const Case cases[] = {
        // The dead band shows as "2.2": that text keeps 2.25.
        {"deadband", "2.2", stored},
        {"deadband", "0", with(&ThcFields::deadbandV, 0.0f)},
        {"deadband", "-0.5", stored},
        {"deadband", "inf", stored},
        {"deadband", "1e39", stored},
        {"deadband", "3.5", with(&ThcFields::deadbandV, 3.5f)},
        {"kp", "0.25", with(&ThcFields::kpMmSPerV, 0.25f)},
        {"kp", "0", stored},
        {"kp", "nan", stored},
        {"divFactor", "0", stored},
        {"divFactor", "72.5", with(&ThcFields::divFactor, 72.5f)},
        {"antiDive", "0", stored},
        {"antiDive", "101", stored},
        {"antiDive", "100", with(&ThcFields::antiDivePct, std::uint8_t{100})},
        {"antiDive", "50.5", stored},
        {"delay", "0", with(&ThcFields::pierceDelayMs, std::uint16_t{1})},
        {"delay", "70000", with(&ThcFields::pierceDelayMs, std::uint16_t{4464})},
        {"delay", "65536", with(&ThcFields::pierceDelayMs, std::uint16_t{1})},
        {"delay", "-5", stored},
        {"delay", "99999999999999999999999", stored},
        {"maxVarc", "99", stored},
        {"maxVarc", "401", stored},
        {"maxVarc", "100", with(&ThcFields::maxVarcPct, 100)},
        {"maxVarc", "400", with(&ThcFields::maxVarcPct, 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.text);
        ThcTexts texts = FormatThcFields(stored);
        const std::string field = c.field;
        // All branches are wxString lvalues, so target refers into texts; without the & the edit
        // would land in a copy and the reader would see the old text. A name that matches none of
        // the first five ends at maxVarc.
        wxString& target = field == "deadband"    ? texts.deadband
                           : field == "kp"        ? texts.kp
                           : field == "divFactor" ? texts.divFactor
                           : field == "antiDive"  ? texts.antiDive
                           : field == "delay"     ? texts.delay
                                                  : texts.maxVarc;
        target = U(c.text);
        const ThcFields read = ReadThcFields(texts, stored);
        EXPECT_EQ(read.deadbandV, c.expected.deadbandV);
        EXPECT_EQ(read.kpMmSPerV, c.expected.kpMmSPerV);
        EXPECT_EQ(read.divFactor, c.expected.divFactor);
        EXPECT_EQ(read.antiDivePct, c.expected.antiDivePct);
        EXPECT_EQ(read.pierceDelayMs, c.expected.pierceDelayMs);
        EXPECT_EQ(read.maxVarcPct, c.expected.maxVarcPct);
    }
}

TEST(SettingsGroups, ThcGainFollowsTheDisplayUnitAndKeepsItsPrecision) {
    // In inches 0.123456 / 25.4 shows as 0.00486, which converts back to 0.123444, so exact
    // equality rests on the shown text keeping the stored gain. A different text is converted:
    // 0.01 x 25.4 = 0.254.
    const ThcFields stored{2.0f, 0.123456f, 70.0f, 80, 300, 170};
    for (const bool inches : {false, true}) {
        const InchDisplay unit(inches);
        EXPECT_EQ(ReadThcFields(FormatThcFields(stored), stored).kpMmSPerV, stored.kpMmSPerV);
    }
    const InchDisplay inch(true);
    EXPECT_EQ(FormatThcFields(stored).kp, "0.00486");
    ThcTexts texts = FormatThcFields(stored);
    texts.kp = wxT("0.01");
    EXPECT_FLOAT_EQ(ReadThcFields(texts, stored).kpMmSPerV, 0.254f);
}

}  // namespace
