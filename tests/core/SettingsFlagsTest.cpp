// The one-key flags of "settings.ini", read and written on their own.
#include <gtest/gtest.h>
#include <wx/log.h>

#include <filesystem>

#include "core/SettingsFile.h"
#include "tests/support/TestSupport.h"

namespace {

// The order of the members matters: the working folder is initialised from the temporary folder's
// path, so that folder must be declared first. Each test gets its own pair.
class SettingsFlagsTest : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedChdir chdir{dir.Path()};
};

TEST_F(SettingsFlagsTest, MissingFileOrKeyReadsFalseAndCreatesNothing) {
    EXPECT_FALSE(ReadLogsTabEnabled());
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.ini"));
    testsupport::WriteFile(dir / "settings.ini", "[Motion]\nXStepsPerMm=80\n");
    EXPECT_FALSE(ReadSettingsFlag(wxT("/Debug/PauseLog")));
}

TEST_F(SettingsFlagsTest, AWriteIsOnDiskAtOnceAndKeepsTheOtherKeys) {
    testsupport::WriteFile(dir / "settings.ini", "[Motion]\nXStepsPerMm=80\n[UI]\nMacroEditor=1\n");
    WriteSettingsFlag(wxT("/UI/LogsTab"), true);
    EXPECT_TRUE(ReadLogsTabEnabled());
    WriteSettingsFlag(wxT("/Debug/PauseLog"), false);
    const std::string text = testsupport::ReadFile(dir / "settings.ini");
    EXPECT_NE(text.find("XStepsPerMm=80"), std::string::npos) << text;
    EXPECT_NE(text.find("MacroEditor=1"), std::string::npos) << text;
    EXPECT_NE(text.find("LogsTab=1"), std::string::npos) << text;
    // The group did not exist before, and a false flag is stored as 0 instead of being left out.
    EXPECT_NE(text.find("[Debug]\nPauseLog=0"), std::string::npos) << text;
    EXPECT_FALSE(ReadSettingsFlag(wxT("/Debug/PauseLog")));
    EXPECT_TRUE(ReadSettingsFlag(wxT("/UI/MacroEditor")));
}

// Counts what the toolkit would show the operator (errors and warnings).
class ReportCount : public wxLog {
public:
    // Installs itself on construction and restores the earlier target on destruction, so a test
    // that returns early leaves no dangling log target.
    ReportCount() : previous(wxLog::SetActiveTarget(this)) {}
    ~ReportCount() override { wxLog::SetActiveTarget(previous); }
    int reports = 0;

protected:
    void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override {
        // Lower levels are more severe in wxLog, so this counts fatal errors, errors and warnings
        // and lets plain messages pass.
        if (level <= wxLOG_Warning) ++reports;
    }

private:
    wxLog* previous;
};

TEST_F(SettingsFlagsTest, AFileThatCannotBeWrittenReportsNothing) {
    // Neither reading nor writing can open a folder as a file, so the write is lost, the flag
    // reads false, and both must happen silently.
    std::filesystem::create_directory(dir / "settings.ini");  // a folder where the file should be
    ReportCount count;
    WriteSettingsFlag(wxT("/UI/LogsTab"), true);
    EXPECT_FALSE(ReadLogsTabEnabled());
    EXPECT_EQ(count.reports, 0);
}

}  // namespace
