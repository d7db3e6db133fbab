/*
 * Runs the settings loader on small "settings.ini" texts and checks the values it leaves behind
 * and whether it reports them as valid. Most of the work is a table: each row may first change the
 * start values, then its text is loaded from a fresh working folder, and a callback inspects the
 * outcome. Changing the start values first is what tells a kept value from one reset to its
 * default. Separate tests cover a missing file and the checked reading of a single number.
 */
#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/SettingsLoad.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::ScopedChdir;
using testsupport::TempDir;
using testsupport::WriteFile;

// The three targets the loader fills, together with its result. They begin with their start
// values, since the loader leaves many targets alone when their key is absent.
struct Loaded {
    SettingsMirror mirror;
    ControllerConfig config = DefaultControllerConfig();
    LanguageAndUnits languageAndUnits;
    bool valid = false;
};

// Loads `text` as "settings.ini" of a fresh working folder into the window's start values (the
// mirror holds atomics: it is filled in place).
void LoadText(Loaded& out, const std::string& text, const std::function<void(Loaded&)>& before = {}) {
    TempDir dir;
    ScopedChdir cd(dir.Path());
    WriteFile("settings.ini", text);
    // Runs before the load, so what it sets plays the part of values already held when the file is
    // read.
    if (before) before(out);
    out.valid = LoadSettingsFile(out.mirror, out.config, out.languageAndUnits);
    EXPECT_EQ(ReadFile("settings.ini"), text) << "the load must not write";
}

// One row of the table. "valid" is the result expected from the loader, "check" looks at the
// loaded values, and an empty "before" means the start values are used unchanged.
struct LoadCase {
    const char* name;
    std::string file;
    bool valid;
    std::function<void(const Loaded&)> check;
    std::function<void(Loaded&)> before = {};
};

// An untouched set of bindings, to compare with those the loader should have left alone.
const JogKeyFields kStartKeys;

