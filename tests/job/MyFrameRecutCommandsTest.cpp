// An operator's commands against a recut that pierces in place, on the board simulator: a manual
// move in the pierce dwell ends the recut with the torch off before anything moves, and the job
// stays paused, also for a jog by real X input (the button under the pointer, its release on it,
// outside the window or lost; a window key); a box opened in the dwell switches the torch off and
// never lets the job resume behind it, and a confirmed run from a line then runs; a pierce that
// falls due while a box is open waits for the box to close; Recut is refused while a jog runs; and
// Run's held first move starts from where the tool stands at its release. Output 1 and the head
// are read on the board, while the handler runs and after it.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/window.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/UiTexts.h"
#include "job/FrameEvents.h"
#include "tests/window_support/FakeInputDevices.h"
#include "tests/window_support/FrameHarness.h"
#include "tests/window_support/XTestInput.h"
#include "ui/FlatButton.h"
#include "ui/RoundedChoice.h"

namespace recut_commands_test {
namespace {

using framehx::FrameHarness;
using framehx::XTestInput;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A rapid to (20, 20, 1), then three cuts: X 20-60, Y 20-60, X 60-20. Paused on the first cut, the
// recut reverses to its start: B stands away from the work zero.
const char* kProgram = "G0 X20 Y20 Z1\nG1 X60 F600\nG1 Y60\nG1 X20\n";
constexpr double kBx = 20;
constexpr double kBy = 20;
constexpr double kBz = 1;
constexpr double kAtB = 0.05;

// A dwell that outlasts each command of a case, yet ends within it: the case can look past it.
constexpr milliseconds kDwell{1500};
// Time for what the end of a dwell would set off (a tick, the deferred resume, its packets).
constexpr milliseconds kPastTheDwell{800};

constexpr int kXPlus = 0;       // jogButtons index (id 116)
constexpr int kVkRight = 0x27;  // the remote's X+ by default
const wxChar* const kKeyboard = wxT("VID_046D&PID_C31C");

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// A packet that moves the head.
bool IsMotion(const std::string& command) {
    return StartsWith(command, "Jog") || StartsWith(command, "LoadSegment") ||
           StartsWith(command, "SegmentBatch") || StartsWith(command, "FlushQueue") ||
           StartsWith(command, "ProbeMove");
}

// A packet that sets a paused job going again.
bool IsResume(const std::string& command) {
    return command == "ResumeMotion" || command == "ArmResumeAccel" || command == "SegmentBatch";
}

std::vector<std::string>::const_iterator Find(const std::vector<std::string>& commands, const char* command) {
    return std::find(commands.begin(), commands.end(), command);
}

double DistanceFromB(const std::array<double, 4>& p) {
    return std::hypot(std::hypot(p[0] - kBx, p[1] - kBy), p[2] - kBz);
}

bool AnyResume(const std::vector<std::string>& commands) {
    return std::any_of(commands.begin(), commands.end(), IsResume);
}

// What output 1 did while the event loop was pumped.
struct TorchWatch {
    bool lit = false;      // on at some sample
    bool litAway = false;  // on while the head moved or stood away from B
};

class MyFrameRecutCommands : public testing::Test {
protected:
    explicit MyFrameRecutCommands(const framehx::HarnessOptions& options = framehx::JobOptions(4))
        : h(options) {}
    void SetUp() override {
        ASSERT_TRUE(h.ConnectSettled());
        h->settings.arcMonitorEnabled = false;  // no arc on the simulator: the monitor stays out
        h->consoleInFront = [] { return true; };
        ASSERT_TRUE(h.LoadProgram(kProgram));
    }
    void TearDown() override {
        h.onMessage = nullptr;
        if (h.FrameAlive() && h->session.connected.load()) h.ClickConnect();
    }
    void Click(void (MyFrame::*handler)(wxCommandEvent&)) { h.CallHandler(handler); }
    // A key of the remote keyboard, as its reader delivers it (not pumped).
    void RemoteKey(wxEventType type, int code) { h.RemoteKey(type, code, kKeyboard); }
    // The jog button's release as the toolkit delivers it (not pumped).
    void ReleaseJogButton() {
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetEventObject(h->jogButtons[kXPlus]);
        h->jogButtons[kXPlus]->HandleWindowEvent(up);
    }

