// The loaded program on the main window: load, edit in an external editor, close, and the program
// walk's feed state, driven through the frame as an operator would (with the dialogs answered).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "core/UiTexts.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/GcodeListBox.h"

namespace {

using framehx::FrameHarness;
namespace fs = std::filesystem;

// Sets an environment variable for the life of the guard.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (previous_)
            setenv(name_, previous_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

class MyFrameFiles : public testing::Test {
protected:
    wxString Write(const std::string& name, const std::string& text) {
        testsupport::WriteFile(h.Dir() / name, text);
        return wxString::FromUTF8((h.Dir() / name).string());
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        const std::lock_guard lock(h->positionMutex);
        for (const GcodeBlock& b : h->gcodeBlocks) lines.push_back(b.rawLine.str());
        return lines;
    }
    // An editor that runs `body` (a shell snippet on the file "$1").
    std::string Editor(const std::string& body) {
        const fs::path script = h.Dir() / "editor.sh";
        testsupport::WriteFile(script, "#!/bin/sh\n" + body + "\n");
        fs::permissions(script, fs::perms::owner_all);
        return script.string();
    }
    std::vector<fs::path> TempCopies() {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(tempDir.Path()))
            if (entry.path().filename().string().rfind("Zelka_Gcode_", 0) == 0) found.push_back(entry.path());
        return found;
    }

    FrameHarness h;
    testsupport::TempDir tempDir;
    ScopedEnv tmp{"TMPDIR", tempDir.Path().string()};
    ScopedEnv noEditor{"EDITOR", std::nullopt};
};

struct LoadCase {
    const char* name;
    std::string program;
    std::size_t blocks;
    double defaultFeed;   // after the load (10 at start)
    const char* message;  // a message box shown, or null
    bool warns;
};

class MyFrameLoad : public MyFrameFiles, public testing::WithParamInterface<LoadCase> {};

TEST_P(MyFrameLoad, ReplacesTheProgramAndShowsIt) {
    const LoadCase& c = GetParam();
    EXPECT_TRUE(h->LoadGcodeFile(Write("part.nc", c.program)));
    EXPECT_EQ(Lines().size(), c.blocks);
    EXPECT_EQ(h->gcodeList->GetItemCount(), c.blocks);
    EXPECT_EQ(h->currentLine, 0);
    EXPECT_DOUBLE_EQ(h->session.defaultFeed.load(), c.defaultFeed);
    EXPECT_EQ(h->fileNameLabel->GetLabel(), wxT("part.nc"));  // also when the program was refused
    if (c.message) {
        EXPECT_TRUE(h.SawMessage(wxString::FromUTF8(c.message)));
    } else {
        EXPECT_TRUE(h.messages.empty());
    }
    EXPECT_EQ(!h.Warnings().empty(), c.warns);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, MyFrameLoad,
    testing::Values(LoadCase{"Plain", "G0 X1 Y1\nG1 X2 F600\n", 2, 600, nullptr, false},
                    LoadCase{"FirstPositiveFeedWins", "G1 X1 F0\nG1 X2\nG1 X3 F1500\nG1 X4 F200\n", 4, 1500,
                             nullptr, false},
                    LoadCase{"NoFeedKeepsTheDefault", "G0 X1\n", 1, 10, nullptr, false},
                    LoadCase{"InchesInformsOnce", "G20\nG1 X1 F10\n", 2, 254, "message.file_in_inches",
                             false},
                    LoadCase{"ProblemsLeaveItEmpty", "G0 X1\nG91\nG0 X1\n", 0, 10, nullptr, true}),
    [](const testing::TestParamInfo<LoadCase>& param) { return std::string(param.param.name); });

TEST_F(MyFrameFiles, AMissingFileGivesAnEmptyProgramAndSaysSo) {
    ASSERT_TRUE(h->LoadGcodeFile(Write("part.nc", "G0 X1\n")));
    EXPECT_TRUE(h->LoadGcodeFile(wxString::FromUTF8((h.Dir() / "missing.nc").string())));
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(h->gcodeList->GetItemCount(), 0u);
    EXPECT_FALSE(h.Warnings().empty());
}

TEST_F(MyFrameFiles, LoadingWhileAJobIsBusyIsRefused) {
    ASSERT_TRUE(h->LoadGcodeFile(Write("part.nc", "G0 X1\nG0 X2\n")));
    for (std::atomic<bool>* flag : {&h->session.isRunning, &h->session.isPaused, &h->session.pausePend,
                                    &h->session.resumePend, &h->session.stopPend}) {
        *flag = true;
        h.messages.clear();
        EXPECT_FALSE(h->LoadGcodeFile(Write("other.nc", "G0 X5\n")));
        EXPECT_TRUE(h.SawMessage(wxT("message.load_program_running")));
        EXPECT_EQ(Lines(), (std::vector<std::string>{"G0 X1", "G0 X2"}));
        *flag = false;
    }
}

TEST_F(MyFrameFiles, LoadingWhileConnectedStopsTheBoardAndTheTorch) {
    ASSERT_TRUE(h.ConnectSession());
    h->torchOn = true;
    const std::size_t mark = h.PacketMark();
    ASSERT_TRUE(h->LoadGcodeFile(Write("part.nc", "G0 X1\n")));
    ASSERT_TRUE(h.PumpUntil([&] { return h.CommandsSince(mark).size() >= 3; }));
    EXPECT_EQ(h.CommandsSince(mark),
              (std::vector<std::string>{"SetOut1 out1=0", "StopMotion", "ResetController"}));
    EXPECT_FALSE(h->torchOn.load());
}

TEST_F(MyFrameFiles, TheOpenButtonLoadsTheChosenFileAndCancelLoadsNothing) {
    h.fileAnswers.push_back(std::nullopt);
    h.Click(h->btnLoadFile);
    EXPECT_TRUE(Lines().empty());
    h.fileAnswers.push_back(Write("part.nc", "G0 X3\n"));
    h.Click(h->btnLoadFile);
    EXPECT_EQ(Lines(), std::vector<std::string>{"G0 X3"});
}

TEST_F(MyFrameFiles, TheEditorsChangesBecomeTheProgram) {
    ASSERT_TRUE(h->LoadGcodeFile(Write("part.nc", "G0 X1\nG1 X2 F100\n")));
    ScopedEnv visual("VISUAL", Editor("printf 'G1 X7\\n' >> \"$1\""));
    const std::uint64_t revision = h->programRevision;
    h.Click(h->btnEditFile);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"G0 X1", "G1 X2 F100", "G1 X7"}));
    EXPECT_EQ(h->gcodeList->GetItemCount(), 3u);
    EXPECT_GT(h->programRevision, revision);
    EXPECT_EQ(h->fileNameLabel->GetLabel(), wxT("part.nc"));
    EXPECT_TRUE(TempCopies().empty());
}

