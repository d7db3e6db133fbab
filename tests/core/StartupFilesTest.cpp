// Files the start-up touches in the working folder: the previous run's logs and the self-test result.
#include <gtest/gtest.h>

#include "core/ArcSelfTestMode.h"
#include "core/PreviousRunLogs.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

class StartupFiles : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedChdir chdir{dir.Path()};
};

const char* const kDeleted[] = {"Zelka_ArcLog.txt", "Zelka_PauseLog.txt", "Zelka_CommandLog.txt",
                                "Zelka_DiagLog.txt", "Zelka_MandoLog.txt"};

TEST_F(StartupFiles, PreviousRunLogsGoButTheCrashLogAndOtherFilesStay) {
    for (const char* name : kDeleted) testsupport::WriteFile(name, "old run\n");
    testsupport::WriteFile("feed_crash.txt", "[CRASH]\tkept\n");
    testsupport::WriteFile("settings.ini", "[General]\n");
    DeletePreviousRunLogs();
    for (const char* name : kDeleted) EXPECT_FALSE(fs::exists(name)) << name;
    EXPECT_EQ(testsupport::ReadFile("feed_crash.txt"), "[CRASH]\tkept\n");
    EXPECT_TRUE(fs::exists("settings.ini"));
}

TEST_F(StartupFiles, MissingOrUndeletableLogsAreIgnored) {
    DeletePreviousRunLogs();  // nothing there
    // A folder in place of a log cannot be removed as a file: it stays, the rest still go.
    fs::create_directory("Zelka_ArcLog.txt");
    testsupport::WriteFile("Zelka_ArcLog.txt/inside", "x");
    testsupport::WriteFile("Zelka_MandoLog.txt", "old\n");
    DeletePreviousRunLogs();
    EXPECT_TRUE(fs::exists("Zelka_ArcLog.txt/inside"));
    EXPECT_FALSE(fs::exists("Zelka_MandoLog.txt"));
}

TEST_F(StartupFiles, SelfTestModeWritesPassAndTheReportAndExitsZero) {
    testsupport::WriteFile(kArcSelfTestResultFile, "stale content that is longer than the new one\n");
    EXPECT_EQ(RunArcSelfTestMode(), 0);
    const std::string text = testsupport::ReadFile(kArcSelfTestResultFile);
    EXPECT_EQ(text.rfind("PASS\nOK    corte sano (sin trip, healthy)\n", 0), 0u) << text;
    EXPECT_EQ(text.find("stale"), std::string::npos) << "the result file is truncated";
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(StartupFiles, SelfTestModeWithoutWritableResultKeepsItsExitCode) {
    fs::create_directory(kArcSelfTestResultFile);  // cannot be opened as a file
    EXPECT_EQ(RunArcSelfTestMode(), 0);
    EXPECT_TRUE(fs::is_directory(kArcSelfTestResultFile));
}

}  // namespace