    bool Lit() { return h.BoardOutput(1); }
    bool BoardMoving() { return h.BoardMoving(); }
    std::array<double, 4> BoardPosition() { return h.BoardPosition(); }
    double FromB() { return DistanceFromB(BoardPosition()); }
    void Sample(TorchWatch& watch) {
        h.Sim().WithModel([&](boardsim::BoardModel& m) {
            if (!m.Output(1)) return;
            watch.lit = true;
            if (m.Moving() || DistanceFromB(m.Position()) > kAtB) watch.litAway = true;
        });
    }
    // Pumps until `done` holds or the bound passes, sampling output 1 at every pump.
    bool PumpWatching(const std::function<bool()>& done, TorchWatch& watch,
                      milliseconds bound = milliseconds(5000)) {
        return h.PumpUntil(
            [&] {
                Sample(watch);
                return done();
            },
            bound);
    }
    void PumpUntilTime(Clock::time_point until, TorchWatch& watch) {
        PumpWatching([&] { return Clock::now() >= until; }, watch, framehx::kBound);
    }

    // Paused on the first cut for an arc that did not fire: a recut reverses to B and pierces there
    // for `dwellMs`.
    void ArcPause(double dwellMs) {
        h->settings.torchTimeS = dwellMs;
        Click(&MyFrame::OnBtnRunClicked);
        ASSERT_TRUE(h.PumpUntil([&] {
            const MachinePosition p = h->GetMachinePosition();
            return p.x > kBx + 8 && p.z < kBz + 0.01;
        }));
        Click(&MyFrame::OnBtnPauseClicked);
        ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load(); }));
        ASSERT_TRUE(h.WaitTicks(2));
        h->eventCode = JobEvent::ArcNoFire;
        h->boundaryNotCut = false;
        ASSERT_TRUE(h->CanRecut());
    }
    // Recut, until the torch is lit at B and the dwell runs (`litAt` notes when).
    void RecutToTheDwell() {
        Click(&MyFrame::StartRecut);
        ASSERT_EQ(h->recutPhase, 1) << "the recut does not reverse";
        ASSERT_TRUE(h.PumpUntil([&] { return h->recutPhase == 4 && !h->recutStepPosted; }));
        ASSERT_TRUE(h->torchOn.load());
        ASSERT_TRUE(h.Sim().WaitUntil([](const boardsim::BoardModel& m) { return m.Output(1); }));
        litAt = Clock::now();
        ASSERT_LT(FromB(), kAtB) << "the pierce is not at B";
    }

    // The job stays paused where a manual move left the tool, past the dwell's end too, with
    // nothing sent since `mark` that resumes it.
    void ExpectPausedPastTheDwell(std::size_t mark, const char* name) {
        TorchWatch later;
        PumpUntilTime(std::max(Clock::now(), litAt + kDwell + kPastTheDwell), later);
        const std::vector<std::string> all = h.CommandsSince(mark);
        EXPECT_FALSE(AnyResume(all)) << name
                                     << ": the job resumed by itself: " << testing::PrintToString(all);
        EXPECT_FALSE(later.lit) << name;
        EXPECT_FALSE(Lit()) << name;
        EXPECT_FALSE(h->torchOn.load()) << name;
        EXPECT_TRUE(h->session.isPaused.load()) << name;
        EXPECT_EQ(h->recutPhase, 0) << name;
    }

    FrameHarness h;
    Clock::time_point litAt;
};

// ---- A manual move in the pierce dwell travelled with the torch lit, and the dwell's end then
// resumed lit from where the move had left the tool.

struct ManualMoveCase {
    const char* name;
    enum class How { JogButton, StepJogButton, Mdi, GoToZero, RemoteJogKey } how;
};

void PrintTo(const ManualMoveCase& c, std::ostream* os) {
    *os << c.name;
}

class RecutDwellManualMove : public MyFrameRecutCommands,
                             public testing::WithParamInterface<ManualMoveCase> {};

