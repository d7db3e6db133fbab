// The loaded program on the main window: load, edit in an external editor, close, and the program
// walk's feed state, driven through the frame as an operator would (with the dialogs answered).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <wx/stattext.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/PrintfText.h"
#include "core/UiTexts.h"
#include "job/FrameEvents.h"
#include "motion/GcodeParser.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/GcodeListBox.h"
#include "ui/logic/PreviewPaths.h"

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

// A block as text, every field: two programs compare as their blocks' texts.
std::string Describe(const GcodeBlock& b) {
    const auto f = [](const OptFloat& v) { return v.present ? PrintfText("%g", v.value) : std::string("-"); };
    const auto i = [](const OptInt& v) { return v.present ? PrintfText("%d", v.value) : std::string("-"); };
    std::string text = b.rawLine.str() + " | N" + i(b.lineNo) + " G" + i(b.command) + " fm" + i(b.feedMode) +
                       " T" + i(b.tool) + " M";
    for (std::int32_t m : b.mCodes) text += PrintfText("%d,", m);
    return text + " X" + f(b.x) + " Y" + f(b.y) + " Z" + f(b.z) + " F" + f(b.f) + " I" + f(b.i) + " J" +
           f(b.j) + " P" + f(b.p) + " S" + f(b.s) + " R" + f(b.r);
}

std::vector<std::string> Describe(const std::vector<GcodeBlock>& blocks) {
    std::vector<std::string> out;
    for (const GcodeBlock& b : blocks) out.push_back(Describe(b));
    return out;
}