// The rows separate three outcomes. A number that is malformed or out of range takes its default
// and makes the result false. The arc percentage is clamped to 100..400 and the result stays true.
// An integer too large for 32 bits counts as unreadable and the old value stays: 4294967546 is
// 2^32 + 250 and would wrap to a plausible 250, so that row starts from 300 and expects 300.
std::vector<LoadCase> Cases() {
    return {
        {"EmptyFileKeepsStartValues", "", true,
         [](const Loaded& l) {
             EXPECT_EQ(l.config, DefaultControllerConfig());
             EXPECT_DOUBLE_EQ(l.mirror.junctionDeviationMm, 0.08);
             EXPECT_DOUBLE_EQ(l.mirror.pierceHeightMm, -5);
             EXPECT_EQ(l.mirror.maxVarcPct, 170);
             EXPECT_EQ(l.mirror.jogKeys.keyXPlus, 316);
             EXPECT_EQ(l.languageAndUnits.language, 0);
             EXPECT_FALSE(l.languageAndUnits.inches);
         }},
        {"AbsentKeysKeepNonDefaultValues", "[Motion]\nSafeZMm=12\n", true,
         [](const Loaded& l) {
             // The one key in the file is taken, which shows that the file was read while the
             // values below stayed as they were.
             EXPECT_DOUBLE_EQ(l.mirror.safeZMm, 12);
             EXPECT_DOUBLE_EQ(l.mirror.jerkMaxMmS3, 777);
             EXPECT_FALSE(l.mirror.m3TouchOff);
             EXPECT_EQ(l.mirror.jogKeys.keyTrace, 13);
             EXPECT_EQ(l.languageAndUnits.language, 2);
             EXPECT_TRUE(l.languageAndUnits.inches);
         },
         [](Loaded& l) {
             // These differ from the defaults on purpose: a loader that reset absent keys would
             // pass unnoticed if the start values were the defaults.
             l.mirror.jerkMaxMmS3 = 777;
             l.mirror.m3TouchOff = false;
             l.mirror.jogKeys.keyTrace = 13;
             l.languageAndUnits = {2, true};
         }},
        {"EveryMirrorValueRead",
         "[General]\nLanguage=es\nUnits=in\n[Motion]\nJunctionDeviationMm=0.02\nSCurveEnabled=1\n"
         "JerkMaxMmS3=9000\nSafeZMm=25.5\n[Torch]\nOffDelayS=0.4\nPierceHeightMm=3.8\nOffsetMm=-2\n"
         "TimeS=0.75\nRecutMarginMm=4\n[Safety]\nM3TouchOff=0\n[ArcMonitor]\nEnabled=0\nMaxVarcPct=250\n"
         "[THC]\nEnabled=0\n[Jogging]\nRemoteType=1\nRemoteDevice=Keyboard $HOME \\\\x\n",
         true,
         [](const Loaded& l) {
             EXPECT_EQ(l.languageAndUnits.language, 1);
             EXPECT_TRUE(l.languageAndUnits.inches);
             EXPECT_DOUBLE_EQ(l.mirror.junctionDeviationMm, 0.02);
             EXPECT_TRUE(l.mirror.sCurveEnabled);
             EXPECT_DOUBLE_EQ(l.mirror.jerkMaxMmS3, 9000);
             EXPECT_DOUBLE_EQ(l.mirror.safeZMm, 25.5);
             EXPECT_DOUBLE_EQ(l.mirror.torchOffDelayS, 0.4);
             EXPECT_DOUBLE_EQ(l.mirror.pierceHeightMm, 3.8);
             // A negative offset is accepted as it stands; the number check does not demand a
             // positive value here.
             EXPECT_DOUBLE_EQ(l.mirror.torchOffsetMm, -2);
             EXPECT_DOUBLE_EQ(l.mirror.torchTimeS, 0.75);
             EXPECT_DOUBLE_EQ(l.mirror.recutMarginMm, 4);
             EXPECT_FALSE(l.mirror.m3TouchOff);
             EXPECT_FALSE(l.mirror.arcMonitorEnabled);
             EXPECT_FALSE(l.mirror.thcEnabled);
             // 250 lies inside the clamp range of 100..400, so it arrives unchanged.
             EXPECT_EQ(l.mirror.maxVarcPct, 250);
             EXPECT_EQ(l.mirror.remoteType, 1);
             // Taken literally: no environment expansion.
             EXPECT_EQ(l.mirror.learnedRemoteDevice, wxT("Keyboard $HOME \\x"));
         }},
        {"ZeroJunctionDeviationTakesDefault", "[Motion]\nJunctionDeviationMm=0\n", false,
         [](const Loaded& l) { EXPECT_DOUBLE_EQ(l.mirror.junctionDeviationMm, 0.08); },
         [](Loaded& l) { l.mirror.junctionDeviationMm = 0.5; }},
        {"NegativeJerkTakesDefault", "[Motion]\nJerkMaxMmS3=-1\n", false,
         [](const Loaded& l) { EXPECT_DOUBLE_EQ(l.mirror.jerkMaxMmS3, 15000); },
         [](Loaded& l) { l.mirror.jerkMaxMmS3 = 1; }},
        {"NegativePierceHeightIsFine", "[Torch]\nPierceHeightMm=-7\n", true,
         [](const Loaded& l) { EXPECT_DOUBLE_EQ(l.mirror.pierceHeightMm, -7); }},
        {"NotANumberSafeZ", "[Motion]\nSafeZMm=abc\n", false,
         [](const Loaded& l) { EXPECT_DOUBLE_EQ(l.mirror.safeZMm, 40); },
         [](Loaded& l) { l.mirror.safeZMm = 3; }},
        {"NotANumberTorchOffset", "[Torch]\nOffsetMm=1,5\n", false,
         [](const Loaded& l) { EXPECT_DOUBLE_EQ(l.mirror.torchOffsetMm, 10); },
         [](Loaded& l) { l.mirror.torchOffsetMm = 3; }},
        {"InfiniteAndNanRefused", "[Torch]\nTimeS=inf\nRecutMarginMm=nan\n", false,
         [](const Loaded& l) {
             // C number parsing accepts both "inf" and "nan", so a check for a finite value is
             // needed on top of it. The defaults 0 and 2 replace the refused values.
             EXPECT_DOUBLE_EQ(l.mirror.torchTimeS, 0);
             EXPECT_DOUBLE_EQ(l.mirror.recutMarginMm, 2);
         },
         [](Loaded& l) {
             // 5 is the default of neither field, so a value that was merely kept would fail the
             // check.
             l.mirror.torchTimeS = 5;
             l.mirror.recutMarginMm = 5;
         }},
        {"VarcClampedWithoutWarning", "[ArcMonitor]\nMaxVarcPct=50\n", true,
         [](const Loaded& l) { EXPECT_EQ(l.mirror.maxVarcPct, 100); }},
        {"VarcClampedHigh", "[ArcMonitor]\nMaxVarcPct=1000\n", true,
         [](const Loaded& l) { EXPECT_EQ(l.mirror.maxVarcPct, 400); }},
        {"VarcBeyond32BitsIsUnreadable", "[ArcMonitor]\nMaxVarcPct=4294967546\n", true,
         [](const Loaded& l) { EXPECT_EQ(l.mirror.maxVarcPct, 300); },
         [](Loaded& l) { l.mirror.maxVarcPct = 300; }},
        {"ZeroDeadbandAccepted", "[THC]\nDeadbandV=0\n", true,
         [](const Loaded& l) { EXPECT_EQ(l.config.thcDeadbandV, 0.0f); }},
        {"ZeroSetpointTakesDefault", "[THC]\nSetpointV=0\n", false,
         [](const Loaded& l) { EXPECT_EQ(l.config.thcSetpointV, DefaultControllerConfig().thcSetpointV); },
         [](Loaded& l) { l.config.thcSetpointV = 50; }},
        {"NegativeZeroAllowedRowTakesDefault", "[THC]\nKpMmSPerV=-0.1\n", false,
         [](const Loaded& l) { EXPECT_EQ(l.config.thcKpMmSPerV, DefaultControllerConfig().thcKpMmSPerV); }},
        {"ZMinAboveZMaxTakesZMax", "[THC]\nZMaxSpeedMmS=8\nZMinSpeedMmS=9\n", false,
         [](const Loaded& l) {
             // The maximum of 8 is kept and the minimum of 9 is lowered to it, so the pair stays
             // ordered, but the result is still false.
             EXPECT_EQ(l.config.thcZMaxSpeedMmS, 8.0f);
             EXPECT_EQ(l.config.thcZMinSpeedMmS, 8.0f);
         }},
        {"ZeroPierceDelayBecomesOne", "[THC]\nPierceDelayMs=0\n", true,
         [](const Loaded& l) { EXPECT_EQ(l.config.thcPierceDelayMs, 1); }},
        {"ZeroPortTakesDefault", "[Connectivity]\nPort=0\n", false,
         [](const Loaded& l) { EXPECT_EQ(l.config.port, kDefaultBoardPort); }},
        {"UnsetPortInTheRecordTakesDefault", "", false,
         [](const Loaded& l) { EXPECT_EQ(l.config.port, kDefaultBoardPort); },
         [](Loaded& l) { l.config.port = 0; }},
        {"ZeroStepsTakeDefault", "[Motion]\nXStepsPerMm=0\n", false,
         [](const Loaded& l) { EXPECT_EQ(l.config.xStepsPerMm, DefaultControllerConfig().xStepsPerMm); },
         [](Loaded& l) { l.config.xStepsPerMm = 99; }},
        {"LegacyLimitKeysLoseToNewOnes",
         "[Safety]\nLimitsEnabled=1\nLimitsInverted=0\nXLimitEnabled=0\nXLimitInverted=1\n", true,
         [](const Loaded& l) {
             // X starts at 0 and its own old key says 0 too, so the 1 can come only from the
             // shared LimitsEnabled key. In the same way LimitsInverted=0 wins over
             // XLimitInverted=1.
             EXPECT_EQ(l.config.xLimitEnabled, 1);
             EXPECT_EQ(l.config.zLimitEnabled, 1);
             EXPECT_EQ(l.config.xLimitInverted, 0);
         },
         [](Loaded& l) { l.config.xLimitEnabled = 0; }},
        {"UpperCaseUnitsLoadMillimetres", "[General]\nUnits=IN\nLanguage=FR\n", true,
         [](const Loaded& l) {
             // Text that is present but not recognised is not treated like an absent key: "IN"
             // clears inches that were on, and "FR" sets the language from 1 to 0.
             EXPECT_FALSE(l.languageAndUnits.inches);
             EXPECT_EQ(l.languageAndUnits.language, 0);
         },
         [](Loaded& l) {
             l.languageAndUnits = {1, true};
         }},
        {"FrenchLanguage", "[General]\nLanguage=fr\nUnits=mm\n", true,
         [](const Loaded& l) {
             EXPECT_EQ(l.languageAndUnits.language, 2);
             EXPECT_FALSE(l.languageAndUnits.inches);
         },
         [](Loaded& l) {
             // Both start values are the opposite of what the file asks for, so each check needs a
             // real assignment.
             l.languageAndUnits = {0, true};
         }},
        {"NoRemoteDeviceClearsIt", "[Jogging]\nKeyXPlus=65\n", true,
         [](const Loaded& l) {
             // The device name is an exception to the rule that absent keys keep their value:
             // without its key it is cleared, while the remote type next to it stays at 2.
             EXPECT_TRUE(l.mirror.learnedRemoteDevice.empty());
             EXPECT_EQ(l.mirror.remoteType, 2);
         },
         [](Loaded& l) {
             l.mirror.learnedRemoteDevice = wxT("old remote");
             l.mirror.remoteType = 2;
         }},
        {"BoolsReadAsIntegers",
         "[Safety]\nM3TouchOff=0\n[ArcMonitor]\nEnabled=abc\n[THC]\nEnabled=99999999999\n", true,
         [](const Loaded& l) {
             // A stored 0 switches the flag off. Neither "abc" nor 99999999999 is a usable
             // integer; those two flags end up true and the load still counts as valid.
             EXPECT_FALSE(l.mirror.m3TouchOff);
             EXPECT_TRUE(l.mirror.arcMonitorEnabled);
             EXPECT_TRUE(l.mirror.thcEnabled);
         }},
        {"Bindings",
         "[Jogging]\nKeyXPlus=0\nKeyGoToZero=57612\nKeyZeroX=99999999999\nKeyZeroY=4294967296\n"
         "KeyStop=2147483647\nKeyTorch=-2147483648\nKeyTrace=2147483648\nKeyRecut=x\n",
         true,
         [](const Loaded& l) {
             const JogKeyFields& k = l.mirror.jogKeys;
             EXPECT_EQ(k.keyXPlus, 0);  // a stored 0 unbinds
             // The file holds decimal codes: 57612 is 0xE10C.
             EXPECT_EQ(k.keyGoToZero, 0xE10C);
             // Beyond 32 bits: unreadable, so the binding keeps its value instead of wrapping to 0.
             EXPECT_EQ(k.keyZeroX, 340);
             // 4294967296 is exactly 2^32, whose low 32 bits are zero, so wrapping would silently
             // unbind the key. The 99999999999 given for KeyZeroX would wrap to 1215752191
             // instead.
             EXPECT_EQ(k.keyZeroY, 341);
             EXPECT_EQ(k.keyStop, 2147483647);
             // Written as a subtraction because 2147483648 does not fit an int. This is the lowest
             // 32-bit value and is still accepted.
             EXPECT_EQ(k.keyTorch, -2147483647 - 1);
             // 2147483648 is one past the highest 32-bit value, so it is unreadable and the start
             // value remains.
             EXPECT_EQ(k.keyTrace, kStartKeys.keyTrace);
             EXPECT_EQ(k.keyRecut, 0);
             EXPECT_EQ(k.keyXMinus, kStartKeys.keyXMinus);  // absent: start value
         },
         [](Loaded& l) {
             // Values of their own, so that "kept" cannot be confused with a default or with 0.
             l.mirror.jogKeys.keyZeroX = 340;
             l.mirror.jogKeys.keyZeroY = 341;
         }},
        {"ManyInvalidValuesOneResult",
         "[Motion]\nSafeZMm=x\nJerkMaxMmS3=0\nXStepsPerMm=-3\n[Torch]\nOffsetMm=nan\n[THC]\nSetpointV=0\n"
         "[Connectivity]\nPort=0\nIP=1.2.3\n",
         false,
         [](const Loaded& l) {
             EXPECT_DOUBLE_EQ(l.mirror.safeZMm, 40);
             // "1.2.3" has three parts instead of four and is not taken as an address; the default
             // address stands in.
             EXPECT_EQ(l.config.ipAddress, kDefaultBoardAddress);
         }},
    };
}

