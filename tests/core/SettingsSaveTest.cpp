/*
 * Saves settings from memory into "settings.ini" and checks the text on disk: its values, their
 * order, what is removed, what is kept, and what happens when writing fails. The fixture holds the
 * records to be saved; a test changes them, calls Save and then reads the file, either as text
 * through the helpers or back through the loader. The save goes through "settings.ini.tmp", which
 * then replaces the real file, so several tests also check that the temporary file is gone or
 * block it on purpose.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/SettingsLoad.h"
#include "core/SettingsSave.h"
#include "core/UiTexts.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::ScopedChdir;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

// The folder has to be declared before the member that enters it, because the second is
// initialised from the first. The log capture collects warnings for the whole test, so a test that
// saves repeatedly must clear it between saves.
class SettingsSave : public ::testing::Test {
protected:
    // Bundles the members as they are at the moment of the call, so a test can change them between
    // two saves.
    bool Save() { return SaveSettingsFile({mirror, config, languageAndUnits}); }

    // "/Group/Key" of every entry, in file order.
    static std::vector<std::string> KeysInOrder(const std::string& text) {
        std::vector<std::string> keys;
        std::istringstream in(text);
        std::string line, group;
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            if (line.front() == '[') {
                // The length stops before the bracket: in "[Motion]" the bracket is at index 7, so
                // six characters are taken and the group becomes "/Motion".
                group = "/" + line.substr(1, line.find(']') - 1);
            } else {
                // Joined with the current group, "Port=3000" below "[Connectivity]" gives
                // "/Connectivity/Port". The value is dropped, as order is what matters here.
                keys.push_back(group + "/" + line.substr(0, line.find('=')));
            }
        }
        return keys;
    }
    // Finds a value by its "/Group/Key" name. A missing key gives "<absent>", so it can be told
    // from a key stored with an empty value.
    static std::string Value(const std::string& text, const std::string& key) {
        const std::size_t slash = key.rfind('/');
        // For "/Torch/OffsetMm" the last slash is at index 6, so five characters from index 1 give
        // "Torch" and the header "[Torch]".
        const std::string groupHeader = "[" + key.substr(1, slash - 1) + "]";
        std::istringstream in(text);
        std::string line;
        bool inGroup = false;
        while (std::getline(in, line)) {
            if (!line.empty() && line.front() == '[') {
                // Each header decides afresh, so a key of the same name in another group, such as
                // Enabled in both ArcMonitor and THC, is not picked up.
                inGroup = line == groupHeader;
            } else if (inGroup && line.rfind(key.substr(slash + 1) + "=", 0) == 0) {
                // The equals sign was part of the match, so a longer key that begins the same way
                // does not fit. Cutting at the first one keeps further equals signs in the value.
                return line.substr(line.find('=') + 1);
            }
        }
        return "<absent>";
    }

    TempDir dir_;
    ScopedChdir cd_{dir_.Path()};
    testsupport::WarningCapture log_;
    SettingsMirror mirror;
    ControllerConfig config = DefaultControllerConfig();
    LanguageAndUnits languageAndUnits;
};

// Changes the records, saves them, loads them into new ones and compares the two sets. A key
// written under one name and read under another would show up as a difference.
TEST_F(SettingsSave, RoundTripOfEveryValueAndBinding) {
    mirror.junctionDeviationMm = 0.031;
    mirror.sCurveEnabled = true;
    mirror.jerkMaxMmS3 = 22000;
    mirror.safeZMm = 33.5;
    mirror.torchOffDelayS = 0.25;
    mirror.pierceHeightMm = 4.2;
    mirror.torchOffsetMm = -1.5;
    mirror.torchTimeS = 0.6;
    mirror.recutMarginMm = 3.25;
    mirror.m3TouchOff = false;
    mirror.arcMonitorEnabled = false;
    mirror.thcEnabled = false;
    mirror.maxVarcPct = 222;
    mirror.remoteType = 2;
    // Gathers what an ini format could trim, quote or escape: a double space, quotation marks, a
    // non-ASCII letter, a backslash and a space at the end.
    mirror.learnedRemoteDevice = wxString::FromUTF8("Mando  \"CNC\" ñ \\ 2 ");
    std::int32_t code = 1000;
    // Numbering the rows from 1000 upwards gives each binding its own code, so two swapped keys
    // cannot cancel out. The three assignments below then replace some codes with special ones.
    for (const JogBindingRow& row : kJogBindingRows) mirror.jogKeys.*row.boundKey = code++;
    mirror.jogKeys.keyXPlus = 0xE125;
    // 0 means unbound and has to be stored as such; if the key were left out, the load would keep
    // the start value.
    mirror.jogKeys.keyYPlus = 0;
    mirror.jogKeys.keyYMinus = -2147483647 - 1;

    // The highest byte is the first part of the address, so this is 10.0.1.5.
    config.ipAddress = 0x0A000105;
    config.port = 3000;
    float value = 11.5f;
    // The step is added before the assignment, so the first field gets 12.75, the next 14 and then
    // 15.25. Multiples of a quarter are exact in a float and have short decimals, so they survive
    // being written as text and can be compared exactly.
    for (const ConfigFloatKey& row : kConfigFloatKeys) config.*row.field = (value += 1.25f);
    config.thcZMinSpeedMmS = 1.5f;  // below the maximum, or the load would correct it
    config.xDirInverted = 1;
    config.zDirInverted = 1;
    config.aSlaveOf = 1;
    config.aSlaveDirInverted = 1;
    config.thcAntiDivePct = 55;
    config.thcPierceDelayMs = 1234;
    config.eStopEnabled = 0;
    config.eStopInverted = 1;
    config.xLimitEnabled = config.yLimitEnabled = config.zLimitEnabled = 0;
    config.xLimitInverted = config.yLimitInverted = config.zLimitInverted = 1;
    config.probeEnabled = 0;
    config.probeInverted = 1;
    config.arcOkEnabled = 0;
    config.arcOkInverted = 1;
    config.out1Inverted = 1;
    config.limitDebounceMs = 45;
    languageAndUnits = {2, true};

    ASSERT_TRUE(Save());
    // After a successful save the temporary file has taken the place of the settings file, so none
    // may be left.
    EXPECT_FALSE(fs::exists("settings.ini.tmp"));
    EXPECT_TRUE(log_.warnings.empty());

    // The targets begin from their start values and share nothing with the saved records, so a
    // match must have come through the file.
    SettingsMirror loadedMirror;
    ControllerConfig loadedConfig = DefaultControllerConfig();
    LanguageAndUnits loadedUnits;
    ASSERT_TRUE(LoadSettingsFile(loadedMirror, loadedConfig, loadedUnits));
    EXPECT_EQ(loadedConfig, config);
    EXPECT_EQ(loadedUnits.language, 2);
    EXPECT_TRUE(loadedUnits.inches);
    EXPECT_DOUBLE_EQ(loadedMirror.junctionDeviationMm, mirror.junctionDeviationMm);
    EXPECT_EQ(loadedMirror.sCurveEnabled, mirror.sCurveEnabled);
    EXPECT_DOUBLE_EQ(loadedMirror.jerkMaxMmS3, mirror.jerkMaxMmS3);
    EXPECT_DOUBLE_EQ(loadedMirror.safeZMm, mirror.safeZMm);
    EXPECT_DOUBLE_EQ(loadedMirror.torchOffDelayS, mirror.torchOffDelayS);
    EXPECT_DOUBLE_EQ(loadedMirror.pierceHeightMm, mirror.pierceHeightMm);
    EXPECT_DOUBLE_EQ(loadedMirror.torchOffsetMm, mirror.torchOffsetMm);
    EXPECT_DOUBLE_EQ(loadedMirror.torchTimeS, mirror.torchTimeS);
    EXPECT_DOUBLE_EQ(loadedMirror.recutMarginMm, mirror.recutMarginMm);
    EXPECT_EQ(loadedMirror.m3TouchOff, mirror.m3TouchOff);
    EXPECT_EQ(loadedMirror.arcMonitorEnabled, mirror.arcMonitorEnabled);
    EXPECT_EQ(loadedMirror.thcEnabled, mirror.thcEnabled);
    EXPECT_EQ(loadedMirror.maxVarcPct, mirror.maxVarcPct);
    EXPECT_EQ(loadedMirror.remoteType, mirror.remoteType);
    EXPECT_EQ(loadedMirror.learnedRemoteDevice, mirror.learnedRemoteDevice);
    // Walks the same table that filled the bindings, so a row added to it is covered without a
    // change here.
    for (const JogBindingRow& row : kJogBindingRows)
        EXPECT_EQ(loadedMirror.jogKeys.*row.boundKey, mirror.jogKeys.*row.boundKey)
            << wxString(row.settingsKey);
}

TEST_F(SettingsSave, KeysInTheirOrderFromAnEmptyFile) {
    // An address of 0 would leave both Connectivity keys out, and the table below expects them.
    config.ipAddress = 0x7F000001;
    ASSERT_TRUE(Save());
    // Listed in the order of writing, which is not the order in the file: ArcMonitor and Safety
    // each come up again after other groups.
    const char* const table[] = {"/General/Language",
                                 "/General/Units",
                                 "/Connectivity/IP",
                                 "/Connectivity/Port",
                                 "/Motion/XStepsPerMm",
                                 "/Motion/YStepsPerMm",
                                 "/Motion/ZStepsPerMm",
                                 "/Motion/XMaxSpeedMmMin",
                                 "/Motion/YMaxSpeedMmMin",
                                 "/Motion/ZMaxSpeedMmMin",
                                 "/Motion/XMaxAccelMmS2",
                                 "/Motion/YMaxAccelMmS2",
                                 "/Motion/ZMaxAccelMmS2",
                                 "/Motion/XDirInverted",
                                 "/Motion/YDirInverted",
                                 "/Motion/ZDirInverted",
                                 "/Motion/ASlaveOf",
                                 "/Motion/ASlaveDirInverted",
                                 "/Motion/AStepsPerDeg",
                                 "/Motion/AMaxSpeedDegMin",
                                 "/Motion/AMaxAccelDegS2",
                                 "/Motion/JunctionDeviationMm",
                                 "/Motion/SCurveEnabled",
                                 "/Motion/JerkMaxMmS3",
                                 "/Motion/SafeZMm",
                                 "/Torch/OffDelayS",
                                 "/Torch/PierceHeightMm",
                                 "/Torch/OffsetMm",
                                 "/Torch/TimeS",
                                 "/Torch/RecutMarginMm",
                                 "/Safety/M3TouchOff",
                                 "/ArcMonitor/Enabled",
                                 "/THC/Enabled",
                                 "/THC/SetpointV",
                                 "/THC/DeadbandV",
                                 "/THC/KpMmSPerV",
                                 "/THC/ZMaxSpeedMmS",
                                 "/THC/ZMinSpeedMmS",
                                 "/THC/ZLimitMm",
                                 "/THC/DivFactor",
                                 "/THC/AntiDivePct",
                                 "/THC/PierceDelayMs",
                                 "/ArcMonitor/MaxVarcPct",
                                 "/Safety/EStopEnabled",
                                 "/Safety/EStopInverted",
                                 "/Safety/LimitsEnabled",
                                 "/Safety/LimitsInverted",
                                 "/Safety/ProbeEnabled",
                                 "/Safety/ProbeInverted",
                                 "/Safety/ArcOkEnabled",
                                 "/Safety/ArcOkInverted",
                                 "/Outputs/Out1Inverted",
                                 "/Safety/LimitDebounceMs",
                                 "/Jogging/KeyXPlus",
                                 "/Jogging/KeyXMinus",
                                 "/Jogging/KeyYPlus",
                                 "/Jogging/KeyYMinus",
                                 "/Jogging/KeyZPlus",
                                 "/Jogging/KeyZMinus",
                                 "/Jogging/KeyAPlus",
                                 "/Jogging/KeyAMinus",
                                 "/Jogging/KeySpeedUp",
                                 "/Jogging/KeySpeedDown",
                                 "/Jogging/KeyStepMode",
                                 "/Jogging/KeyGoToZero",
                                 "/Jogging/KeyTrace",
                                 "/Jogging/KeyTraceUndo",
                                 "/Jogging/KeyRunPause",
                                 "/Jogging/KeyStop",
                                 "/Jogging/KeyTorch",
                                 "/Jogging/KeyRecut",
                                 "/Jogging/KeyFeedUp",
                                 "/Jogging/KeyFeedDown",
                                 "/Jogging/KeyZeroX",
                                 "/Jogging/KeyZeroY",
                                 "/Jogging/KeyZeroZ",
                                 "/Jogging/KeyStepCont",
                                 "/Jogging/KeyStepFine",
                                 "/Jogging/KeyStepCoarse",
                                 "/Jogging/RemoteType",
                                 "/Jogging/RemoteDevice"};
    // Guards the table itself: a row lost or added by mistake fails here with a plain count before
    // the long comparison starts.
    ASSERT_EQ(std::size(table), 81u);
    // The file format keeps a group's keys together: groups in order of first use, keys in
    // write order within each.
    std::vector<std::string> groups, expected;
    for (const std::string key : table) {
        const std::string group = key.substr(0, key.rfind('/'));
        // A linear search in a vector keeps the order of first use, which a sorted set would lose.
        if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
    }
    // Regroups the keys. "/ArcMonitor/MaxVarcPct" is written after the THC keys, for example, but
    // is expected directly behind "/ArcMonitor/Enabled".
    for (const std::string& group : groups)
        for (const std::string key : table)
            if (key.substr(0, key.rfind('/')) == group) expected.push_back(key);
    // Comparing the complete lists also catches an extra key or one that appears twice.
    EXPECT_EQ(KeysInOrder(ReadFile("settings.ini")), expected);
}

// Starts from a file that mixes obsolete entries with current ones and with names the save does
// not know. Obsolete entries must go, and unknown ones must stay even inside a group the save
// writes to.
TEST_F(SettingsSave, LegacyGroupsAndKeysRemovedUnknownKeysKept) {
    WriteFile("settings.ini",
              "[UI]\nLogsTab=1\nMacroEditor=1\n[Debug]\nPauseLog=1\n[Axis1]\nSteps=5\n[Axis2]\nA=1\nB=2\n"
              "[Axis3]\nA=1\n[Axis4]\nA=1\n[HeadOffset]\nX=1\n[HeadOutput]\nX=1\n[ThcOutput]\nX=1\n"
              "[HeightSensorInput]\nX=1\n[XLimitInput]\nX=1\n[YLimitInput]\nX=1\n[ZLimitInput]\nX=1\n"
              "[Spindle]\nMaxRpm=24000\nHzToRpm=60\nDwellMs=100\n[Torch]\nPierceDelayMs=500\nOffsetMm=3\n"
              "[Safety]\nXLimitEnabled=1\nXLimitInverted=0\nZLimitEnabled=1\nZLimitInverted=0\n"
              "[Motion]\nFutureKey=abc\n[Custom]\nName=keep me\n");
    ASSERT_TRUE(Save());
    const std::string text = ReadFile("settings.ini");
    // Each of these groups holds nothing but obsolete entries, so the header has to disappear too;
    // that is why the raw text is searched.
    for (const char* gone :
         {"[Axis1]", "[Axis2]", "[Axis3]", "[Axis4]", "[HeadOffset]", "[HeadOutput]", "[ThcOutput]",
          "[HeightSensorInput]", "[XLimitInput]", "[YLimitInput]", "[ZLimitInput]", "[Spindle]"})
        EXPECT_EQ(text.find(gone), std::string::npos) << gone;
    // Torch and Safety still hold current keys, so here the single keys are checked instead of the
    // headers.
    for (const char* gone : {"/Torch/PierceDelayMs", "/Safety/XLimitEnabled", "/Safety/XLimitInverted",
                             "/Safety/ZLimitEnabled", "/Safety/ZLimitInverted"})
        EXPECT_EQ(Value(text, gone), "<absent>") << gone;
    EXPECT_EQ(Value(text, "/UI/LogsTab"), "1");
    EXPECT_EQ(Value(text, "/UI/MacroEditor"), "1");
    EXPECT_EQ(Value(text, "/Debug/PauseLog"), "1");
    // A key the save does not know survives in Motion although the keys around it are rewritten.
    EXPECT_EQ(Value(text, "/Motion/FutureKey"), "abc");
    EXPECT_EQ(Value(text, "/Custom/Name"), "keep me");
    EXPECT_EQ(Value(text, "/Torch/OffsetMm"), "10");  // written over with the mirror's value
}

// In the test above Spindle vanished because its three keys were obsolete. Here a foreign key
// shares the group, so MaxRpm goes alone and the group stays.
TEST_F(SettingsSave, ObsoleteKeyLeavesAGroupThatStillHoldsOthers) {
    WriteFile("settings.ini", "[Spindle]\nMaxRpm=1\nOwnerNote=x\n");
    ASSERT_TRUE(Save());
    const std::string text = ReadFile("settings.ini");
    EXPECT_EQ(Value(text, "/Spindle/MaxRpm"), "<absent>");
    EXPECT_EQ(Value(text, "/Spindle/OwnerNote"), "x");
}

// Address and port are written as a pair. If either is 0, neither is written and the pair already
// in the file stays, so a new address cannot end up beside an old port.
TEST_F(SettingsSave, AddressAndPortOnlyWhenBothSet) {
    struct Case {
        std::uint32_t address;
        std::uint16_t port;
        const char* ip;
        const char* portText;
    };
    const Case cases[] = {{0, 3000, "10.0.0.5", "4000"},
                          {0x0A000009, 0, "10.0.0.5", "4000"},
                          {0, 0, "10.0.0.5", "4000"},
                          {0x0A000009, 3000, "10.0.0.9", "3000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ip);
        // Written again for each row, because the row with both values set replaces the stored
        // pair.
        WriteFile("settings.ini", "[Connectivity]\nIP=10.0.0.5\nPort=4000\n");
        config.ipAddress = c.address;
        config.port = c.port;
        ASSERT_TRUE(Save());
        const std::string text = ReadFile("settings.ini");
        EXPECT_EQ(Value(text, "/Connectivity/IP"), c.ip);
        EXPECT_EQ(Value(text, "/Connectivity/Port"), c.portText);
    }
    // Without an earlier file there is no pair to keep, so the group must not appear at all. The
    // port is still 3000 from the last row; the zero address alone decides it.
    fs::remove("settings.ini");
    config.ipAddress = 0;
    ASSERT_TRUE(Save());
    EXPECT_EQ(ReadFile("settings.ini").find("Connectivity"), std::string::npos);
}

// Numbers are written with six significant digits, as %g does, so finer digits are lost on saving:
// 200.123456 becomes 200.123 and 123.456789 becomes 123.457.
TEST_F(SettingsSave, ValueForms) {
    config.xStepsPerMm = 200.123456f;
    config.yStepsPerMm = 1e6f;
    config.thcKpMmSPerV = 0.0001f;
    mirror.junctionDeviationMm = 123.456789;
    mirror.jerkMaxMmS3 = 15000;
    mirror.pierceHeightMm = -5;
    mirror.torchTimeS = 0;
    mirror.sCurveEnabled = true;
    mirror.m3TouchOff = false;
    config.thcPierceDelayMs = 65535;
    ASSERT_TRUE(Save());
    const std::string text = ReadFile("settings.ini");
    EXPECT_EQ(Value(text, "/Motion/XStepsPerMm"), "200.123");
    // Six digits reach up to 999999, so a million switches to exponent form; 0.0001 is the
    // smallest power of ten still written as a plain decimal.
    EXPECT_EQ(Value(text, "/Motion/YStepsPerMm"), "1e+06");
    EXPECT_EQ(Value(text, "/THC/KpMmSPerV"), "0.0001");
    // Not set by this test: 110 is the default, written without a trailing point or zeros.
    EXPECT_EQ(Value(text, "/THC/SetpointV"), "110");
    EXPECT_EQ(Value(text, "/Motion/JunctionDeviationMm"), "123.457");
    EXPECT_EQ(Value(text, "/Motion/JerkMaxMmS3"), "15000");
    EXPECT_EQ(Value(text, "/Torch/PierceHeightMm"), "-5");
    EXPECT_EQ(Value(text, "/Torch/TimeS"), "0");
    EXPECT_EQ(Value(text, "/Motion/SCurveEnabled"), "1");
    EXPECT_EQ(Value(text, "/Safety/M3TouchOff"), "0");
    EXPECT_EQ(Value(text, "/THC/PierceDelayMs"), "65535");
    EXPECT_EQ(Value(text, "/General/Language"), "en");
    EXPECT_EQ(Value(text, "/General/Units"), "mm");
    // An empty name is still written as a key with nothing after the equals sign; had it been left
    // out, the helper would return "<absent>".
    EXPECT_EQ(Value(text, "/Jogging/RemoteDevice"), "");
}

// The save builds its result in the temporary file. With no settings file to copy over it, an old
// one would remain as the base, and its Stale group would slip into the new settings.
TEST_F(SettingsSave, StaleTemporaryFileDiscardedWithoutSettings) {
    WriteFile("settings.ini.tmp", "[Stale]\nLeftOver=1\n");
    ASSERT_TRUE(Save());
    EXPECT_FALSE(fs::exists("settings.ini.tmp"));
    EXPECT_EQ(ReadFile("settings.ini").find("Stale"), std::string::npos);
}

// Blocks the save at three different steps. Each time it must return false, give exactly one
// warning and leave whatever stood at "settings.ini" in place.
TEST_F(SettingsSave, FailuresWarnOnceAndKeepTheFile) {
    const std::string before = "[Motion]\nXStepsPerMm=80\n[UI]\nLogsTab=1\n";
    struct Case {
        const char* name;
        bool settingsFile;    // "settings.ini" exists beforehand
        bool tempIsFolder;    // the copy (or the flush) cannot write "settings.ini.tmp"
        bool settingsFolder;  // the rename cannot replace "settings.ini"
    };
    // With a settings file present the copy is the first step to hit the blocked temporary name.
    // Without one there is nothing to copy, so the flush hits it instead. In the third row the
    // temporary name is free and the trouble comes at the rename.
    const Case cases[] = {{"CopyFails", true, true, false},
                          {"FlushFails", false, true, false},
                          {"RenameFails", false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a folder of its own, since the folders created to block one step would
        // also block the next row.
        TempDir dir;
        ScopedChdir cd(dir.Path());
        if (c.settingsFile) WriteFile("settings.ini", before);
        if (c.tempIsFolder) fs::create_directory("settings.ini.tmp");
        if (c.settingsFolder) {
            fs::create_directory("settings.ini");
            // A file inside keeps the folder from being removed as an empty one, so it cannot
            // simply make way for the new file.
            WriteFile("settings.ini/inside", "x");
        }
        // The capture belongs to the fixture and would still hold the warning of the previous row.
        log_.warnings.clear();
        EXPECT_FALSE(Save());
        // An assertion that stops the test, because the next line reads element 0 and must not do
        // so on an empty list.
        ASSERT_EQ(log_.warnings.size(), 1u);
        EXPECT_EQ(log_.warnings[0], Tr(wxT("log.ini_write_failed")));
        // What must remain depends on the start: the old file with its exact text, the blocking
        // folder, or no file at all.
        if (c.settingsFile) {
            EXPECT_EQ(ReadFile("settings.ini"), before);
        } else if (c.settingsFolder) {
            EXPECT_TRUE(fs::is_directory("settings.ini"));
        } else {
            EXPECT_FALSE(fs::exists("settings.ini"));
        }
    }
}

}  // namespace
