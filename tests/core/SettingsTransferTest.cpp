/*
 * Drives the start-up backup, the import and the export of the settings file on real files in
 * temporary folders, and checks the bytes left behind as well as what the operator is told. The
 * file choice and the messages are callbacks made by the fixture, which counts the choices and
 * records the notices, so no window is needed. Tables run the ordinary outcomes, each case in a
 * folder of its own. Separate tests cut a write short with a file-size limit or look into the
 * folder just before the rename. Counters and notices belong to the fixture, so a test that makes
 * several calls clears them in between.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/SettingsFile.h"
#include "core/SettingsTransfer.h"
#include "platform/WholeFileWrite.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::ScopedChdir;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

// The three contents have different X steps (80, 10 and 5), so a comparison tells which of them
// ended up in a file.
const std::string kGood = "[Motion]\nXStepsPerMm=80\nYStepsPerMm=81.5\n";
const std::string kOld = "[Motion]\nXStepsPerMm=10\nYStepsPerMm=10\n[UI]\nLogsTab=1\n";
const std::string kOldBackup = "[Motion]\nXStepsPerMm=5\nYStepsPerMm=5\n";

// A working folder, the messages shown and the file choice the operator makes.
class Transfer : public ::testing::Test {
protected:
    // Gives a chooser with a fixed answer, where nullopt plays a cancelled dialog. Each call is
    // counted, so a test can also prove that the operator was not asked. The callback holds a
    // pointer to the fixture and must not outlive it.
    ChooseConfigFile Choose(std::optional<wxString> answer) {
        return [this, answer] {
            ++choices;
            return answer;
        };
    }
    // Records each message key and icon in order instead of showing them.
    ShowConfigNotice Notify() {
        return [this](const wxString& key, NoticeIcon icon) { notices.push_back({key, icon}); };
    }
    // Exactly that message, or none when `message` is empty.
    void ExpectOneNoticeOrNone(const wxString& message, NoticeIcon icon) {
        if (message.empty()) {
            EXPECT_TRUE(notices.empty());
            return;
        }
        // The fatal form is needed because the next lines index the first element. It leaves this
        // helper only; the calling test goes on.
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].key, message);
        EXPECT_EQ(notices[0].icon, icon);
    }
    // The marker keeps an absent file apart from one that exists and is empty.
    static std::string FileOrNone(const char* name) { return fs::exists(name) ? ReadFile(name) : "<none>"; }

    struct Notice {
        wxString key;
        NoticeIcon icon;
    };
    TempDir dir_;
    // Declared after the folder because it uses its path; members are destroyed in reverse order,
    // so this one goes first, while the folder is still there.
    ScopedChdir cd_{dir_.Path()};
    testsupport::WarningCapture log_;
    std::vector<Notice> notices;
    int choices = 0;
};

TEST_F(Transfer, BackupAtStartup) {
    struct Case {
        const char* name;
        std::optional<std::string> settings;  // nullopt: no "settings.ini"
        std::optional<std::string> backupBefore;
        std::string backupAfter;
        bool warns;
    };
    // The backup is replaced only when both steps are usable. Zero, missing and infinite steps
    // keep the old copy and warn, as does an empty file, while no file at all is silent.
    const Case cases[] = {
        {"NoSettingsFile", std::nullopt, kOldBackup, kOldBackup, false},
        {"NoSettingsNoBackup", std::nullopt, std::nullopt, "<none>", false},
        {"GoodFileReplacesBackup", kGood, kOldBackup, kGood, false},
        {"GoodFileFirstBackup", kGood, std::nullopt, kGood, false},
        {"ZeroXStepsKeepsBackup", "[Motion]\nXStepsPerMm=0\nYStepsPerMm=80\n", kOldBackup, kOldBackup, true},
        {"MissingYStepsKeepsBackup", "[Motion]\nXStepsPerMm=80\n", kOldBackup, kOldBackup, true},
        {"UnreadableStepsKeepBackup", "[Motion]\nXStepsPerMm=inf\nYStepsPerMm=80\n", kOldBackup, kOldBackup,
         true},
        {"EmptyFileMakesNoBackup", "", std::nullopt, "<none>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These hide the fixture's own folder, so no case sees the files of the one before.
        TempDir dir;
        ScopedChdir cd(dir.Path());
        if (c.settings) WriteFile("settings.ini", *c.settings);
        if (c.backupBefore) WriteFile("settings.ini.bak", *c.backupBefore);
        // The capture lives as long as the test, so warnings of earlier cases would be counted
        // again without this.
        log_.warnings.clear();
        BackupSettingsAtStartup();
        EXPECT_EQ(FileOrNone("settings.ini.bak"), c.backupAfter);
        // The backup must never alter the settings file, nor create one where there was none.
        EXPECT_EQ(FileOrNone("settings.ini"), c.settings.value_or("<none>"));
        // Fatal because the first warning is read below; a wrong count ends the whole table, not
        // just this case.
        ASSERT_EQ(log_.warnings.size(), c.warns ? 1u : 0u);
        if (c.warns) {
            EXPECT_EQ(log_.warnings[0],
                      wxT("settings.ini parece incompleto/corrupto al arrancar: NO se actualiza "
                          "settings.ini.bak (se conserva la copia anterior)."));
        }
    }
}

// The backup is the last known good copy: a copy that fails part-way (here: the file-size
// limit, as a full disk would) must leave the previous backup whole and no stray file behind.
TEST_F(Transfer, BackupThatFailsPartWayKeepsThePreviousBackup) {
    // The sum is 41 + 13 + 8192 + 1 = 8247 bytes, about twice the limit set below, so the copy is
    // stopped in the middle. The steps are good, so the content itself is no reason to refuse it.
    const std::string large = kGood + "[Notes]\nText=" + std::string(8 * 1024, 'x') + "\n";
    // Both files are written before the limit applies, or the test's own write would be cut too.
    WriteFile("settings.ini", large);
    WriteFile("settings.ini.bak", kOldBackup);
    {
        const testsupport::ScopedFileSizeLimit full(4096);
        BackupSettingsAtStartup();
    }

    const std::string backup = ReadFile("settings.ini.bak");
    // Compared inside EXPECT_TRUE so that a failure prints the size and not thousands of
    // characters.
    EXPECT_TRUE(backup == kOldBackup) << "the backup now holds " << backup.size() << " bytes";
    EXPECT_TRUE(ReadFile("settings.ini") == large);
    std::vector<std::string> names;
    // Listing the whole folder finds a leftover under whatever name it was given.
    for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"settings.ini", "settings.ini.bak"}));
    // Without the limit the same backup goes through.
    BackupSettingsAtStartup();
    // Shows that the limit, and not the content of the file, stopped the first attempt.
    EXPECT_TRUE(ReadFile("settings.ini.bak") == large);
}

TEST_F(Transfer, ImportTable) {
    struct Case {
        const char* name;
        bool busy;
        std::optional<std::string> chosen;  // the chosen file's bytes; nullopt: cancelled
        bool imported;
        const wxChar* message;  // empty: none shown
        NoticeIcon icon;
        std::string settingsAfter, backupAfter;
        // Puts a folder where the import's temporary file would go, which makes the copy fail
        // after a good file has been chosen.
        bool tempIsFolder = false;
    };
    // The length is given because the bytes include zeros: without it the string would end at the
    // first byte and be empty. The count is 4 + 8 + 1 + 11 = 24.
    const std::string binary("\x00\x01\xff\xfe[Motion]\x00XStepsPerMm", 24);
    // A successful import moves the contents along: the chosen bytes become the settings and the
    // former settings become the backup. In every other case both files stay as they were, even
    // when the copy fails after the choice. The busy case offers a good file, so only the busy
    // flag can be the reason for its refusal.
    const Case cases[] = {
        {"Busy", true, kGood, false, wxT("message.config_import_busy"), NoticeIcon::Warning, kOld,
         kOldBackup},
        {"Cancelled", false, std::nullopt, false, wxT(""), NoticeIcon::Information, kOld, kOldBackup},
        {"ZeroXSteps", false, "[Motion]\nXStepsPerMm=0\nYStepsPerMm=80\n", false,
         wxT("message.config_import_invalid"), NoticeIcon::Error, kOld, kOldBackup},
        {"NotAnIniFile", false, binary, false, wxT("message.config_import_invalid"), NoticeIcon::Error, kOld,
         kOldBackup},
        {"PlainText", false, "hello\nworld\n", false, wxT("message.config_import_invalid"), NoticeIcon::Error,
         kOld, kOldBackup},
        {"Good", false, kGood, true, wxT("message.config_imported_restart"), NoticeIcon::Information, kGood,
         kOld},
        {"CopyFails", false, kGood, false, wxT("message.config_import_failed"), NoticeIcon::Error, kOld,
         kOldBackup, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ScopedChdir cd(dir.Path());
        WriteFile("settings.ini", kOld);
        WriteFile("settings.ini.bak", kOldBackup);
        if (c.tempIsFolder) fs::create_directory("settings.ini.tmp");
        const fs::path chosen = dir / "chosen.ini";
        if (c.chosen) WriteFile(chosen, *c.chosen);
        notices.clear();
        choices = 0;
        const bool imported = ImportSettings(
            c.busy, Choose(c.chosen ? std::optional<wxString>(wxString(chosen.string())) : std::nullopt),
            Notify());
        EXPECT_EQ(imported, c.imported);
        // A busy program refuses before asking for a file; otherwise the operator is asked exactly
        // once.
        EXPECT_EQ(choices, c.busy ? 0 : 1);
        ExpectOneNoticeOrNone(c.message, c.icon);
        EXPECT_EQ(FileOrNone("settings.ini"), c.settingsAfter);
        EXPECT_EQ(FileOrNone("settings.ini.bak"), c.backupAfter);
        // In the case with the folder, that name exists because the test made it.
        if (!c.tempIsFolder) {
            EXPECT_FALSE(fs::exists("settings.ini.tmp"));
        }
        if (c.chosen) {
            // The import only reads the chosen file; it must not move or change it.
            EXPECT_EQ(ReadFile(chosen), *c.chosen);
        }
    }
}

TEST_F(Transfer, ImportOfTheBackupRestoresIt) {
    // Restoring the last good copy: the backup must not be overwritten before it is read.
    WriteFile("settings.ini", kOld);
    WriteFile("settings.ini.bak", kOldBackup);
    EXPECT_TRUE(ImportSettings(false, Choose(wxString((dir_ / "settings.ini.bak").string())), Notify()));
    // The two files trade places: the settings go from 10 steps to 5 and the backup from 5 to 10.
    // Had the backup been refreshed first, both would now hold 10 and the good copy would be lost.
    EXPECT_EQ(ReadFile("settings.ini"), kOldBackup);
    EXPECT_EQ(ReadFile("settings.ini.bak"), kOld);
    EXPECT_FALSE(fs::exists("settings.ini.tmp"));
}

TEST_F(Transfer, ImportWithoutSettingsFileMakesNoBackup) {
    WriteFile("chosen.ini", kGood);
    EXPECT_TRUE(ImportSettings(false, Choose(wxString((dir_ / "chosen.ini").string())), Notify()));
    EXPECT_EQ(ReadFile("settings.ini"), kGood);
    // With no earlier settings there is nothing to keep, and the import still succeeds.
    EXPECT_FALSE(fs::exists("settings.ini.bak"));
}

TEST_F(Transfer, ExportTable) {
    struct Case {
        const char* name;
        bool saved;
        bool settingsFile;
        std::optional<std::string> target;  // relative to the folder; nullopt: cancelled
        const wxChar* message;
        NoticeIcon icon;
        bool chooses;
        bool copied;
    };
    // A failed save or an absent settings file ends the export with an error before the operator
    // is asked. Choosing the settings file itself counts as a success, yet out.ini stays old,
    // hence its copied value of false.
    const Case cases[] = {
        {"SaveFailed", false, true, "out.ini", wxT("message.config_export_failed"), NoticeIcon::Error, false,
         false},
        {"NoSettingsFile", true, false, "out.ini", wxT("message.config_export_failed"), NoticeIcon::Error,
         false, false},
        {"Cancelled", true, true, std::nullopt, wxT(""), NoticeIcon::Information, true, false},
        {"Good", true, true, "out.ini", wxT("message.config_exported"), NoticeIcon::Information, true, true},
        {"CopyFails", true, true, "missing/out.ini", wxT("message.config_export_failed"), NoticeIcon::Error,
         true, false},
        {"OntoItself", true, true, "settings.ini", wxT("message.config_exported"), NoticeIcon::Information,
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ScopedChdir cd(dir.Path());
        if (c.settingsFile) WriteFile("settings.ini", kGood);
        // An earlier export is there in every case, so a failed or cancelled one can be seen to
        // leave it alone.
        WriteFile("out.ini", "old export");
        notices.clear();
        choices = 0;
        const std::optional<wxString> path =
            c.target ? std::optional<wxString>(wxString((dir / *c.target).string())) : std::nullopt;
        ExportSettings(c.saved, Choose(path), Notify());
        EXPECT_EQ(choices, c.chooses ? 1 : 0);
        ExpectOneNoticeOrNone(c.message, c.icon);
        EXPECT_EQ(ReadFile("out.ini"), c.copied ? kGood : "old export");
        if (c.settingsFile) {
            // This matters most when the target is the settings file: opening it for writing
            // before reading it would empty it.
            EXPECT_EQ(ReadFile("settings.ini"), kGood);
        }
    }
}

// An export over an earlier one that fails part-way (the file-size limit, as a full disk would)
// leaves the earlier export whole; one that goes through keeps that file's permissions.
TEST_F(Transfer, ExportThatFailsPartWayKeepsTheEarlierExport) {
    TempDir dir;
    ScopedChdir cd(dir.Path());
    const std::string large = kGood + "[Notes]\nText=" + std::string(8 * 1024, 'x') + "\n";
    WriteFile("settings.ini", large);
    WriteFile("out.ini", "old export");
    // Only the owner may read and write it. A new file put in its place would get the default
    // permissions unless the old ones were carried over.
    fs::permissions("out.ini", fs::perms(0600));
    const wxString path((dir / "out.ini").string());
    {
        const testsupport::ScopedFileSizeLimit full(4096);
        ExportSettings(true, Choose(path), Notify());
    }
    ExpectOneNoticeOrNone(wxT("message.config_export_failed"), NoticeIcon::Error);
    EXPECT_TRUE(ReadFile("out.ini") == "old export");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"out.ini", "settings.ini"}));

    // The failure notice would otherwise be counted together with the one of the second export.
    notices.clear();
    ExportSettings(true, Choose(path), Notify());
    ExpectOneNoticeOrNone(wxT("message.config_exported"), NoticeIcon::Information);
    EXPECT_TRUE(ReadFile("out.ini") == large);
    EXPECT_EQ(fs::status("out.ini").permissions(), fs::perms(0600));
}

// A backup cut off before its rename (a crash) leaves a temporary file the next start removes.
TEST_F(Transfer, ABackupCutOffLeavesATemporaryTheNextStartRemoves) {
    TempDir dir;
    ScopedChdir cd(dir.Path());
    WriteFile("settings.ini", kGood);
    std::vector<std::string> pending;
    // At the rename step the copy is still under its passing name, so whatever lies beside the
    // settings file is noted. The hook returns false and the backup completes, as the check of its
    // content shows.
    const WholeFileFaultHook previous = SetWholeFileFaultHook([&pending](WholeFileStep step) {
        if (step == WholeFileStep::Rename)
            for (const auto& entry : fs::directory_iterator("."))
                if (entry.path().filename() != "settings.ini")
                    pending.push_back(entry.path().filename().string());
        return false;
    });
    BackupSettingsAtStartup();
    // The hook refers to a local list, so the previous one is put back before that list goes out
    // of scope.
    SetWholeFileFaultHook(previous);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(ReadFile("settings.ini.bak"), kGood);
    // The finished rename took the temporary away, so a file is made again under the very name the
    // writer had used.
    WriteFile(pending[0], "left by a crash\n");
    // Ties the writer to the clean-up: if the names the writer makes changed shape, the clean-up
    // would no longer know them and this would fail.
    EXPECT_EQ(RemoveStraySettingsTemporaries(), pending);
    EXPECT_TRUE(fs::exists("settings.ini.bak"));
}

}  // namespace
