// Where a macro or an event script is found (the events folder before the macro folder, the exact
// name before another letter case, the first match in name order), what counts as no macro, the
// text decoding of macro files, and the folders made with mode 0755.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "macros/MacroFiles.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Every test gets a temporary folder of its own. Folder() names "macros" inside it but does not
// create it; Put does that when a file needs it, so a test can also see a missing macro folder.
class MacroFilesTest : public ::testing::Test {
protected:
    // The path starts at the temporary folder, not at the macro folder, so callers write "macros/"
    // themselves. Missing parent folders are made first.
    void Put(const std::string& relative, const std::string& text = "Message('x')") {
        fs::create_directories((dir.Path() / relative).parent_path());
        testsupport::WriteFile(dir.Path() / relative, text);
    }
    // The path found, relative to the temporary folder, or "" for none.
    static std::string Relative(const std::optional<wxString>& found, const fs::path& base) {
        // Only the text of the paths is compared, without asking the file system, so the letter
        // case the lookup returned is kept for the test to check.
        if (!found) return "";
        return fs::path(found->utf8_string()).lexically_relative(base).generic_string();
    }
    wxString Folder() const { return wxString::FromUTF8((dir.Path() / "macros").string()); }
    testsupport::TempDir dir;
};

TEST_F(MacroFilesTest, LookupTable) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        bool event;
        const char* what;  // the M code number or the event name
        const char* found;
    };
    // "macros/M5.lua/x.lua" makes a folder called M5.lua, which must not pass for a file. In the
    // case of name order, "m7.LUA" wins over "m7.Lua" because capital U sorts before small u.
    const Case cases[] = {
        {"M-code macro", {"macros/M100.lua"}, false, "100", "macros/M100.lua"},
        {"missing M-code macro", {"macros/M101.lua"}, false, "100", ""},
        {"M-code macro in events is not one", {"macros/events/M100.lua"}, false, "100", ""},
        {"lower-case m", {"macros/m100.lua"}, false, "100", "macros/m100.lua"},
        {"upper-case extension", {"macros/M3.LUA"}, false, "3", "macros/M3.LUA"},
        {"exact name before another case", {"macros/m7.lua", "macros/M7.lua"}, false, "7", "macros/M7.lua"},
        {"first match in name order", {"macros/m7.Lua", "macros/m7.LUA"}, false, "7", "macros/m7.LUA"},
        {"a folder of that name is no macro", {"macros/M5.lua/x.lua"}, false, "5", ""},
        {"event in events",
         {"macros/events/onConnect.lua"},
         true,
         "onConnect",
         "macros/events/onConnect.lua"},
        {"event in the macro folder", {"macros/onArcLost.lua"}, true, "onArcLost", "macros/onArcLost.lua"},
        {"events before the macro folder",
         {"macros/onProgramEnd.lua", "macros/events/onProgramEnd.lua"},
         true,
         "onProgramEnd",
         "macros/events/onProgramEnd.lua"},
        {"event of another case",
         {"macros/events/ONCONNECT.lua"},
         true,
         "onConnect",
         "macros/events/ONCONNECT.lua"},
        {"events folder of another case",
         {"macros/Events/onConnect.lua"},
         true,
         "onConnect",
         "macros/Events/onConnect.lua"},
        {"missing in events, found in the folder",
         {"macros/events/other.lua", "macros/onProbeTrip.lua"},
         true,
         "onProbeTrip",
         "macros/onProbeTrip.lua"},
        {"missing event", {"macros/events/onConnect.lua"}, true, "onProgramStart", ""},
        {"no macro folder", {}, true, "onConnect", ""},
    };
    for (const Case& c : cases) {
        // The files of the previous case would otherwise still be found. Removing a folder that
        // does not exist is no error, so the first case needs no exception.
        fs::remove_all(dir.Path() / "macros");
        for (const std::string& file : c.files) Put(file);
        const std::optional<wxString> found = c.event ? EventScriptPath(Folder(), wxString::FromUTF8(c.what))
                                                      : McodeMacroPath(Folder(), std::stoi(c.what));
        EXPECT_EQ(Relative(found, dir.Path()), c.found) << c.name;
        if (found) {
            EXPECT_EQ(found->Find(wxT('\\')), wxNOT_FOUND) << c.name;
        }
    }
}