TEST_P(RecutDwellManualMove, EndsTheRecutWithTheTorchOffBeforeTheHeadMoves) {
    using How = ManualMoveCase::How;
    const ManualMoveCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ArcPause(static_cast<double>(kDwell.count())));
    ASSERT_NO_FATAL_FAILURE(RecutToTheDwell());
    const std::size_t mark = h.PacketMark();
    TorchWatch moving;
    switch (c.how) {
        case How::JogButton:
            h.MouseDown(h->jogButtons[kXPlus]);
            PumpUntilTime(Clock::now() + milliseconds(300), moving);
            h.MouseUp(h->jogButtons[kXPlus]);
            break;
        case How::StepJogButton:
            h->jogStepChoice->SetSelection(3);  // x100
            h.MouseDown(h->jogButtons[kXPlus]);
            h.MouseUp(h->jogButtons[kXPlus]);
            break;
        case How::Mdi:
            h.TypeAndEnter(h->mdiEntry, wxT("G0 X30"));
            break;
        case How::GoToZero:
            h.Click(h->btnGoToZero);
            break;
        case How::RemoteJogKey:
            RemoteKey(EVT_MANDO_KEY_DOWN, kVkRight);
            PumpUntilTime(Clock::now() + milliseconds(300), moving);
            RemoteKey(EVT_MANDO_KEY_UP, kVkRight);
            break;
    }
    // What a pause allows still happens: the head moves away from B, to the move's end.
    ASSERT_TRUE(PumpWatching([&] { return !BoardMoving() && FromB() > 1; }, moving)) << c.name << ": no move";
    ASSERT_TRUE(h.WaitTicks(2));
    const std::array<double, 4> at = BoardPosition();
    if (c.how == How::Mdi) {
        EXPECT_NEAR(at[0], 30, 0.05) << c.name;
    }
    if (c.how == How::GoToZero) {
        EXPECT_NEAR(at[0], 0, 0.05);
        EXPECT_NEAR(at[1], 0, 0.05);
        EXPECT_NEAR(at[2], 0, 0.05);
    }

    const std::vector<std::string> commands = h.CommandsSince(mark);
    const auto motion = std::find_if(commands.begin(), commands.end(), IsMotion);
    ASSERT_NE(motion, commands.end()) << c.name;
    EXPECT_LT(Find(commands, "SetOut1 out1=0") - commands.begin(), motion - commands.begin())
        << c.name << ": the torch was not switched off before the move: " << testing::PrintToString(commands);
    EXPECT_FALSE(moving.litAway) << c.name << ": output 1 on while the head left B";
    EXPECT_EQ(h->recutPhase, 0) << c.name;

    ExpectPausedPastTheDwell(mark, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, RecutDwellManualMove,
    testing::Values(ManualMoveCase{"JogButtonHeld", ManualMoveCase::How::JogButton},
                    ManualMoveCase{"StepJogButton", ManualMoveCase::How::StepJogButton},
                    ManualMoveCase{"MdiLine", ManualMoveCase::How::Mdi},
                    ManualMoveCase{"GoToZero", ManualMoveCase::How::GoToZero},
                    ManualMoveCase{"RemoteJogKeyHeld", ManualMoveCase::How::RemoteJogKey}),
    [](const testing::TestParamInfo<ManualMoveCase>& param) { return std::string(param.param.name); });

// ---- The same jog by the operator's own pointer and keyboard: real press and release events from
// the X server (XTEST) on the frame shown without a window manager. The jog ends the recut with the
// torch off before it moves, the head travels unlit, and the jog stops at its release wherever the
// pointer is by then or, when the release never reaches the console, at the status tick's dead-man
// check.

struct RealInputCase {
    const char* name;
    enum class Input { Pointer, WindowKey } input;
    enum class Release { InPlace, OutsideTheWindow, NeverArrives } release = Release::InPlace;
};

void PrintTo(const RealInputCase& c, std::ostream* os) {
    *os << c.name;
}

framehx::HarnessOptions Shown(RealInputCase::Input input) {
    framehx::HarnessOptions options = framehx::JobOptions(4);
    options.show = true;
    // No keyboard the remote reader can read: the window's own keys act.
    if (input == RealInputCase::Input::WindowKey)
        options.inputDevices = std::make_shared<fakeinput::FakeInputWorld>();
    return options;
}

