// A first run's settings file: the keys it lacks are filled in at the load's own defaults and
// nothing already there changes; the leftovers of an interrupted save, backup or import go at the
// next start, and nothing else does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/SettingsFile.h"
#include "core/SettingsLoad.h"
#include "core/SettingsSeed.h"
#include "core/SettingsTransfer.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::ScopedChdir;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

// What scripts/run wrote before it seeded: the connection keys alone.
const std::string kConnectionOnly = "[Connectivity]\nIP=127.0.0.1\nPort=2055\n";

// Reads the settings file of the working folder into both structures and passes on the loader's
// verdict. The language and units go to a local and are dropped, since no test here looks at them.
bool LoadsValid(SettingsMirror& mirror, ControllerConfig& config) {
    LanguageAndUnits languageAndUnits;
    return LoadSettingsFile(mirror, config, languageAndUnits);
}

TEST(SettingsSeed, AFirstRunStartsWithoutTheIncompleteFileWarning) {
    TempDir dir;
    ScopedChdir cd(dir.Path());
    WriteFile("settings.ini", kConnectionOnly);
    {
        // The fault: the start-up backup refuses this file with a warning box.
        testsupport::WarningCapture log;
        BackupSettingsAtStartup();
        EXPECT_EQ(log.warnings.size(), 1u);
    }
    // The warning seen above came from a file that held only the connection keys, so the same
    // backup call is tried again once the other keys are in.
    int added = 0;
    ASSERT_TRUE(SeedMissingSettings(&added));
    // The file already held IP and Port, so the seed adds every default except those two.
    EXPECT_EQ(added, static_cast<int>(DefaultSettingsEntries().size()) - 2);
    {
        // A new capture starts empty, so the warning counted in the first block cannot leak into
        // this check.
        testsupport::WarningCapture log;
        BackupSettingsAtStartup();
        EXPECT_TRUE(log.warnings.empty());
    }
    EXPECT_TRUE(fs::exists("settings.ini.bak"));
    // Every value the load reads is the one it would have used without the key.
    SettingsMirror seeded, fresh;
    // The fresh pair is never loaded: it keeps the values the program starts with, and the seeded
    // pair is compared with it below.
    ControllerConfig seededConfig = DefaultControllerConfig(), freshConfig = DefaultControllerConfig();
    EXPECT_TRUE(LoadsValid(seeded, seededConfig));
    std::vector<std::pair<wxString, wxString>> defaults = DefaultSettingsEntries();
    const auto settings = OpenSettingsFile(kSettingsFileName);
    for (const auto& [path, value] : defaults) {
        // These two were in the file before the seed and may differ from the defaults, so they are
        // checked against their own values further down.
        if (path == wxT("/Connectivity/IP") || path == wxT("/Connectivity/Port")) continue;
        // The fallback text makes an absent key fail here even when its default is an empty text.
        EXPECT_EQ(settings->Read(path, wxT("(missing)")), value) << path;
    }
    EXPECT_EQ(settings->Read(wxT("/Connectivity/IP"), wxString()), wxT("127.0.0.1"));
    EXPECT_EQ(settings->Read(wxT("/Connectivity/Port"), wxString()), wxT("2055"));
    EXPECT_EQ(seeded.safeZMm, fresh.safeZMm);
    EXPECT_EQ(seeded.jogKeys.keyXPlus, fresh.jogKeys.keyXPlus);
    EXPECT_EQ(seededConfig.xStepsPerMm, freshConfig.xStepsPerMm);
}