// Each row gets a new Loaded, so changes made by one row's "before" cannot leak into the next. The
// trace adds the row's name to a failure.
TEST(SettingsLoad, TableOfFiles) {
    for (const LoadCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        Loaded loaded;
        LoadText(loaded, c.file, c.before);
        EXPECT_EQ(loaded.valid, c.valid);
        c.check(loaded);
    }
}

// No file is a normal first start and not an error: the result is true and the values are the
// start values.
TEST(SettingsLoad, MissingFileGivesStartValuesAndCreatesNothing) {
    TempDir dir;
    ScopedChdir cd(dir.Path());
    Loaded l;
    EXPECT_TRUE(LoadSettingsFile(l.mirror, l.config, l.languageAndUnits));
    EXPECT_EQ(l.config, DefaultControllerConfig());
    EXPECT_DOUBLE_EQ(l.mirror.safeZMm, 40);
    // Looks at the whole folder and not just at "settings.ini", so a temporary file left behind
    // would fail as well.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(SettingsLoad, CheckedDoubleAbsentLeavesTargetAndFlag) {
    TempDir dir;
    ScopedChdir cd(dir.Path());
    // 1e400 is well formed but exceeds the range of a double, which ends near 1.8e308.
    WriteFile("settings.ini", "[A]\nGood=2.5\nZero=0\nBad=1e400\n");
    // Opened directly, since the function under test takes a config object. The relative-path flag
    // keeps the name in the working folder; without it wxFileConfig would look in the user's
    // settings folder.
    const auto settings =
        std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, wxT("settings.ini"), wxEmptyString,
                                       wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_RELATIVE_PATH);
    bool valid = true;
    double value = 7;
    // The bool after the target asks for a value above zero and the last argument is the fallback.
    // An absent key touches neither the target nor the flag, so 7 survives.
    ReadCheckedDouble(*settings, valid, "/A/Missing", value, true, 1);
    EXPECT_TRUE(valid);
    EXPECT_EQ(value, 7);
    ReadCheckedDouble(*settings, valid, "/A/Zero", value, false, 1);
    EXPECT_TRUE(valid);
    EXPECT_EQ(value, 0);
    // The same stored 0 that passed above is refused once a positive value is demanded: the target
    // becomes the fallback 1 and the flag turns false.
    ReadCheckedDouble(*settings, valid, "/A/Zero", value, true, 1);
    EXPECT_FALSE(valid);
    EXPECT_EQ(value, 1);
    // Set back by hand so that the next false comes from the overflowing number and not from the
    // zero before it.
    valid = true;
    ReadCheckedDouble(*settings, valid, "/A/Bad", value, false, 3);
    EXPECT_FALSE(valid);
    EXPECT_EQ(value, 3);
    ReadCheckedDouble(*settings, valid, "/A/Good", value, true, 3);
    EXPECT_EQ(value, 2.5);
}

}  // namespace
