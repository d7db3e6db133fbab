// The real console executable at start-up: its command-line modes, one instance per user with the
// hand-over to the first window, and the previous run's logs. Each test has its own working
// folder, HOME and X server; every process it starts is killed and reaped.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "core/AppIdentity.h"
#include "motion/ArcMonitor.h"
#include "tests/app/ProcessHarness.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using apptest::ChildProcess;

constexpr auto kEndWait = 60s;  // generous bounds: only a hang gets near them
constexpr auto kWindowWait = 60s;

const char* const kPreviousRunLogs[] = {"Zelka_ArcLog.txt", "Zelka_PauseLog.txt", "Zelka_CommandLog.txt",
                                        "Zelka_DiagLog.txt", "Zelka_MandoLog.txt"};

class ConsoleStartup : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path work = dir / "work";
    fs::path home = dir / "home";
    apptest::PrivateXServer xserver;
    std::string exe = apptest::ConsoleExecutable();
    int launches = 0;

    void SetUp() override {
        ASSERT_FALSE(exe.empty()) << "ZELKA_EXE is not set";
        ASSERT_FALSE(xserver.Display().empty()) << "Xvfb did not start: " << xserver.Why();
        fs::create_directories(work);
        fs::create_directories(home);
    }

    std::unique_ptr<ChildProcess> Launch(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {exe};
        argv.insert(argv.end(), args.begin(), args.end());
        const fs::path output = dir / ("output-" + std::to_string(++launches) + ".txt");
        return std::make_unique<ChildProcess>(argv, work,
                                              apptest::ConsoleEnvironment(home, xserver.Display()), output);
    }

    // Runs to its end; the exit code, or -1 when it hung or died by a signal (it is killed then).
    int Run(const std::vector<std::string>& args) {
        auto child = Launch(args);
        const std::optional<int> code = child->WaitExit(kEndWait);
        return code.value_or(-1);
    }

    std::string Output(int launch) const {
        return testsupport::ReadFile(dir / ("output-" + std::to_string(launch) + ".txt"));
    }

    void SeedFiles(const std::string& content) {
        for (const char* name : kPreviousRunLogs) testsupport::WriteFile(work / name, content);
        testsupport::WriteFile(work / "feed_crash.txt", "[CRASH]\tkept\n");
    }

    fs::path LockFile() const {
        const passwd* pw = getpwuid(getuid());
        return home / (std::string("Zelka-") + (pw ? pw->pw_name : ""));
    }
};

TEST_F(ConsoleStartup, SelfTestModeWritesItsResultExitsZeroAndClearsOldLogsWhenAlone) {
    SeedFiles("previous run\n");
    ASSERT_EQ(Run({"--selftest-arcmon"}), 0) << Output(1);
    // Exactly "PASS", a line feed and the self test's own report (its wording is pinned by the
    // motion tests).
    std::string report;
    ASSERT_TRUE(RunArcMonitorSelfTest(report));
    EXPECT_EQ(testsupport::ReadFile(work / "selftest_arcmon_result.txt"), "PASS\n" + report);
    for (const char* name : kPreviousRunLogs) EXPECT_FALSE(fs::exists(work / name)) << name;
    EXPECT_EQ(testsupport::ReadFile(work / "feed_crash.txt"), "[CRASH]\tkept\n");
    EXPECT_FALSE(fs::exists(LockFile())) << "a mode leaves no lock behind";
}

