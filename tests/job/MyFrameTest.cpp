// The main window as a whole: what construction builds, that the frame's bindings reach their
// handlers, the timers, and the close against the board simulator.
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "job/FrameEvents.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/FlatButton.h"
#include "ui/GcodeListBox.h"

namespace {

using framehx::FrameHarness;
using framehx::HarnessOptions;
using framehx::PageCaptions;

// One settings setup and the frame it must produce. The name becomes the test's suffix, so it has
// to be unique and made only of letters and digits.
struct ConstructionCase {
    const char* name;
    bool noSettingsFile;
    std::string extraSettings;
    std::vector<wxString> pages;  // keys or fixed captions, in notebook order
    bool pauseLogOn;
};

class MyFrameConstruction : public testing::TestWithParam<ConstructionCase> {};

TEST_P(MyFrameConstruction, BuildsThePagesInOrderWithNothingConnected) {
    const ConstructionCase& c = GetParam();
    HarnessOptions options;
    options.noSettingsFile = c.noSettingsFile;
    options.extraSettings = c.extraSettings;
    // Declared before the harness, so it exists for the whole construction of the frame and is
    // destroyed after it.
    framehx::AssertionsFail assertions;
    FrameHarness h(options);
    std::vector<wxString> expected;
    // An entry with a dot is a text key and goes through Tr; one without is compared as it stands.
    // "tab.main" is looked up, "THC" is not, so a fixed caption holding a dot would be taken for a
    // key.
    for (const wxString& key : c.pages) expected.push_back(key.Contains(wxT(".")) ? Tr(key) : key);
    EXPECT_EQ(PageCaptions(h->mainNotebook), expected);
    EXPECT_EQ(h->mainNotebook->GetSelection(), 0);
    EXPECT_EQ(h->programNotebook->GetSelection(), 0);
    EXPECT_EQ(PauseLog.IsEnabled(), c.pauseLogOn);
    // PauseLog lives outside the frame. Its state is checked first and then switched off, so the
    // case that turns it on does not hand it on to later tests in the same process.
    PauseLog.SetOption(false);
    EXPECT_TRUE(h.Warnings().empty());
    EXPECT_FALSE(h->session.connected.load());
    EXPECT_FALSE(h->session.client.IsOpen());
    EXPECT_EQ(h->session.host, static_cast<ISessionHost*>(&h.Frame()));
    ASSERT_TRUE(h->session.notify);
    // A fatal check, because the next lines dereference the timer.
    ASSERT_TRUE(h->blinkTimer);
    EXPECT_TRUE(h->blinkTimer->IsRunning());
    EXPECT_EQ(h->blinkTimer->GetInterval(), 400);
    EXPECT_FALSE(h->blinkTimer->IsOneShot());
    ASSERT_TRUE(h->bannerTimer);
    EXPECT_FALSE(h->bannerTimer->IsRunning());
    EXPECT_EQ(h->macroFolder, wxT("macros"));
    EXPECT_EQ(h->lineEntry->GetId(), 500);
    EXPECT_TRUE(h->btnRecut && !h->btnRecut->IsEnabled());
}

// Without a settings file four pages are expected. The second case switches on both optional tabs,
// which must land between "THC" and "tab.about" and not at the end.
INSTANTIATE_TEST_SUITE_P(
    Settings, MyFrameConstruction,
    testing::Values(
        ConstructionCase{"NoSettingsFile", true, "", {"tab.main", "tab.settings", "THC", "tab.about"}, false},
        ConstructionCase{"OptionalTabsAndPauseLog",
                         false,
                         "[UI]\nLogsTab=1\nMacroEditor=1\n[Debug]\nPauseLog=1\n",
                         {"tab.main", "tab.settings", "THC", "Macros", "Logs", "tab.about"},
                         true}),
    [](const testing::TestParamInfo<ConstructionCase>& param) { return std::string(param.param.name); });

// Every test gets a frame of its own, built with the harness defaults, so settings and state
// changed in one test do not reach the next.
class MyFrameBindings : public testing::Test {
protected:
    // Writes the text into the harness's own directory and loads it from there. A failed load
    // marks the test as failed, but the assertion returns only from this helper.
    void LoadProgram(const std::string& text) {
        testsupport::WriteFile(h.Dir() / "prog.nc", text);
        ASSERT_TRUE(h.LoadFile(wxString::FromUTF8((h.Dir() / "prog.nc").string())));
    }
    FrameHarness h;
};

// Each bound control reaches its handler: the handler's first visible effect is checked.
TEST_F(MyFrameBindings, FileButtonsReachTheirHandlers) {
    h.Click(h->btnLoadFile);
    ASSERT_EQ(h.fileRequests.size(), 1u);
    EXPECT_EQ(h.fileRequests[0].name, wxT("filedlg"));
    EXPECT_EQ(h.fileRequests[0].title, Tr(wxT("dialog.open_gcode_file.title")));
    EXPECT_TRUE(h.fileRequests[0].style & wxFD_FILE_MUST_EXIST);

    h.Click(h->btnCloseFile);
    EXPECT_TRUE(h.SawMessage(wxT("message.no_file_loaded")));

    // Edit with no program does nothing and shows nothing.
    const std::size_t boxes = h.messages.size();
    h.Click(h->btnEditFile);
    EXPECT_EQ(h.messages.size(), boxes);
}

// Line numbers count from zero in both directions. Index 2 is "G1 X3" and the entry shows "2";
// with four lines, 3 is the last number that moves the selection.
TEST_F(MyFrameBindings, ProgramListSelectionAndLineEntryFollowEachOther) {
    LoadProgram("G0 X1\nG1 X2 F100\nG1 X3\nG1 X4\n");
    h->gcodeList->SetSelection(2);
    // The list event is built and sent by hand, with the source object and index the handler may
    // look at.
    wxCommandEvent select(wxEVT_LISTBOX, h->gcodeList->GetId());
    select.SetEventObject(h->gcodeList);
    select.SetInt(2);
    h->gcodeList->HandleWindowEvent(select);
    EXPECT_EQ(h->selectedLine, 2);
    EXPECT_EQ(h->lineEntry->GetValue(), wxT("2"));

    h.TypeAndEnter(h->lineEntry, wxT("3"));
    EXPECT_EQ(h->gcodeList->GetSelection(), 3);
    h.TypeAndEnter(h->lineEntry, wxT("4"));  // past the last line: ignored
    EXPECT_EQ(h->gcodeList->GetSelection(), 3);
}

// Both lists raise wxEVT_LISTBOX, so the frame has to tell them apart by their source. A history
// event taken for the program's would show up as a selected line other than -1 or as text in the
// entry.
TEST_F(MyFrameBindings, TheMdiHistoryIsNotTheProgramList) {
    LoadProgram("G0 X1\nG0 X2\n");
    h->mdiHistory->Append(wxT("G0 X0"));
    h->mdiHistory->SetSelection(0);
    wxCommandEvent select(wxEVT_LISTBOX, h->mdiHistory->GetId());
    select.SetEventObject(h->mdiHistory);
    h->mdiHistory->HandleWindowEvent(select);
    EXPECT_EQ(h->selectedLine, -1);
    EXPECT_TRUE(h->lineEntry->GetValue().empty());
}

TEST_F(MyFrameBindings, NotebookArrowsAreConsumedOtherKeysGoOnToTheFramesHook) {
    // False means the key was consumed, true that it went on to the window.
    EXPECT_FALSE(h.SendCharHook(h->mainNotebook, WXK_LEFT));
    EXPECT_FALSE(h.SendCharHook(h->mainNotebook, WXK_RIGHT));
    // Up reaches the frame's hook, which keeps a bound key from the window; unbound it goes on.
    EXPECT_FALSE(h.SendCharHook(h->mainNotebook, WXK_UP));
    // Zero leaves Y+ without a key, so the same Up press that was kept back above now passes.
    h->settings.jogKeys.keyYPlus = 0;
    EXPECT_TRUE(h.SendCharHook(h->mainNotebook, WXK_UP));
    EXPECT_TRUE(h.SendCharHook(h->mainNotebook, 'A'));
}

TEST_F(MyFrameBindings, TheBannerTimerEndsTheHoldWhateverTheState) {
    for (const bool running : {false, true}) {
        h->session.isRunning = running;
        h->bannerHoldActive = true;
        h.FireTimer(h->bannerTimer.get());
        EXPECT_FALSE(h->bannerHoldActive) << "running " << running;
    }
    // Put back so that the harness is torn down with an idle session.
    h->session.isRunning = false;
}

TEST_F(MyFrameBindings, StatusNotificationsArriveOnTheUiThreadAsEvents) {
    std::vector<int> codes;
    // wx calls the handler bound last first, and this one does not skip the event, so handlers
    // bound earlier for it are not reached.
    h->Bind(EVT_CONTROLLER_NOTIFY, [&](wxCommandEvent& e) {
        EXPECT_EQ(e.GetId(), 0);
        codes.push_back(e.GetInt());
    });
    ASSERT_TRUE(h.ConnectSession());
    EXPECT_TRUE(h.PumpUntil([&] { return !codes.empty(); }));
    EXPECT_EQ(codes.front(), StatusReceived);
}

TEST_F(MyFrameBindings, MachinePositionComesBackAsZYX) {
    {
        // The lock ends with this block, before the getter runs, which leaves the getter free to
        // take the same mutex. Three different values make a swapped axis visible.
        const std::lock_guard lock(h->positionMutex);
        h->machineX = 1;
        h->machineY = 2;
        h->machineZ = 3;
    }
    const MachinePosition p = h->GetMachinePosition();
    EXPECT_EQ(p.z, 3);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(p.x, 1);
}

// ---- the close

struct CloseCase {
    const char* name;
    bool force;      // the close cannot be vetoed
    int answer;      // to "message.confirm_close_app"
    bool connected;  // the session runs against the simulator
    bool running;    // a job streams segments
    bool imported;   // a configuration file was imported during the run
    bool closes;     // the window goes
    bool asks;       // the question is shown
    bool saves;      // "settings.ini" is written
};

class MyFrameClose : public testing::TestWithParam<CloseCase> {};

// Segments laid end to end along X, each starting where the last one stopped: number 2 runs from
// 20 to 30. Start and end speeds equal the feed, so there is no ramp at the joints. The 400 used
// below make 4000 units of travel, 200 time units at speed 20, which keeps the job busy while the
// window closes.
std::vector<MotionSegment> LongCut(int count) {
    std::vector<MotionSegment> program;
    for (int i = 0; i < count; ++i) {
        MotionSegment s;
        s.kind = 1;
        s.x0 = i * 10.0;
        s.x1 = (i + 1) * 10.0;
        s.length = 10;
        s.feed = 20;
        s.vStart = s.vEnd = 20;
        s.sourceIndex = i;
        program.push_back(s);
    }
    return program;
}

// Brings the session into the state of the case, closes the frame, then checks the question, the
// settings file and the commands sent. Once the window is gone only the harness's own members may
// be used, since h-> reaches into the frame; the one later use of it is in the branch where the
// window stayed.
TEST_P(MyFrameClose, AsksSavesStopsTheMachineAndEndsEveryThread) {
    const CloseCase& c = GetParam();
    FrameHarness h;
    const std::string before = testsupport::ReadFile(h.Dir() / "settings.ini");
    if (c.connected) {
        ASSERT_TRUE(h.ConnectSession());
    }
    if (c.running) {
        h->session.InstallProgram(LongCut(400));
        h->session.isRunning = true;
        h->session.feedEnable = true;
        // Woken last, so the feeder finds the program and both flags already set. The wait that
        // follows makes sure segments have reached the board before the close begins.
        h->session.WakeFeeder();
        ASSERT_TRUE(h.PumpUntil([&] { return h.Sim().Record().CountOf(PacketType::SegmentBatch) > 0; }));
    }
    h->configImported = c.imported;
    h->settings.safeZMm = 33;  // a value the save writes
    // Taken after the connection and the job start, so that their commands are not counted as the
    // close's.
    const std::size_t mark = h.PacketMark();
    // Queued before the close, because the question is answered while CloseFrame runs.
    h.messageAnswers.push_back(c.answer);

    EXPECT_EQ(h.CloseFrame(c.force), c.closes);
    EXPECT_EQ(h.SawMessage(wxT("message.confirm_close_app")), c.asks);
    const std::string after = testsupport::ReadFile(h.Dir() / "settings.ini");
    // A save shows only as changed text. The 33 set above makes sure that a save cannot write back
    // the same content and pass for none.
    EXPECT_EQ(after != before, c.saves);
    if (c.saves) {
        EXPECT_NE(after.find("SafeZMm=33"), std::string::npos);
    }

    const std::vector<std::string> commands = h.CommandsSince(mark);
    if (!c.closes) {
        EXPECT_TRUE(commands.empty());
        if (c.connected) {
            // The threads go on: statuses keep coming.
            const std::uint64_t statuses = h->session.StatusesAccepted();
            EXPECT_TRUE(h.PumpUntil([&] { return h->session.StatusesAccepted() > statuses; }));
        }
        return;
    }
    if (!c.connected) {
        EXPECT_TRUE(commands.empty());
        return;
    }
    // The machine stops and every output goes off before anything else is sent; the board stores
    // the configuration only when the settings were saved.
    std::vector<std::string> expected = {"StopMotion", "SetOut1 out1=0", "SetOut2 out2=0", "SetOut3 out3=0"};
    // After an import the list stays at the four stop commands; with a save it has six.
    if (c.saves) {
        expected.push_back("SetConfig");
        expected.push_back("SaveConfig");
    }
    // The whole list is compared, so a wrong order or one extra command fails too.
    EXPECT_EQ(commands, expected);
    // Nothing reaches the board once the window is gone: the poll stopped with it.
    const std::size_t end = h.PacketMark();
    // Gives anything still sending time to show itself; without the pause the two marks would
    // match even then.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(h.PacketMark(), end);
}

// The forced close queues wxNO and still expects the window to go, which shows that the answer
// plays no part when the close cannot be vetoed. The import case differs from the plain connected
// one only in its flag and in saving nothing.
INSTANTIATE_TEST_SUITE_P(
    Answers, MyFrameClose,
    testing::Values(
        CloseCase{"NoKeepsItOpen", false, wxNO, true, false, false, false, true, false},
        CloseCase{"YesIdleSaves", false, wxYES, false, false, false, true, true, true},
        CloseCase{"YesConnectedStopsAndStores", false, wxYES, true, false, false, true, true, true},
        CloseCase{"YesWhileRunningStopsFirst", false, wxYES, true, true, false, true, true, true},
        CloseCase{"AfterAnImportSavesNothing", false, wxYES, true, false, true, true, true, false},
        CloseCase{"NotVetoableSavesWithoutAsking", true, wxNO, false, false, false, true, false, true}),
    [](const testing::TestParamInfo<CloseCase>& param) { return std::string(param.param.name); });

}  // namespace