// Holds a load's worker at its hand-over until released, or until the window closes (the close
// waits for the hand-over to return).
class WorkerGate {
public:
    std::function<void()> Hook(MyFrame& frame) {
        return [this, &frame] {
            std::unique_lock lock(mutex_);
            reached_ = true;
            changed_.notify_all();
            const auto bound = std::chrono::steady_clock::now() + framehx::kBound;
            while (!released_ && !frame.session.closing.load() && std::chrono::steady_clock::now() < bound)
                changed_.wait_for(lock, std::chrono::milliseconds(1));
            sawClosing_ = frame.session.closing.load();
        };
    }
    // Waits (with the event loop running) until the worker is held.
    bool WaitReached(FrameHarness& h) {
        return h.PumpUntil([this] {
            const std::lock_guard lock(mutex_);
            return reached_;
        });
    }
    void Release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    bool SawClosing() {
        const std::lock_guard lock(mutex_);
        return sawClosing_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool released_ = false;
    bool sawClosing_ = false;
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
    std::vector<std::string> ListRows() {
        std::vector<std::string> rows;
        if (!h->gcodeList->rows) return rows;
        for (std::size_t n = 0; n < h->gcodeList->rows->size(); ++n)
            rows.emplace_back((*h->gcodeList->rows)[n]);
        return rows;
    }
    // The loaded program is the file's parse, the list shows its lines, and the preview's drawing
    // list came built with it (the first paint does not build it).
    void ExpectShowsTheParseOf(const wxString& path) {
        GcodeParser parser;
        parser.consoleOut = nullptr;
        const std::vector<GcodeBlock> parsed = parser.ParseFile(path.utf8_string());
        {
            const std::lock_guard lock(h->positionMutex);
            EXPECT_EQ(Describe(h->gcodeBlocks), Describe(parsed));
        }
        std::vector<std::string> lines;
        for (const GcodeBlock& b : parsed) lines.push_back(b.rawLine.str());
        EXPECT_EQ(ListRows(), lines);
        EXPECT_EQ(h->gcodeList->GetItemCount(), parsed.size());
        EXPECT_TRUE(h->previewPaths.built);
        const PreviewPaths drawn = BuildPreviewPaths(parsed);
        EXPECT_EQ(h->previewPaths.vertices, drawn.vertices);
        EXPECT_EQ(h->previewPaths.entries, drawn.entries);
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
    const wxString path = Write("part.nc", c.program);
    EXPECT_TRUE(h.LoadFile(path));
    ExpectShowsTheParseOf(path);
    EXPECT_FALSE(wxIsBusy());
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
                    LoadCase{"ArcsCommentsAndBlankLines",
                             "(part)\nG0 X10 Y0\n\nG2 X0 Y10 I-10 J0 F900 ; quarter\nG3 X10 Y0 R10\nM5\n", 4,
                             900, nullptr, false},
                    LoadCase{"FirstPositiveFeedWins", "G1 X1 F0\nG1 X2\nG1 X3 F1500\nG1 X4 F200\n", 4, 1500,
                             nullptr, false},
                    LoadCase{"NoFeedKeepsTheDefault", "G0 X1\n", 1, 10, nullptr, false},
                    LoadCase{"InchesInformsOnce", "G20\nG1 X1 F10\n", 2, 254, "message.file_in_inches",
                             false},
                    LoadCase{"ProblemsLeaveItEmpty", "G0 X1\nG91\nG0 X1\n", 0, 10, nullptr, true}),
    [](const testing::TestParamInfo<LoadCase>& param) { return std::string(param.param.name); });

TEST_F(MyFrameFiles, AMissingFileGivesAnEmptyProgramAndSaysSo) {
    ASSERT_TRUE(h.LoadFile(Write("part.nc", "G0 X1\n")));
    EXPECT_TRUE(h.LoadFile(wxString::FromUTF8((h.Dir() / "missing.nc").string())));
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(h->gcodeList->GetItemCount(), 0u);
    EXPECT_FALSE(h.Warnings().empty());
}

// What is no regular file is refused at the click, before the board is stopped or the program
// dropped: a pipe or a device could keep the read, and Open, Run and Edit with it, waiting for ever.
TEST_F(MyFrameFiles, WhatIsNoRegularFileIsRefusedAndNothingChanges) {
    ASSERT_TRUE(h.LoadFile(Write("part.nc", "G0 X1\n")));
    fs::create_directory(h.Dir() / "folder.nc");
    const testsupport::PipeWithWriter pipe(h.Dir() / "pipe.nc", "G0 X9\n");
    ASSERT_TRUE(h.ConnectSettled());
    const std::uint64_t revision = h->programRevision;
    const std::size_t mark = h.PacketMark();
    for (const fs::path& path : {h.Dir() / "folder.nc", h.Dir() / "pipe.nc", fs::path("/dev/null")}) {
        SCOPED_TRACE(path);
        h.messages.clear();
        EXPECT_FALSE(h->LoadGcodeFile(wxString::FromUTF8(path.string())));
        EXPECT_TRUE(h.SawMessage(wxT("message.program_not_regular_file")));
        EXPECT_FALSE(h->ProgramLoadRunning());
        EXPECT_FALSE(wxIsBusy());
    }
    h.Pump();
    EXPECT_EQ(h.CommandsSince(mark), std::vector<std::string>{});
    EXPECT_EQ(Lines(), std::vector<std::string>{"G0 X1"});
    EXPECT_EQ(h->programRevision, revision);
    EXPECT_EQ(h->fileNameLabel->GetLabel(), wxT("part.nc"));
    EXPECT_TRUE(h.Warnings().empty());
}

TEST_F(MyFrameFiles, LoadingWhileAJobIsBusyIsRefused) {
    ASSERT_TRUE(h.LoadFile(Write("part.nc", "G0 X1\nG0 X2\n")));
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
    ASSERT_TRUE(h.LoadFile(Write("part.nc", "G0 X1\n")));
    ASSERT_TRUE(h.PumpUntil([&] { return h.CommandsSince(mark).size() >= 3; }));
    EXPECT_EQ(h.CommandsSince(mark),
              (std::vector<std::string>{"SetOut1 out1=0", "StopMotion", "ResetController"}));
    EXPECT_FALSE(h->torchOn.load());
}

// While the file is read, what the load replaces is neither run nor edited nor closed, from the
// buttons or the remote's keys; the busy cursor shows; the load then ends as it would have.
TEST_F(MyFrameFiles, WhileALoadRunsRunEditCloseAndOpenAreRefused) {
    ASSERT_TRUE(h.ConnectSession());
    ASSERT_TRUE(h.LoadFile(Write("old.nc", "G0 X1\nG1 X2 F100\n")));
    h->consoleInFront = [] { return true; };
    h->settings.jogKeys.keyRunPause = WXK_F3;
    WorkerGate gate;
    h->programLoadReadyHook = gate.Hook(h.Frame());
    ASSERT_TRUE(h->LoadGcodeFile(Write("new.nc", "G0 X5\nG1 X6 F200\nG1 X7\n")));
    ASSERT_TRUE(gate.WaitReached(h));
    EXPECT_TRUE(wxIsBusy());
    const std::uint64_t revision = h->programRevision;

    const struct {
        const char* name;
        std::function<void()> act;
    } actions[] = {
        {"RunButton", [&] { h.Click(h->btnRun); }},
        {"RemoteRunKey",
         [&] {
             wxCommandEvent key(EVT_MANDO_KEY_DOWN, 0);
             key.SetInt(0x72);  // F3's virtual key
             key.SetString(wxT("VID_046D&PID_C31C"));
             h->GetEventHandler()->ProcessEvent(key);
         }},
        {"RunFromLine",
         [&] {
             h->lineEntry->ChangeValue(wxT("1"));
             h.Click(h->btnRunFromLine);
         }},
        {"Edit", [&] { h.Click(h->btnEditFile); }},
        {"CloseFile", [&] { h.Click(h->btnCloseFile); }},
        {"Open", [&] { h.Click(h->btnLoadFile); }},
    };
    for (const auto& action : actions) {
        SCOPED_TRACE(action.name);
        h.messages.clear();
        h.messageAnswers.push_back(wxYES);  // a question asked would be answered yes
        action.act();
        h.Pump();
        EXPECT_TRUE(h.SawMessage(wxT("message.program_loading")));
        EXPECT_EQ(h.messages.size(), 1u);
        h.messageAnswers.clear();
        EXPECT_FALSE(h->session.isRunning.load());
        EXPECT_FALSE(h->planPending.load());
        EXPECT_TRUE(h.fileRequests.empty());
        EXPECT_TRUE(h->ProgramLoadRunning());
        EXPECT_EQ(Lines(), (std::vector<std::string>{"G0 X1", "G1 X2 F100"}));
        EXPECT_EQ(h->programRevision, revision);
    }

    gate.Release();
    ASSERT_TRUE(h.WaitProgramLoaded());
    EXPECT_FALSE(wxIsBusy());
    EXPECT_EQ(Lines(), (std::vector<std::string>{"G0 X5", "G1 X6 F200", "G1 X7"}));
    EXPECT_EQ(h->fileNameLabel->GetLabel(), wxT("new.nc"));
}

// A job that started while the file was read (here an MDI move's flags) keeps its program: the
// load changes nothing and says why.
TEST_F(MyFrameFiles, ALoadWhoseInstallFindsAJobBusyLeavesTheJobsProgram) {
    const wxString old = Write("old.nc", "G0 X1\nG1 X2 F100\n");
    ASSERT_TRUE(h.LoadFile(old));
    const std::uint64_t revision = h->programRevision;
    WorkerGate gate;
    h->programLoadReadyHook = gate.Hook(h.Frame());
    ASSERT_TRUE(h->LoadGcodeFile(Write("new.nc", "G0 X5\nG1 X6 F2000\n")));
    ASSERT_TRUE(gate.WaitReached(h));
    h->session.isRunning = true;
    gate.Release();
    ASSERT_TRUE(h.WaitProgramLoaded());
    h->session.isRunning = false;
    EXPECT_TRUE(h.SawMessage(wxT("message.load_program_running")));
    EXPECT_FALSE(wxIsBusy());
    ExpectShowsTheParseOf(old);
    EXPECT_EQ(h->programRevision, revision);
    EXPECT_DOUBLE_EQ(h->session.defaultFeed.load(), 100);
    EXPECT_EQ(h->fileNameLabel->GetLabel(), wxT("old.nc"));
}

// The status tick goes on while the file is read: an e-stop the board reports then is acted on.
TEST_F(MyFrameFiles, AStatusArrivingDuringALoadIsHandled) {
    ASSERT_TRUE(h.ConnectSession());
    WorkerGate gate;
    h->programLoadReadyHook = gate.Hook(h.Frame());
    ASSERT_TRUE(h->LoadGcodeFile(Write("part.nc", "G0 X1\n")));
    ASSERT_TRUE(gate.WaitReached(h));
    h.Sim().WithModel([](boardsim::BoardModel& m) { m.SetInput(boardsim::SimInput::EStop, true); });
    EXPECT_TRUE(h.PumpUntil([&] { return h->eStopInput; }));
    EXPECT_TRUE(h->ProgramLoadRunning());
    gate.Release();
    ASSERT_TRUE(h.WaitProgramLoaded());
    EXPECT_EQ(Lines(), std::vector<std::string>{"G0 X1"});
}

// Closing the window while the file is read: the close joins the worker, which was held, and
// nothing of the load is left behind.
TEST_F(MyFrameFiles, ClosingTheWindowDuringALoadEndsItCleanly) {
    WorkerGate gate;
    h->programLoadReadyHook = gate.Hook(h.Frame());
    ASSERT_TRUE(h->LoadGcodeFile(Write("part.nc", "G0 X1\n")));
    ASSERT_TRUE(gate.WaitReached(h));
    h.messageAnswers.push_back(wxYES);
    ASSERT_TRUE(h.CloseFrame());
    EXPECT_TRUE(gate.SawClosing());
    EXPECT_FALSE(wxIsBusy());
}

TEST_F(MyFrameFiles, TheOpenButtonLoadsTheChosenFileAndCancelLoadsNothing) {
    h.fileAnswers.push_back(std::nullopt);
    h.Click(h->btnLoadFile);
    EXPECT_TRUE(Lines().empty());
    h.fileAnswers.push_back(Write("part.nc", "G0 X3\n"));
    h.Click(h->btnLoadFile);
    ASSERT_TRUE(h.WaitProgramLoaded());
    EXPECT_EQ(Lines(), std::vector<std::string>{"G0 X3"});
}

TEST_F(MyFrameFiles, TheEditorsChangesBecomeTheProgram) {
    ASSERT_TRUE(h.LoadFile(Write("part.nc", "G0 X1\nG1 X2 F100\n")));
    ScopedEnv visual("VISUAL", Editor("printf 'G1 X7\\n' >> \"$1\""));
    const std::uint64_t revision = h->programRevision;
    h.Click(h->btnEditFile);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"G0 X1", "G1 X2 F100", "G1 X7"}));
    EXPECT_EQ(h->gcodeList->GetItemCount(), 3u);
    EXPECT_GT(h->programRevision, revision);
    EXPECT_EQ(h->fileNameLabel->GetLabel(), wxT("part.nc"));
    EXPECT_TRUE(TempCopies().empty());
}