TEST_F(MacroFilesTest, AnEmptyFolderStandsForMacrosInTheWorkingFolder) {
    // With an empty folder the result is a relative path, so the working folder must be the
    // temporary one before the lookups run.
    const testsupport::ScopedChdir into(dir.Path());
    Put("macros/M100.lua");
    Put("macros/events/onConnect.lua");
    EXPECT_EQ(McodeMacroPath(wxEmptyString, 100).value_or(wxT("none")), wxT("macros/M100.lua"));
    EXPECT_EQ(EventScriptPath(wxEmptyString, wxT("onConnect")).value_or(wxT("none")),
              wxT("macros/events/onConnect.lua"));
}

TEST_F(MacroFilesTest, TextIsReadAsUtf8WhateverItsEncoding) {
    // The expected text for every encoding: the accented letter is one character but two bytes in
    // UTF-8.
    const std::string utf8 = "Message('caf\xC3\xA9')";
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The mark FF FE announces UTF-16 with the low byte first, so each ASCII letter below is
    // followed by a zero byte.
    std::string utf16le = "\xFF\xFE";
    for (const char ch : std::string("Message('caf")) utf16le += std::string{ch, '\0'};
    // The length is given because the literal contains zero bytes; without it the string would end
    // after E9.
    utf16le += std::string("\xE9\0'\0)\0", 6);
    // A lone E9 is not valid UTF-8, so the last file can only be read as single-byte text.
    const Case cases[] = {
        {"UTF-8", utf8},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8},
        {"UTF-16 with its mark", utf16le},
        {"single-byte", "Message('caf\xE9')"},
    };
    for (const Case& c : cases) {
        Put("macros/M1.lua", c.bytes);
        std::string text;
        ASSERT_TRUE(ReadMacroText(Folder() + wxT("/M1.lua"), text)) << c.name;
        EXPECT_EQ(text, utf8) << c.name;
    }
    std::string text = "kept";
    EXPECT_FALSE(ReadMacroText(Folder() + wxT("/none.lua"), text));
}

TEST_F(MacroFilesTest, AFileThatCannotBeOpenedIsNoMacro) {
    // Permission bits do not stop root from reading, so the check would fail there for no fault of
    // the code.
    if (geteuid() == 0) GTEST_SKIP() << "root opens every file";
    Put("macros/M100.lua");
    fs::permissions(dir.Path() / "macros/M100.lua", fs::perms::none);
    std::string text;
    EXPECT_FALSE(ReadMacroText(Folder() + wxT("/M100.lua"), text));
}

TEST_F(MacroFilesTest, FoldersAreMadeWithMode0755AndExistingOnesLeftAlone) {
    // With no mask the folders show the mode the function itself sets. Under the common mask 022,
    // folders asked for with 0777 would come out as 0755 too and the test would prove nothing. The
    // mask belongs to the whole process, so it is put back right after the call.
    const mode_t old = umask(0);
    // Neither "work" nor "macros" exists yet, so the parent has to be made as well.
    const wxString nested = wxString::FromUTF8((dir.Path() / "work/macros").string());
    EXPECT_TRUE(EnsureMacroFolders(nested));
    umask(old);
    for (const char* path : {"work/macros", "work/macros/events"}) {
        struct stat st {};
        ASSERT_EQ(stat((dir.Path() / path).c_str(), &st), 0) << path;
        // The mask 07777 keeps the set-id and sticky bits in the comparison, so these must be
        // clear too.
        EXPECT_EQ(st.st_mode & 07777, 0755u) << path;
    }
    // Mode 0700 differs from what a new folder gets, so a second call that reset the mode would be
    // noticed.
    fs::permissions(dir.Path() / "work/macros", fs::perms::owner_all);
    EXPECT_TRUE(EnsureMacroFolders(nested));
    EXPECT_EQ(fs::status(dir.Path() / "work/macros").permissions(), fs::perms::owner_all);
}

}  // namespace