TEST_F(MyFrameFiles, AnEditedProgramWithProblemsBecomesEmptyAndWarns) {
    ASSERT_TRUE(h->LoadGcodeFile(Write("part.nc", "G0 X1\n")));
    ScopedEnv visual("VISUAL", Editor("printf 'G91\\nG0 X1\\n' > \"$1\""));
    h.Click(h->btnEditFile);
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(h.Warnings().empty());
}

struct EditFailure {
    const char* name;
    const char* message;
};

class MyFrameEditFailures : public MyFrameFiles, public testing::WithParamInterface<EditFailure> {};

// Whatever goes wrong around the editor, the program stays as it was and the operator is told.
TEST_P(MyFrameEditFailures, KeepTheOldProgramAndReport) {
    const std::string name = GetParam().name;
    std::string program;
    for (int i = 0; i < 200; ++i) program += "G1 X" + std::to_string(i) + " F100\n";
    ASSERT_TRUE(h->LoadGcodeFile(Write("part.nc", program)));
    const std::vector<std::string> before = Lines();
    // Tests run as root, to whom every folder is writable: the failures come from the process's
    // resource limits instead, for the length of the click.
    std::optional<ScopedEnv> visual;
    int limit = -1;
    rlim_t cap = 0;
    if (name == "EditorMissing") visual.emplace("VISUAL", (h.Dir() / "no-such-editor").string());
    if (name == "TempFileCannotBeCreated") limit = RLIMIT_NOFILE;  // no file can be opened
    if (name == "TempFileShortWrite") {
        visual.emplace("VISUAL", Editor("true"));
        limit = RLIMIT_FSIZE;  // writes past 100 bytes fail
        cap = 100;
        signal(SIGXFSZ, SIG_IGN);
    }
    rlimit oldLimit{};
    if (limit >= 0) {
        getrlimit(limit, &oldLimit);
        rlimit reduced = oldLimit;
        reduced.rlim_cur = cap;
        setrlimit(limit, &reduced);
    }
    // The handler itself, without the event loop: its poll would trip over the limit too.
    wxCommandEvent click(wxEVT_BUTTON, h->btnEditFile->GetId());
    h->EditGcodeInNotepad(click);
    if (limit >= 0) setrlimit(limit, &oldLimit);
    signal(SIGXFSZ, SIG_DFL);
    h.Pump();
    EXPECT_EQ(Lines(), before);
    EXPECT_TRUE(h.SawMessage(wxString::FromUTF8(GetParam().message)));
    EXPECT_TRUE(TempCopies().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Causes, MyFrameEditFailures,
    testing::Values(EditFailure{"EditorMissing", "message.editor_launch_failed"},
                    EditFailure{"TempFileCannotBeCreated", "message.temp_file_create_failed"},
                    EditFailure{"TempFileShortWrite", "message.temp_file_create_failed"}),
    [](const testing::TestParamInfo<EditFailure>& param) { return std::string(param.param.name); });

TEST_F(MyFrameFiles, EditingWhilePausedIsRefusedAndWithoutAProgramNothingHappens) {
    ScopedEnv visual("VISUAL", Editor("printf 'G1 X7\\n' >> \"$1\""));
    h.Click(h->btnEditFile);
    EXPECT_TRUE(h.messages.empty());
    ASSERT_TRUE(h->LoadGcodeFile(Write("part.nc", "G0 X1\n")));
    h->session.isPaused = true;
    h.Click(h->btnEditFile);
    EXPECT_TRUE(h.SawMessage(wxT("message.edit_program_running")));
    EXPECT_EQ(Lines(), std::vector<std::string>{"G0 X1"});
    h->session.isPaused = false;
}

TEST_F(MyFrameFiles, ClosingAsksRefusesWhileRunningAndEmptiesOnYes) {
    h.Click(h->btnCloseFile);
    EXPECT_TRUE(h.SawMessage(wxT("message.no_file_loaded")));

    ASSERT_TRUE(h->LoadGcodeFile(Write("part.nc", "G0 X1\n")));
    h->session.isRunning = true;
    h.Click(h->btnCloseFile);
    EXPECT_TRUE(h.SawMessage(wxT("message.file_close_running")));
    EXPECT_EQ(Lines().size(), 1u);
    h->session.isRunning = false;

    h.messageAnswers.push_back(wxNO);
    h.Click(h->btnCloseFile);
    EXPECT_EQ(Lines().size(), 1u);

    h.messageAnswers.push_back(wxYES);
    h.Click(h->btnCloseFile);
    EXPECT_TRUE(h.SawMessage(wxT("message.confirm_close_file")));
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(h->gcodeList->GetItemCount(), 0u);
    EXPECT_TRUE(h->fileNameLabel->GetLabel().empty());
}

TEST_F(MyFrameFiles, TheWalkKeepsTheLastFeedForTheNextProgramAndWarnsOnG95) {
    ASSERT_TRUE(h->LoadGcodeFile(Write("part.nc", "G1 X10 F300\nG1 X20 F900\n")));
    const std::vector<MotionSegment> first = h->BuildMotionProgram();
    ASSERT_FALSE(first.empty());
    EXPECT_DOUBLE_EQ(h->session.defaultFeed.load(), 900);
    EXPECT_TRUE(h.Warnings().empty());

    ASSERT_TRUE(h->LoadGcodeFile(Write("g95.nc", "G95\nG1 X5\n")));
    const std::vector<MotionSegment> second = h->BuildMotionProgram();
    ASSERT_FALSE(second.empty());
    EXPECT_DOUBLE_EQ(second.back().feed, 900 / 60.0);  // the feed the last program left
    ASSERT_EQ(h.Warnings().size(), 1u);
    EXPECT_EQ(h.Warnings()[0], TrFormat(wxT("log.g95_not_supported"), 1));
}

}  // namespace