class RecutDwellRealInput : public MyFrameRecutCommands, public testing::WithParamInterface<RealInputCase> {
protected:
    RecutDwellRealInput() : MyFrameRecutCommands(Shown(GetParam().input)) {}
    void SetUp() override {
        if (!input.Ok()) GTEST_SKIP() << input.Why();
        wxBitmapButton* neutral = h->jogButtons[kXPlus];
        ASSERT_TRUE(h.PumpUntil([&] { return neutral->IsShownOnScreen(); }));
        // The frame keeps the focus while the pointer leaves it, as under a click-to-focus window
        // manager; the keys go to a jog button, which claims none of them.
        input.MoveTo(&h.Frame());
        input.FocusWindowUnderPointer();
        ASSERT_TRUE(h.PumpUntil([&] { return h->IsActive(); }));
        neutral->SetFocus();
        ASSERT_TRUE(h.PumpUntil([&] { return wxWindow::FindFocus() == neutral; }));
        MyFrameRecutCommands::SetUp();
    }
    void TearDown() override {
        // A case that failed while it held the button or the key lets it go for the next one.
        if (pressed) input.Release();
        if (keyDown) input.KeyUp("Right");
        MyFrameRecutCommands::TearDown();
    }

    XTestInput input;
    bool pressed = false;
    bool keyDown = false;
};