// The event loop runs while the editor is open (status ticks, remote keys): a job started then
// keeps the program it runs, the edit is refused as it would have been at the click, and the
// temporary copy still goes.
TEST_F(MyFrameFiles, AJobStartedWhileTheEditorIsOpenKeepsItsProgram) {
    ASSERT_TRUE(h.LoadFile(Write("part.nc", "G0 X1\n")));
    const fs::path go = h.Dir() / "go";
    ScopedEnv visual("VISUAL", Editor("while [ ! -e '" + go.string() +
                                      "' ]; do sleep 0.01; done\nprintf 'G1 X7\\n' >> \"$1\""));
    bool editorOpen = false;
    // Runs from the editor's wait, which is the first time the event loop runs after the click.
    h->CallAfter([&] {
        editorOpen = !TempCopies().empty();
        h->session.isRunning = true;
        testsupport::WriteFile(go, "");
    });
    h.Click(h->btnEditFile);
    h->session.isRunning = false;
    EXPECT_TRUE(editorOpen);
    EXPECT_EQ(Lines(), std::vector<std::string>{"G0 X1"});
    EXPECT_TRUE(h.SawMessage(wxT("message.edit_program_running")));
    EXPECT_TRUE(TempCopies().empty());
}

TEST_F(MyFrameFiles, AnEditedProgramWithProblemsBecomesEmptyAndWarns) {
    ASSERT_TRUE(h.LoadFile(Write("part.nc", "G0 X1\n")));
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
    ASSERT_TRUE(h.LoadFile(Write("part.nc", program)));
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
    ASSERT_TRUE(h.LoadFile(Write("part.nc", "G0 X1\n")));
    h->session.isPaused = true;
    h.Click(h->btnEditFile);
    EXPECT_TRUE(h.SawMessage(wxT("message.edit_program_running")));
    EXPECT_EQ(Lines(), std::vector<std::string>{"G0 X1"});
    h->session.isPaused = false;
}