TEST_F(ConsoleStartup, DumpUiWritesTheWindowTreeAndExitsZero) {
    ASSERT_EQ(Run({"--dumpui", "tree.txt"}), 0) << Output(1);
    const std::string text = testsupport::ReadFile(work / "tree.txt");
    // The About page's browser is made when the page is first shown, which a dump never does.
    EXPECT_EQ(text.find("WebView"), std::string::npos);
    std::istringstream tree(text);
    std::string line;
    ASSERT_TRUE(std::getline(tree, line));
    EXPECT_EQ(line, std::string("wxFrame | ") + kTitleBanner);
    // Every further line is a child: indented by two spaces per level, one level deeper at most.
    size_t depth = 0;
    const std::regex shape(R"((( {2})*)\S+ \| .*)");
    while (std::getline(tree, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        const size_t d = m[1].length() / 2;
        EXPECT_GE(d, 1u) << line;
        EXPECT_LE(d, depth + 1) << line;
        depth = d;
    }

    // A file that cannot be opened is not written; the exit code stays 0.
    EXPECT_EQ(Run({"--dumpui", "missing/folder/tree.txt"}), 0) << Output(2);
    EXPECT_FALSE(fs::exists(work / "missing"));
}

TEST_F(ConsoleStartup, DumpUiWithoutFileStartsTheConsole) {
    auto console = Launch({"--dumpui"});
    apptest::XProbe x(xserver.Display());
    ASSERT_TRUE(x.Connected());
    EXPECT_NE(x.WaitForTopLevel(kTitleBanner, *console, kWindowWait), 0u) << Output(1);
    EXPECT_TRUE(console->Running());
}

TEST_F(ConsoleStartup, SecondInstanceEndsAndRaisesTheFirstWindow) {
    auto first = Launch({});
    apptest::XProbe x(xserver.Display());
    ASSERT_TRUE(x.Connected());
    const unsigned long window = x.WaitForTopLevel(kTitleBanner, *first, kWindowWait);
    ASSERT_NE(window, 0u) << Output(1);
    EXPECT_TRUE(fs::exists(LockFile()));

    // Something else covers the console; with no window manager, a raise shows in the stacking.
    const unsigned long cover = x.CreateWindowOnTop();
    ASSERT_TRUE(x.IsAbove(cover, window));

    const int second = Run({});
    EXPECT_NE(second, -1) << "the second instance must end by itself";
    EXPECT_NE(second, 0) << "a start-up that hands over is a failed start";
    EXPECT_TRUE(first->Running()) << "the first instance keeps running";
    EXPECT_TRUE(x.IsAbove(window, cover)) << "the first instance's window was found and raised";
    EXPECT_TRUE(fs::exists(LockFile())) << "the second instance must not remove the first one's lock";
}

TEST_F(ConsoleStartup, LogsOfARunningConsoleSurviveASecondLaunchAndAMode) {
    SeedFiles("previous run\n");
    auto first = Launch({});
    apptest::XProbe x(xserver.Display());
    ASSERT_TRUE(x.Connected());
    ASSERT_NE(x.WaitForTopLevel(kTitleBanner, *first, kWindowWait), 0u) << Output(1);
    // The console that holds the lock cleared the previous run's logs and kept the crash log.
    for (const char* name : kPreviousRunLogs) EXPECT_FALSE(fs::exists(work / name)) << name;
    EXPECT_TRUE(fs::exists(work / "feed_crash.txt"));

    // Now they are the running console's own logs.
    SeedFiles("live\n");
    EXPECT_NE(Run({}), 0) << Output(2);
    EXPECT_EQ(Run({"--selftest-arcmon"}), 0) << Output(3);
    EXPECT_EQ(Run({"--dumpui", "tree.txt"}), 0) << Output(4);
    for (const char* name : kPreviousRunLogs) EXPECT_EQ(testsupport::ReadFile(work / name), "live\n") << name;
    EXPECT_TRUE(first->Running());
    EXPECT_TRUE(fs::exists(work / "selftest_arcmon_result.txt")) << "the mode still did its work";
}

// What an interrupted save, backup or import left goes at the start of the console that holds the
// lock; a second launch while it runs removes nothing (the files may be its save in progress).
TEST_F(ConsoleStartup, StrayTemporariesOfASaveGoAtStartButNotWhileAConsoleRuns) {
    const char* const strays[] = {"settings.ini.tmpAb12Cd", "settings.ini.bakXy98Zq"};
    const char* const kept[] = {"settings.ini.tmp", "settings.ini.bak"};
    for (const char* name : strays) testsupport::WriteFile(work / name, "left over\n");
    for (const char* name : kept) testsupport::WriteFile(work / name, "kept\n");
    auto first = Launch({});
    apptest::XProbe x(xserver.Display());
    ASSERT_TRUE(x.Connected());
    ASSERT_NE(x.WaitForTopLevel(kTitleBanner, *first, kWindowWait), 0u) << Output(1);
    for (const char* name : strays) EXPECT_FALSE(fs::exists(work / name)) << name;
    for (const char* name : kept) EXPECT_TRUE(fs::exists(work / name)) << name;

    for (const char* name : strays) testsupport::WriteFile(work / name, "in progress\n");
    EXPECT_NE(Run({}), 0) << Output(2);
    for (const char* name : strays) EXPECT_TRUE(fs::exists(work / name)) << name;
    EXPECT_TRUE(first->Running());
}

TEST_F(ConsoleStartup, WithoutAPlaceForTheLockTheConsoleStartsButDeletesNoLogs) {
    SeedFiles("maybe someone's live log\n");
    home = dir / "missing-home";  // the lock file cannot be created there
    auto console = Launch({});
    apptest::XProbe x(xserver.Display());
    ASSERT_TRUE(x.Connected());
    ASSERT_NE(x.WaitForTopLevel(kTitleBanner, *console, kWindowWait), 0u) << Output(1);
    for (const char* name : kPreviousRunLogs)
        EXPECT_EQ(testsupport::ReadFile(work / name), "maybe someone's live log\n") << name;
}

// The CSV's derived columns, recomputed from its own L and speed columns.
void CheckPlanTable(const std::string& csv) {
    std::istringstream in(csv);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "idx,L_mm,cumS_mm,Vm,Vs_off,Ve_off,a_off,cumT_off,Vs_on,Ve_on,a_on,cumT_on");
    double cumS = 0, cumTOff = 0, cumTOn = 0;
    int rows = 0;
    while (std::getline(in, line)) {
        std::vector<double> v;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) v.push_back(std::stod(cell));
        ASSERT_EQ(v.size(), 12u) << line;
        EXPECT_EQ(v[0], rows) << line;
        const double length = v[1];
        cumS += length;
        auto accel = [&](double vs, double ve) {
            return length > 1e-12 ? (ve * ve - vs * vs) / (2 * length) : 0;
        };
        auto time = [&](double vs, double ve) {
            return length > 1e-12 && vs + ve > 1e-6 ? 2 * length / (vs + ve) : 0;
        };
        cumTOff += time(v[4], v[5]);
        cumTOn += time(v[8], v[9]);
        // Six significant digits in the file: compare relatively.
        auto near = [](double a, double b) { return std::fabs(a - b) <= 2e-5 * std::max(1.0, std::fabs(b)); };
        EXPECT_TRUE(near(v[2], cumS)) << line;
        // A difference of squares over a short line magnifies the rounding of the speeds.
        auto nearAccel = [&](double a, double vs, double ve) {
            return length <= 1e-12
                       ? a == 0
                       : std::fabs(a - accel(vs, ve)) <= (vs * vs + ve * ve) * 2e-5 / length + 1e-4;
        };
        EXPECT_TRUE(nearAccel(v[6], v[4], v[5])) << line;
        EXPECT_TRUE(near(v[7], cumTOff)) << line;
        EXPECT_TRUE(nearAccel(v[10], v[8], v[9])) << line;
        EXPECT_TRUE(near(v[11], cumTOn)) << line;
        EXPECT_LE(v[4], v[3] + 1e-3) << line;
        EXPECT_LE(v[5], v[3] + 1e-3) << line;
        ++rows;
    }
    EXPECT_GT(rows, 4);
}