TEST(SettingsSeed, PresentValuesAndUnknownKeysStayAsTheyAre) {
    TempDir dir;
    ScopedChdir cd(dir.Path());
    // A value of abc is no number, yet it must survive: a key counts as present by being there,
    // not by being usable.
    WriteFile("settings.ini", "[Motion]\nXStepsPerMm=abc\nSafeZMm=12.5\n[Custom]\nOwn=kept\n");
    ASSERT_TRUE(SeedMissingSettings());
    const auto settings = OpenSettingsFile(kSettingsFileName);
    EXPECT_EQ(settings->Read(wxT("/Motion/XStepsPerMm"), wxString()), wxT("abc"));
    EXPECT_EQ(settings->Read(wxT("/Motion/SafeZMm"), wxString()), wxT("12.5"));
    EXPECT_EQ(settings->Read(wxT("/Custom/Own"), wxString()), wxT("kept"));
    EXPECT_TRUE(settings->HasEntry(wxT("/Motion/YStepsPerMm")));
    EXPECT_TRUE(settings->HasEntry(wxT("/Jogging/RemoteType")));
    // A complete file is not written again.
    const std::string before = ReadFile("settings.ini");
    // Starting from -1 shows that the call itself sets the count to 0 when nothing is missing.
    int added = -1;
    ASSERT_TRUE(SeedMissingSettings(&added));
    EXPECT_EQ(added, 0);
    EXPECT_EQ(ReadFile("settings.ini"), before);
    EXPECT_FALSE(fs::exists("settings.ini.tmp"));
}

TEST(SettingsSeed, NoFileGetsEveryDefault) {
    TempDir dir;
    ScopedChdir cd(dir.Path());
    int added = 0;
    ASSERT_TRUE(SeedMissingSettings(&added));
    EXPECT_EQ(added, static_cast<int>(DefaultSettingsEntries().size()));
    SettingsMirror mirror;
    ControllerConfig config = DefaultControllerConfig();
    EXPECT_TRUE(LoadsValid(mirror, config));
    // The step values for X and Y must be above zero in the written file itself, not just in the
    // structures after a load.
    EXPECT_TRUE(HasPositiveXYSteps(*OpenSettingsFile(kSettingsFileName)));
}

TEST(SettingsStartup, OnlyTheStrayTemporariesOfASaveBackupOrImportAreRemoved) {
    TempDir dir;
    ScopedChdir cd(dir.Path());
    // Each of these is a settings temporary or backup name followed by exactly six letters or
    // digits.
    const std::vector<std::string> strays = {"settings.ini.tmpAb12Cd", "settings.ini.bakXy98Zq",
                                             "settings.ini.tmp000000", "settings.ini.bakzzzzzz"};
    // Near misses: no suffix at all, five or seven characters instead of six, an underscore or a
    // dot among the six, no .tmp or .bak before them, or another base name.
    const std::vector<std::string> kept = {
        "settings.ini",          "settings.ini.tmp",        "settings.ini.bak",
        "settings.ini.bak12345", "settings.ini.bak1234567", "settings.ini.tmp_bcdef",
        "settings.iniAbCdEf",    "other.ini.tmpAb12Cd",     "settings.ini.tmp.Ab12C"};
    for (const auto& name : strays) WriteFile(name, "x");
    for (const auto& name : kept) WriteFile(name, "x");
    fs::create_directory("settings.ini.bakFolder");  // six letters, but a folder
    // The name fits the pattern and the target is a regular file, so a check that followed the
    // link would take it for a stray.
    fs::create_symlink("settings.ini", "settings.ini.tmpLinkIt");
    std::vector<std::string> removed = RemoveStraySettingsTemporaries();
    // The order in which a folder is listed is not fixed, so both lists are sorted before they are
    // compared.
    std::sort(removed.begin(), removed.end());
    std::vector<std::string> expected = strays;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    for (const auto& name : strays) EXPECT_FALSE(fs::exists(name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(name)) << name;
    EXPECT_TRUE(fs::is_directory("settings.ini.bakFolder"));
    // This looks at the link itself; fs::exists would follow it and only tell whether the target
    // is there.
    EXPECT_TRUE(fs::is_symlink("settings.ini.tmpLinkIt"));
}

}  // namespace