TEST_F(MyFrameFiles, ClosingAsksRefusesWhileRunningAndEmptiesOnYes) {
    h.Click(h->btnCloseFile);
    EXPECT_TRUE(h.SawMessage(wxT("message.no_file_loaded")));

    ASSERT_TRUE(h.LoadFile(Write("part.nc", "G0 X1\n")));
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
    ASSERT_TRUE(h.LoadFile(Write("part.nc", "G1 X10 F300\nG1 X20 F900\n")));
    const std::vector<MotionSegment> first = h->BuildMotionProgram();
    ASSERT_FALSE(first.empty());
    EXPECT_DOUBLE_EQ(h->session.defaultFeed.load(), 900);
    EXPECT_TRUE(h.Warnings().empty());

    ASSERT_TRUE(h.LoadFile(Write("g95.nc", "G95\nG1 X5\n")));
    const std::vector<MotionSegment> second = h->BuildMotionProgram();
    ASSERT_FALSE(second.empty());
    EXPECT_DOUBLE_EQ(second.back().feed, 900 / 60.0);  // the feed the last program left
    ASSERT_EQ(h.Warnings().size(), 1u);
    EXPECT_EQ(h.Warnings()[0], TrFormat(wxT("log.g95_not_supported"), 1));
}

}  // namespace
