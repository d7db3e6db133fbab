// Resource lookup: seven places, the first existing file wins.
#include <gtest/gtest.h>
#include <wx/log.h>

#include <filesystem>
#include <string>

#include "core/ResourcePath.h"
#include "core/UiLanguage.h"
#include "tests/support/TestSupport.h"

using testsupport::ScopedChdir;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The seven files exist at the same time. Each pass checks which one is found and then deletes it,
// so the order itself is under test and not just that each place is searched.
TEST(ResourcePath, LookupOrder) {
    TempDir dir;
    const std::filesystem::path exe = dir / "app/bin";
    const std::filesystem::path work = dir / "work";
    std::filesystem::create_directories(exe);
    std::filesystem::create_directories(work);
    ScopedChdir chdir(work);
    const wxString exeDir = wxString::FromUTF8(exe.string());

    // Created in lookup order; each removal uncovers the next place.
    const std::string places[] = {
        (exe / "Resources/ui_en.ini").string(),
        (exe / "resources/ui_en.ini").string(),
        (exe / "../Resources/ui_en.ini").string(),
        (exe / "../resources/ui_en.ini").string(),
        (work / "Resources/ui_en.ini").string(),
        (work / "resources/ui_en.ini").string(),
        (work / "ui_en.ini").string(),
    };
    // Results are compared as text, not as the file they lead to: "/../" stays unresolved, and a
    // hit below the working folder comes back as a relative path.
    const wxString expected[] = {
        exeDir + "/Resources/ui_en.ini",
        exeDir + "/resources/ui_en.ini",
        exeDir + "/../Resources/ui_en.ini",
        exeDir + "/../resources/ui_en.ini",
        "Resources/ui_en.ini",
        "resources/ui_en.ini",
        "ui_en.ini",
    };
    for (const std::string& place : places) {
        std::filesystem::create_directories(std::filesystem::path(place).parent_path());
        WriteFile(place, "k=v\n");
    }
    for (size_t i = 0; i < std::size(places); ++i) {
        EXPECT_EQ(FindResourcePathFrom(exeDir, "ui_en.ini"), expected[i]) << i;
        std::filesystem::remove(places[i]);
    }
    // With the seventh file gone the folders are still there, and an empty string is the answer
    // for nothing found.
    EXPECT_EQ(FindResourcePathFrom(exeDir, "ui_en.ini"), "");

    std::filesystem::create_directories(work / "resources/plus.png");  // a folder is no file
    EXPECT_EQ(FindResourcePathFrom(exeDir, "plus.png"), "");
    // An empty name joined to a place gives the folder itself, and those folders still exist here,
    // so this must not count as a hit.
    EXPECT_EQ(FindResourcePathFrom(exeDir, ""), "");
}

TEST(ResourcePath, RunningExecutableFolder) {
    TempDir dir;
    ScopedChdir chdir(dir.Path());
    EXPECT_EQ(FindResourcePath("no-such-resource.png"), "");
    WriteFile(dir / "only-here.txt", "x");
    EXPECT_EQ(FindResourcePath("only-here.txt"), "only-here.txt");
}

// Spanish gives 1 and French 2. A missing file, a missing key, an unknown code and the upper-case
// "ES" give 0, so the match is case-sensitive.
TEST(LanguageSetting, ReadFromSettingsFile) {
    TempDir dir;
    ScopedChdir chdir(dir.Path());
    EXPECT_EQ(ReadLanguageSetting(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.ini")) << "reading creates nothing";
    struct Case {
        const char* content;
        int language;
    };
    for (const Case& c :
         {Case{"[General]\nLanguage=es\n", 1}, Case{"[General]\nLanguage=fr\n", 2},
          Case{"[General]\nLanguage=en\n", 0}, Case{"[General]\nLanguage=ES\n", 0},
          Case{"[General]\nLanguage=de\n", 0}, Case{"[General]\nUnits=in\n", 0}, Case{"", 0}}) {
        WriteFile(dir / "settings.ini", c.content);
        EXPECT_EQ(ReadLanguageSetting(), c.language) << c.content;
        EXPECT_EQ(testsupport::ReadFile(dir / "settings.ini"), c.content) << "the file is left as it was";
    }
}

// A damaged line must not raise the toolkit's error box at every start: the language is read
// quietly, like every other settings access.
TEST(LanguageSetting, DamagedFileReadsQuietly) {
    struct Capture : wxLog {
        int records = 0;
        void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++records; }
    } capture;
    // The previous target is kept because the capture lives on the stack: it has to be put back
    // before the test returns, or the log would point at a dead object.
    wxLog* previous = wxLog::SetActiveTarget(&capture);
    TempDir dir;
    ScopedChdir chdir(dir.Path());
    // Both damaged lines, one without an equals sign and one with an unclosed group header, follow
    // the language key, so the value 1 can still be read.
    WriteFile(dir / "settings.ini", "[General]\nLanguage=es\nno equals sign here\n[Broken\n");
    EXPECT_EQ(ReadLanguageSetting(), 1);
    wxLog::SetActiveTarget(previous);
    EXPECT_EQ(capture.records, 0);
}

}  // namespace