TEST_P(RecutDwellRealInput, EndsTheRecutWithTheTorchOffAndTheJogStopsAtItsRelease) {
    using Release = RealInputCase::Release;
    const RealInputCase& c = GetParam();
    const bool byKey = c.input == RealInputCase::Input::WindowKey;
    // Only the release can stop the jog, unless it never arrives: then only the dead-man check.
    if (c.release != Release::NeverArrives) h->leftButtonDown = nullptr;
    if (!byKey) input.MoveTo(h->jogButtons[kXPlus]);
    ASSERT_NO_FATAL_FAILURE(ArcPause(static_cast<double>(kDwell.count())));
    ASSERT_NO_FATAL_FAILURE(RecutToTheDwell());

    const std::size_t mark = h.PacketMark();
    TorchWatch moving;
    if (byKey) {
        input.KeyDown("Right");  // X+
        keyDown = true;
    } else {
        input.Press();
        pressed = true;
    }
    ASSERT_TRUE(PumpWatching([&] { return BoardMoving() && FromB() > 2; }, moving))
        << c.name << ": no jog: " << testing::PrintToString(h.CommandsSince(mark));
    PumpUntilTime(Clock::now() + milliseconds(300), moving);
    EXPECT_TRUE(BoardMoving()) << c.name << ": the jog stopped while held";
    {
        std::unique_ptr<framehx::ReleaseSwallower> swallow;
        if (c.release == Release::NeverArrives) swallow = std::make_unique<framehx::ReleaseSwallower>();
        if (c.release == Release::OutsideTheWindow) {
            input.MoveTo(h->GetScreenRect().GetBottomRight() + wxPoint(200, 150));
            ASSERT_FALSE(h->GetScreenRect().Contains(wxGetMousePosition()))
                << "the screen ends inside the window";
        }
        if (byKey) {
            input.KeyUp("Right");
            keyDown = false;
        } else {
            input.Release();
            pressed = false;
        }
        EXPECT_TRUE(PumpWatching([&] { return !BoardMoving(); }, moving)) << c.name << ": the jog runs on";
        ASSERT_TRUE(h.WaitTicks(2));
    }

    const std::vector<std::string> commands = h.CommandsSince(mark);
    const auto jog = std::find_if(commands.begin(), commands.end(), IsMotion);
    ASSERT_NE(jog, commands.end()) << c.name;
    EXPECT_TRUE(StartsWith(*jog, "Jog axis=1 dir=1 steps=0")) << c.name << ": " << *jog;
    EXPECT_LT(Find(commands, "SetOut1 out1=0") - commands.begin(), jog - commands.begin())
        << c.name << ": the torch was not switched off before the jog: " << testing::PrintToString(commands);
    EXPECT_EQ(std::count(jog, commands.end(), "StopJog"), 1)
        << c.name << ": " << testing::PrintToString(commands);
    EXPECT_FALSE(moving.litAway) << c.name << ": output 1 on while the head left B";
    EXPECT_EQ(h->heldJogButton, 0) << c.name;
    EXPECT_FALSE(h->remoteJogActive) << c.name;
    EXPECT_EQ(wxWindow::GetCapture(), nullptr) << c.name;
    EXPECT_GT(FromB(), 2) << c.name;
    ExpectPausedPastTheDwell(mark, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RecutDwellRealInput,
    testing::Values(RealInputCase{"JogButtonReleasedOnIt", RealInputCase::Input::Pointer},
                    RealInputCase{"JogButtonReleasedOutsideTheWindow", RealInputCase::Input::Pointer,
                                  RealInputCase::Release::OutsideTheWindow},
                    RealInputCase{"JogButtonWhoseReleaseNeverArrives", RealInputCase::Input::Pointer,
                                  RealInputCase::Release::NeverArrives},
                    RealInputCase{"WindowJogKey", RealInputCase::Input::WindowKey}),
    [](const testing::TestParamInfo<RealInputCase>& param) { return std::string(param.param.name); });

// ---- A box opened in the dwell: the torch stood lit at B behind it, the dwell then ended inside
// the box's own event loop and the job resumed lit behind it; Yes to run from a line then did
// nothing and said nothing.

struct BoxInDwellCase {
    const char* name;
    void (MyFrame::*handler)(wxCommandEvent&);
    const wxChar* line;        // in the line entry
    const wxChar* captionKey;  // of the box the handler opens
    bool confirmed;            // answered Yes: a run from the line follows
};

void PrintTo(const BoxInDwellCase& c, std::ostream* os) {
    *os << c.name;
}

class RecutDwellBox : public MyFrameRecutCommands, public testing::WithParamInterface<BoxInDwellCase> {};

TEST_P(RecutDwellBox, TheTorchGoesOffAndTheJobNeverResumesBehindTheBox) {
    const BoxInDwellCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ArcPause(static_cast<double>(kDwell.count())));
    ASSERT_NO_FATAL_FAILURE(RecutToTheDwell());
    const std::uint64_t generation = h->session.JobGeneration();
    h->lineEntry->ChangeValue(c.line);
    if (c.confirmed) h.messageAnswers = {wxYES};
    const std::size_t mark = h.PacketMark();
    int boxes = 0;
    bool litAtOpen = false;
    bool torchFlagAtOpen = false;
    int phaseAtOpen = -1;
    bool litAfterTicks = false;
    int phaseAfterTicks = -1;
    TorchWatch inBox;
    std::vector<std::string> inBoxCommands;
    h.onMessage = [&](const framehx::MessageBox& box) {
        if (box.caption != Tr(c.captionKey)) return;
        ++boxes;
        // Not pumped: a torch-off sent before the box only has to reach the board.
        litAtOpen =
            !h.Sim().WaitUntil([](const boardsim::BoardModel& m) { return !m.Output(1); }, milliseconds(500));
        torchFlagAtOpen = h->torchOn.load();
        phaseAtOpen = h->recutPhase;
        // The box's event loop runs the status ticks.
        EXPECT_TRUE(h.WaitTicks(3));
        litAfterTicks = Lit();
        phaseAfterTicks = h->recutPhase;
        // Held open past the dwell's end.
        PumpUntilTime(std::max(Clock::now(), litAt + kDwell + kPastTheDwell), inBox);
        inBoxCommands = h.CommandsSince(mark);
    };
    Click(c.handler);
    h.onMessage = nullptr;
    ASSERT_EQ(boxes, 1) << c.name << ": "
                        << (h.messages.empty() ? std::string("no box")
                                               : h.messages.back().message.utf8_string());
    if (c.confirmed) {
        // A question is never asked over a lit torch.
        EXPECT_FALSE(litAtOpen) << c.name << ": the question opened with the torch lit";
        EXPECT_FALSE(torchFlagAtOpen) << c.name;
        EXPECT_EQ(phaseAtOpen, 0) << c.name;
    }
    EXPECT_FALSE(litAfterTicks) << c.name << ": the torch stood lit inside the box";
    EXPECT_EQ(phaseAfterTicks, 0) << c.name;
    EXPECT_FALSE(inBox.lit) << c.name << ": output 1 on inside the box after its first ticks";
    EXPECT_FALSE(AnyResume(inBoxCommands))
        << c.name << ": the job resumed behind the box: " << testing::PrintToString(inBoxCommands);

    if (c.confirmed) {
        // The run from the line runs: a new job, at the line's start (60, 20) and along it.
        EXPECT_NE(h->session.JobGeneration(), generation) << c.name << ": Yes to run from a line did nothing";
        EXPECT_TRUE(h.PumpUntil(
            [&] {
                const std::array<double, 4> p = BoardPosition();
                return std::fabs(p[0] - 60) < 0.05 && p[1] > kBy + 2;
            },
            milliseconds(8000)))
            << c.name << ": the job is not cutting line 2";
        EXPECT_FALSE(Lit()) << c.name;
        return;
    }
    // Paused at B with the torch off, and it stays so.
    TorchWatch after;
    PumpUntilTime(Clock::now() + milliseconds(500), after);
    const std::vector<std::string> commands = h.CommandsSince(mark);
    EXPECT_FALSE(AnyResume(commands)) << c.name << ": " << testing::PrintToString(commands);
    EXPECT_FALSE(after.lit) << c.name;
    EXPECT_FALSE(h->torchOn.load()) << c.name;
    EXPECT_EQ(h->recutPhase, 0) << c.name;
    EXPECT_TRUE(h->session.isPaused.load()) << c.name;
    EXPECT_LT(FromB(), kAtB) << c.name;
}

