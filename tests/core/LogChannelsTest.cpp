/*
 * Runs the log channels against real files and checks what is left on disk. Each test works in its
 * own temporary folder, since channels are opened by relative names, and starts with a known
 * session header. The usual path is to switch a channel on, which opens the file and writes the
 * header, then write lines, switch it off and read the file back. The session header and DiagLog
 * are shared by the whole process, so tests that change them have to leave the header empty and
 * the channel off.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/log.h>

#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "core/LogChannels.h"
#include "tests/support/TestSupport.h"

using testsupport::ReadFile;

namespace {

// The line ends are dropped, so a missing newline at the very end of a file does not show here;
// tests that care compare the raw text.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class LogChannelTest : public ::testing::Test {
protected:
    // The order of these two members matters: chdir needs the path of dir when it is built, and
    // since members are destroyed in reverse, it goes before the folder does.
    testsupport::TempDir dir;
    testsupport::ScopedChdir chdir{dir.Path()};
    void SetUp() override { SetLogSessionHeader("Zelka build test"); }
    void TearDown() override { SetLogSessionHeader(""); }
};

struct ChannelKind {
    const char* name;
    bool append;
    bool relativeMs;
};

class ChannelKinds : public LogChannelTest, public ::testing::WithParamInterface<ChannelKind> {};

// on, write, off, write (lost), on, write: what the file holds depends on the open rule.
TEST_P(ChannelKinds, OnOffOnSequence) {
    const ChannelKind kind = GetParam();
    LogChannel channel("chan.txt", kind.append, kind.relativeMs);

    channel.Write("T", "before");
    EXPECT_FALSE(std::filesystem::exists("chan.txt")) << "an off channel creates no file";

    channel.SetOption(true);
    ASSERT_TRUE(std::filesystem::exists("chan.txt")) << "switching on opens at once";
    channel.Write("T", "first");
    channel.SetOption(false);
    channel.Write("T", "while off");
    channel.SetOption(true);
    channel.Write("T", "second");
    channel.SetOption(false);

    const std::vector<std::string> lines = Lines(ReadFile("chan.txt"));
    const std::regex header(R"(# Zelka build test \| abierto \d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    const std::string prefix = kind.relativeMs ? R"(\[T\]\t\d+ms\t)" : R"(\[T\]\t)";
    // Neither kind keeps "while off". Appending leaves both openings, each with its own header;
    // truncating wipes "first" when the channel is switched on again, so only the second header
    // and line remain.
    std::vector<std::string> expected;
    if (kind.append)
        expected = {"header", "first", "header", "second"};
    else
        expected = {"header", "second"};
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        if (expected[i] == "header")
            EXPECT_TRUE(std::regex_match(lines[i], header)) << lines[i];
        else
            EXPECT_TRUE(std::regex_match(lines[i], std::regex(prefix + expected[i]))) << lines[i];
    }
}

INSTANTIATE_TEST_SUITE_P(All, ChannelKinds,
                         ::testing::Values(ChannelKind{"truncate", false, false},
                                           ChannelKind{"append", true, false},
                                           ChannelKind{"truncateElapsed", false, true},
                                           ChannelKind{"appendElapsed", true, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LogChannelTest, ElapsedColumnStartsAtZeroAndCarriesOnAfterReopen) {
    LogChannel channel("elapsed.txt", false, true);
    channel.SetOption(true);
    channel.Write("PAUSE", "a");
    // A sleep may last longer than asked but not shorter, so only the lower bound of 30 is checked
    // below.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    channel.SetOption(false);
    channel.SetOption(true);  // truncates: only the second line remains
    channel.Write("PAUSE", "b");
    channel.SetOption(false);
    const auto lines = Lines(ReadFile("elapsed.txt"));
    ASSERT_EQ(lines.size(), 2u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[1], m, std::regex(R"(\[PAUSE\]\t(\d+)ms\tb)"))) << lines[1];
    EXPECT_GE(std::stoi(m[1]), 30) << "the column counts from the run's first line, not the file's";

    // A new channel has its own zero, set by its first line rather than by the opening or by the
    // other channel, so that line reads exactly 0ms.
    LogChannel fresh("fresh.txt", true, true);
    fresh.SetOption(true);
    fresh.Write("MANDO", "x");
    fresh.SetOption(false);
    EXPECT_EQ(Lines(ReadFile("fresh.txt")).back(), "[MANDO]\t0ms\tx");
}

// The header is taken when a file is opened. Channel a opens while it is empty, so the later
// header does not appear even though a line is written after the change; b opens afterwards and
// gets it.
TEST_F(LogChannelTest, EmptyHeaderWritesNoHeaderAndLaterHeaderOnlyForLaterFiles) {
    SetLogSessionHeader("");
    LogChannel a("a.txt", false, false);
    a.SetOption(true);
    SetLogSessionHeader("Zelka build later");
    a.Write("X", "1");
    LogChannel b("b.txt", false, false);
    b.SetOption(true);
    a.SetOption(false);
    b.SetOption(false);
    EXPECT_EQ(ReadFile("a.txt"), "[X]\t1\n");
    EXPECT_EQ(ReadFile("b.txt").rfind("# Zelka build later | abierto ", 0), 0u);
}

TEST_F(LogChannelTest, ManyWritersAndATogglerNeverSplitALine) {
    // It has to append, or each switching on would wipe the lines written so far and leave little
    // to check.
    LogChannel channel("threads.txt", true, true);
    channel.SetOption(true);
    constexpr int kWriters = 4, kLines = 400;
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&, w] {
            for (int i = 0; i < kLines; ++i)
                channel.Write("W", "writer " + std::to_string(w) + " line " + std::to_string(i) + " end");
        });
    std::thread toggler([&] {
        // Starts by switching off, since i = 0 gives false, and alternates from there while the
        // writers run. Lines written during an off spell are lost, so the check below looks at the
        // form of each line and not at their number.
        for (int i = 0; i < 50; ++i) {
            channel.SetOption(i % 2 == 1);
            (void)channel.IsEnabled();
        }
        channel.SetOption(true);
    });
    for (auto& t : threads) t.join();
    toggler.join();
    channel.SetOption(false);
    const std::regex line(R"(\[W\]\t\d+ms\twriter \d line \d+ end)");
    const std::regex header(R"(# Zelka build test \| abierto .*)");
    // Headers may stand between the lines because every reopening adds one. Two writes mixed
    // together would match neither pattern.
    for (const auto& l : Lines(ReadFile("threads.txt")))
        EXPECT_TRUE(std::regex_match(l, line) || std::regex_match(l, header)) << l;
}

TEST_F(LogChannelTest, UnwritableFolderDropsEverythingQuietly) {
    if (geteuid() == 0) {
        // root ignores folder permissions: point the channel below a file instead.
        testsupport::WriteFile("plainfile", "x");
    }
    // Without write permission on the folder no file can be created in it. For root the channel's
    // path runs through a plain file, which fails whatever the permissions are.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0500), 0);
    LogChannel channel(geteuid() == 0 ? "plainfile/sub.txt" : "nowrite.txt", false, true);
    channel.SetOption(true);
    for (int i = 0; i < 3; ++i) channel.Write("T", "lost");
    channel.SetOption(false);
    // Write permission has to come back before the test ends, or the temporary folder's contents
    // could not be removed.
    chmod(dir.Path().c_str(), 0700);
    EXPECT_FALSE(std::filesystem::exists("nowrite.txt"));
}

// Captures toolkit warnings so the test sees what the operator would.
class WarningCapture : public wxLog {
public:
    std::vector<wxString> warnings;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
        if (level == wxLOG_Warning) warnings.push_back(msg);
    }
};

TEST_F(LogChannelTest, WarnAndLogWritesAvisoWhenOnAndAlwaysWarns) {
    WarningCapture* capture = new WarningCapture;
    // SetActiveTarget returns the previous target without deleting it, so the test owns both: the
    // old one must be active again before capture is deleted, or wxWidgets would log through a
    // dangling pointer.
    wxLog* old = wxLog::SetActiveTarget(capture);
    // DiagLog is still off here: the operator gets the warning, but no file appears.
    WarnAndLog(wxString::FromUTF8("sin diagnóstico"));
    EXPECT_FALSE(std::filesystem::exists("Zelka_DiagLog.txt"));
    DiagLog.SetOption(true);
    WarnAndLog(wxString::FromUTF8("con diagnóstico"));
    // Flushed at once: readable while the channel stays open.
    const std::string content = ReadFile("Zelka_DiagLog.txt");
    DiagLog.SetOption(false);
    wxLog::SetActiveTarget(old);
    ASSERT_EQ(capture->warnings.size(), 2u);
    EXPECT_EQ(capture->warnings[1], wxString::FromUTF8("con diagnóstico"));
    EXPECT_NE(content.find("[AVISO]\tcon diagnóstico\n"), std::string::npos) << content;
    delete capture;
}

TEST_F(LogChannelTest, CrashLineWhileOffAppendsHeaderAndLineEachTime) {
    LogCrashLine("FeedThread exception: boom");
    LogCrashLine("FeedThread unknown exception");
    const auto lines = Lines(ReadFile("feed_crash.txt"));
    // Each call opens the file, writes a header and its line, and closes it again, so two calls
    // give four lines: headers at 0 and 2, crash texts at 1 and 3.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("# Zelka build test | abierto ", 0), 0u);
    EXPECT_EQ(lines[1], "[CRASH]\tFeedThread exception: boom");
    EXPECT_EQ(lines[3], "[CRASH]\tFeedThread unknown exception");
}

TEST_F(LogChannelTest, ThcAndUnderrunLinesHaveTheirFixedFormat) {
    // With no header the file holds just the two lines under test.
    SetLogSessionHeader("");
    DiagLog.SetOption(true);
    LogThcLine(118.5f, 0x06, -1234, 3000);
    LogUnderrunLine(7, 6, 9, 3, 10, 2500, true);
    DiagLog.SetOption(false);
    const auto lines = Lines(ReadFile("Zelka_DiagLog.txt"));
    ASSERT_EQ(lines.size(), 2u);
    // The time column may be any number, the rest is fixed. The status 0x06 becomes three columns,
    // ---, ARC and RX, where the dashes hold a place so that -1234 and 3000 stay in the same
    // columns.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[THC\]\t\d+\t118\.5V\t---\tARC\tRX\t-1234\t3000)")))
        << lines[0];
    // Milliseconds since 1970 have 13 digits from 2001 until 2286, hence the exact count. The
    // arguments 3 and 10 are joined as pendingPc=3/10, and true is written as 1.
    EXPECT_TRUE(std::regex_match(
        lines[1], std::regex(R"(\[UNDERRUN\]\tms=\d{13}  activeSeg=7  lastExecSeg=6  lastSentSeg=9  )"
                             R"(pendingPc=3/10  feed=2500mm/min  motionActive=1)")))
        << lines[1];
}

}  // namespace