TEST_F(ConsoleStartup, PlanTestWritesTheTableAndTheReportAndPasses) {
    testsupport::WriteFile(
        work / "square.nc",
        "G0 Z5\nG0 X0 Y0\nG1 Z0 F600\nG1 X20 F1500\nG1 Y20\nG2 X0 Y20 I-10 J0\nG1 Y0\nG0 Z5\nM30\n");
    ASSERT_EQ(Run({"--plantest", "square.nc", "out"}), 0) << Output(1);
    CheckPlanTable(testsupport::ReadFile(work / "out.csv"));
    const std::string report = testsupport::ReadFile(work / "out.txt");
    EXPECT_EQ(report.rfind("PLANTEST  square.nc\nsegs motion=", 0), 0u) << report;
    EXPECT_NE(report.find("nodos SUBIDOS por ON (debe ser 0): 0"), std::string::npos) << report;
    EXPECT_NE(report.find("\n\nRESULTADO: PASS\n"), std::string::npos) << report;
}

TEST_F(ConsoleStartup, PlanTestFailsWithoutFilesOnARejectedOrUnreadableProgram) {
    testsupport::WriteFile(work / "relative.nc", "G0 X1\nG91\nG0 X1\n");
    EXPECT_EQ(Run({"--plantest", "relative.nc", "rel"}), 1) << Output(1);
    EXPECT_EQ(Run({"--plantest", "missing.nc", "miss"}), 1) << Output(2);
    for (const char* name : {"rel.csv", "rel.txt", "miss.csv", "miss.txt"})
        EXPECT_FALSE(fs::exists(work / name)) << name;
}

TEST_F(ConsoleStartup, PlanTestFailsWithoutFilesOnAnArcThatMissesItsCircleFromTheTool) {
    // The parser cannot know this arc's start; planned from (0, 0) its end is 6 mm from its centre.
    testsupport::WriteFile(work / "arc.nc", "G2 X10 Y0 I4 J0 F600\n");
    EXPECT_EQ(Run({"--plantest", "arc.nc", "arc"}), 1) << Output(1);
    EXPECT_NE(Output(1).find("zelka: Invalid arc at block 1:"), std::string::npos) << Output(1);
    for (const char* name : {"arc.csv", "arc.txt"}) EXPECT_FALSE(fs::exists(work / name)) << name;
}

}  // namespace