// Close refuses while a paused job stands ("message.file_close_running"), so its box is the one that
// opens there; the invalid line's box is another plain box of the run panel.
INSTANTIATE_TEST_SUITE_P(
    Boxes, RecutDwellBox,
    testing::Values(BoxInDwellCase{"RunFromLineConfirmed", &MyFrame::ProcessGcodeFromLine, wxT("2"),
                                   wxT("caption.confirm_run_from_line"), true},
                    BoxInDwellCase{"CloseFileRefused", &MyFrame::OnBtnCloseFile, wxT(""),
                                   wxT("caption.file_in_use"), false},
                    BoxInDwellCase{"RunFromAnInvalidLine", &MyFrame::ProcessGcodeFromLine, wxT("abc"),
                                   wxT("caption.error"), false}),
    [](const testing::TestParamInfo<BoxInDwellCase>& param) { return std::string(param.param.name); });

// ---- A box opened before the dwell: the pierce lit inside the box when B was reached, the dwell
// ended there and the job resumed lit behind it. The pierce waits for the box to close instead.

TEST_F(MyFrameRecutCommands, APierceDueWhileABoxIsOpenWaitsForTheBoxToClose) {
    constexpr milliseconds kShortDwell{300};
    ASSERT_NO_FATAL_FAILURE(ArcPause(static_cast<double>(kShortDwell.count())));
    h->lineEntry->ChangeValue(wxT("2"));
    int boxes = 0;
    int phaseAtOpen = -1;
    bool reachedB = false;
    TorchWatch inBox;
    std::vector<std::string> afterB;
    h.onMessage = [&](const framehx::MessageBox& box) {
        if (box.message != Tr(wxT("message.run_from_line_stop_first"))) return;
        ++boxes;
        phaseAtOpen = h->recutPhase;
        reachedB = PumpWatching(
            [&] { return h->session.isPaused.load() && !h->session.reverseRunning.load() && !BoardMoving(); },
            inBox);
        const std::size_t atB = h.PacketMark();
        // Past the dwell the pierce would have had.
        PumpUntilTime(Clock::now() + kShortDwell + milliseconds(1000), inBox);
        afterB = h.CommandsSince(atB);
    };
    Click(&MyFrame::StartRecut);
    ASSERT_EQ(h->recutPhase, 1) << "the recut does not reverse";
    Click(&MyFrame::ProcessGcodeFromLine);
    h.onMessage = nullptr;
    ASSERT_EQ(boxes, 1);
    ASSERT_EQ(phaseAtOpen, 1) << "the box opened after the reverse";
    ASSERT_TRUE(reachedB) << "the reverse did not reach B inside the box";
    EXPECT_FALSE(inBox.lit) << "the pierce lit inside the box";
    EXPECT_TRUE(Find(afterB, "SetOut1 out1=1") == afterB.end()) << testing::PrintToString(afterB);
    EXPECT_FALSE(AnyResume(afterB)) << "the job resumed behind the box: " << testing::PrintToString(afterB);

    // Closed: the pierce at B, then the job goes on.
    const std::size_t closed = h.PacketMark();
    bool litAtB = false;
    EXPECT_TRUE(h.PumpUntil(
        [&] {
            const std::vector<std::string> commands = h.CommandsSince(closed);
            const auto lit = Find(commands, "SetOut1 out1=1");
            if (lit != commands.end() && !litAtB) litAtB = FromB() < kAtB;
            return std::any_of(lit, commands.end(), IsResume);
        },
        milliseconds(5000)))
        << "no pierce and resume after the box: " << testing::PrintToString(h.CommandsSince(closed));
    EXPECT_TRUE(litAtB) << "the pierce is not at B";
    EXPECT_TRUE(h.PumpUntil([&] { return !h->session.isPaused.load() && h->session.isRunning.load(); },
                            milliseconds(2000)));
}

// ---- Recut pressed while a jog runs took P from the moving head, counted the jog as its reverse
// and lit the torch while the jog went on. Refused, it leaves the jog alone until its release.

struct JogRecutCase {
    const char* name;
    enum class Jog { ButtonHeld, RemoteKeyHeld, ButtonJustReleased } jog;
};

void PrintTo(const JogRecutCase& c, std::ostream* os) {
    *os << c.name;
}

class RecutDuringAJog : public MyFrameRecutCommands, public testing::WithParamInterface<JogRecutCase> {};

TEST_P(RecutDuringAJog, IsRefusedAndTheJogRunsOnUntilItsRelease) {
    using Jog = JogRecutCase::Jog;
    const JogRecutCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ArcPause(60000));
    const std::array<double, 4> pausedAt = BoardPosition();
    const std::size_t mark = h.PacketMark();
    if (c.jog == Jog::RemoteKeyHeld)
        RemoteKey(EVT_MANDO_KEY_DOWN, kVkRight);
    else
        h.MouseDown(h->jogButtons[kXPlus]);
    ASSERT_TRUE(h.PumpUntil([&] { return BoardMoving() && BoardPosition()[0] > pausedAt[0] + 2; },
                            milliseconds(5000)));
    ASSERT_TRUE(h.WaitTicks(2));  // the last status shows the jog's motion
    if (c.jog == Jog::ButtonJustReleased) {
        // Statuses asked from here on come late: none asked after the release can show the stop
        // before Recut is clicked.
        h.Sim().AddFault(PacketType::RequestStatus, boardsim::Fault{boardsim::FaultKind::Delay, 200});
        ReleaseJogButton();
    }
    Click(&MyFrame::StartRecut);
    EXPECT_EQ(h->recutPhase, 0) << c.name << ": Recut taken during a jog";
    EXPECT_FALSE(h->session.reverseRunning.load()) << c.name;
    TorchWatch watch;
    if (c.jog != Jog::ButtonJustReleased) {
        PumpUntilTime(Clock::now() + milliseconds(300), watch);
        EXPECT_TRUE(BoardMoving()) << c.name << ": the jog stopped before its release";
        if (c.jog == Jog::RemoteKeyHeld)
            RemoteKey(EVT_MANDO_KEY_UP, kVkRight);
        else
            ReleaseJogButton();
    }
    EXPECT_TRUE(PumpWatching([&] { return !BoardMoving(); }, watch)) << c.name;
    h.Sim().ClearFaults();
    ASSERT_TRUE(h.WaitTicks(3));
    const std::vector<std::string> commands = h.CommandsSince(mark);
    ASSERT_FALSE(commands.empty()) << c.name;
    EXPECT_TRUE(StartsWith(commands.front(), "Jog axis=1 dir=1 steps=0")) << commands.front();
    // The jog and its release, nothing of a recut.
    EXPECT_EQ(commands.size(), 2u) << c.name << ": " << testing::PrintToString(commands);
    EXPECT_EQ(commands.back(), "StopJog") << c.name;
    EXPECT_FALSE(watch.lit) << c.name;
    EXPECT_FALSE(Lit()) << c.name;
    EXPECT_EQ(h->recutPhase, 0) << c.name;
    EXPECT_TRUE(h->session.isPaused.load()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Jogs, RecutDuringAJog,
    testing::Values(JogRecutCase{"JogButtonHeld", JogRecutCase::Jog::ButtonHeld},
                    JogRecutCase{"RemoteJogKeyHeld", JogRecutCase::Jog::RemoteKeyHeld},
                    // Released, with the last status still showing the motion.
                    JogRecutCase{"JogButtonJustReleased", JogRecutCase::Jog::ButtonJustReleased}),
    [](const testing::TestParamInfo<JogRecutCase>& param) { return std::string(param.param.name); });

// ---- Run's held first move planned from the click's position: torch on by hand at Z 5, Run (the
// first move held until the torch is seen off), Pause at once, a paused G0 Z0.5, Resume. No rise
// went out, and the first rapid left at Z 0.5.

TEST_F(MyFrameRecutCommands, RunsHeldFirstMoveRisesFromWhereAPausedMoveLeftTheTool) {
    h.TypeAndEnter(h->mdiEntry, wxT("G0 Z5"));
    ASSERT_TRUE(h.PumpUntil(
        [&] { return !h->session.isRunning.load() && std::fabs(BoardPosition()[2] - 5) < 1e-3; }));
    ASSERT_TRUE(h.WaitTicks(2));
    h.Click(h->btnTorch);
    ASSERT_TRUE(h.Sim().WaitUntil([](const boardsim::BoardModel& m) { return m.Output(1); }));
    ASSERT_TRUE(h.WaitTicks(3));

    const std::size_t mark = h.PacketMark();
    Click(&MyFrame::OnBtnRunClicked);
    ASSERT_TRUE(h->session.isRunning.load());
    Click(&MyFrame::OnBtnPauseClicked);  // before a status shows the torch off
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load(); }));
    ASSERT_TRUE(h.WaitTicks(2));
    ASSERT_TRUE(h.SegmentRecordsSince(mark).empty()) << "the first move was not held";
    ASSERT_FALSE(Lit());

    h.TypeAndEnter(h->mdiEntry, wxT("G0 Z0.5"));
    ASSERT_TRUE(h.PumpUntil([&] { return !BoardMoving() && std::fabs(BoardPosition()[2] - 0.5) < 1e-3; }));
    ASSERT_TRUE(h.WaitTicks(3));
    ASSERT_TRUE(h->session.isPaused.load());

    const std::size_t resumed = h.PacketMark();
    Click(&MyFrame::OnBtnPauseClicked);
    const auto travels = [](const SegmentRecord& r) { return std::hypot(r.x1 - r.x0, r.y1 - r.y0) > 1e-3; };
    TorchWatch watch;
    ASSERT_TRUE(PumpWatching(
        [&] {
            const std::vector<SegmentRecord> records = h.SegmentRecordsSince(resumed);
            return std::any_of(records.begin(), records.end(), travels);
        },
        watch))
        << "the program never moved: " << testing::PrintToString(h.CommandsSince(resumed));
    const std::vector<SegmentRecord> records = h.SegmentRecordsSince(resumed);
    const auto firstTravel = std::find_if(records.begin(), records.end(), travels);
    const auto rise = std::find_if(records.begin(), firstTravel, [](const SegmentRecord& r) {
        return std::fabs(r.z0 - 0.5) < 1e-3 && std::fabs(r.z1 - 5) < 1e-3;
    });
    EXPECT_TRUE(rise != firstTravel) << "no rise from Z 0.5 to the safe height before the first travel";
    EXPECT_NEAR(firstTravel->z0, 5, 1e-3);
    EXPECT_TRUE(h.Sim().Record().NoStartPointMismatch()) << "a move started where the tool was not";
    EXPECT_FALSE(watch.lit);
}

}  // namespace
}  // namespace recut_commands_test
