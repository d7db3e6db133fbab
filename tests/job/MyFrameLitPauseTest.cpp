// A cut paused with its torch lit, on the board simulator, output 1 read on the board at every pump
// while the head moves: every move in the pause (a jog button held, a remote jog key, a step, go
// to zero, an MDI line in XY or in Z alone, and a jog by real X input) switches the torch off
// before its first motion packet and travels unlit; the resume after it returns unlit, lights the
// torch only standing at the pause point, dwells the pierce time there and cuts on lit; so does a
// resume after the torch was switched off by hand there, one after it was lit again by hand away
// from the pause point, and one after a jog and a reverse (lit where the feed starts again). A box, Cancel's
// question or a jog in that dwell put the torch out and leave the job paused at the pause point, and the next
// resume pierces again; Escape, a cancel, an alarm or a lost link put it out for good. Paused on the cut
// right after the M3, the M3 fed again lights it there instead. A run from a line paused before its start
// move, the torch lit by hand, makes that move unlit. A lit pause resumed where it stands, and a
// pause that began with the torch off, resume as before.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "core/UiTexts.h"
#include "job/FrameEvents.h"
#include "tests/window_support/FrameHarness.h"
#include "tests/window_support/XTestInput.h"
#include "ui/RoundedChoice.h"

namespace lit_pause_test {
namespace {

using framehx::FrameHarness;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A rapid to (0, 10, 1), the torch on, a short cut and a long one along Y 10, the torch off, a
// rapid home. The short cut keeps the M3 behind the pause's boundary: a resume that feeds again
// from there does not replay it.
const char* kProgram = "G0 X0 Y10 Z1\nM3\nG1 X5 F600\nG1 X100\nM5\nG0 X0 Y0\n";
constexpr double kCutY = 10;
constexpr double kPausedPastX = 40;
constexpr double kAtPoint = 0.05;
constexpr int kPierceMs = 300;

constexpr int kYPlus = 2;    // jogButtons index (id 118)
constexpr int kVkUp = 0x26;  // the remote's Y+ by default
const wxChar* const kKeyboard = wxT("VID_046D&PID_C31C");

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// A packet that moves the head (or drops what the board holds).
bool IsMotion(const std::string& command) {
    return StartsWith(command, "Jog") || StartsWith(command, "LoadSegment") ||
           StartsWith(command, "SegmentBatch") || StartsWith(command, "FlushQueue");
}

bool IsFeed(const boardsim::PacketRecord& p) {
    return p.Is(PacketType::ResumeMotion) || p.Is(PacketType::ArmResumeAccel) ||
           p.Is(PacketType::SegmentBatch);
}

bool IsTorchOn(const boardsim::PacketRecord& p) {
    return p.Is(PacketType::SetOut1) && p.fields == "out1=1";
}

// The torch's OFF went out before the first packet that moved the head.
void ExpectOffBeforeMotion(const std::vector<std::string>& commands, const char* name) {
    const auto motion = std::find_if(commands.begin(), commands.end(), IsMotion);
    ASSERT_NE(motion, commands.end()) << name << ": no move";
    const auto off = std::find(commands.begin(), commands.end(), "SetOut1 out1=0");
    EXPECT_LT(off - commands.begin(), motion - commands.begin())
        << name << ": the torch was not switched off before the move: " << testing::PrintToString(commands);
}

// What output 1 did while the event loop was pumped.
struct TorchWatch {
    bool lit = false;            // on at some sample
    bool litAway = false;        // on while the head moved or stood away from the point
    bool sawLit = false;         // the first lit sample is taken
    bool firstLitStood = false;  // ... and the head stood at the point then
};

class MyFrameLitPause : public testing::Test {
protected:
    explicit MyFrameLitPause(const framehx::HarnessOptions& options = framehx::JobOptions(4)) : h(options) {}
    void SetUp() override {
        ASSERT_TRUE(h.ConnectSettled());
        h->settings.arcMonitorEnabled = false;  // no arc on the simulator: the monitor stays out
        h->settings.torchTimeS = kPierceMs;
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

    bool Lit() { return h.BoardOutput(1); }
    bool BoardMoving() { return h.BoardMoving(); }
    std::array<double, 4> BoardPosition() { return h.BoardPosition(); }
    static double FromPoint(const std::array<double, 4>& p, const std::array<double, 2>& point) {
        return std::hypot(p[0] - point[0], p[1] - point[1]);
    }
    // The job's feed is open again (a flush resume feeds, a plain one waits for its confirmation).
    bool FeedOpen() { return !h->session.isPaused.load() || h->session.resumePend.load(); }

    // Samples output 1 at every pump until `done` holds: lit away from `point` counts only while
    // the job is still held (`untilFeed`), or at any time.
    bool PumpWatching(const std::function<bool()>& done, TorchWatch& watch,
                      const std::array<double, 2>& point, bool untilFeed,
                      milliseconds bound = milliseconds(8000)) {
        return h.PumpUntil(
            [&] {
                const bool held = !untilFeed || !FeedOpen();
                h.Sim().WithModel([&](boardsim::BoardModel& m) {
                    if (!m.Output(1)) return;
                    const bool stood = !m.Moving() && FromPoint(m.Position(), point) <= kAtPoint;
                    if (!watch.sawLit) {
                        watch.sawLit = true;
                        watch.firstLitStood = stood;
                    }
                    watch.lit = true;
                    if (held && !stood) watch.litAway = true;
                });
                return done();
            },
            bound);
    }

    // Run, and pause the cut past X 40 with its torch lit.
    void LitPause() {
        Click(&MyFrame::OnBtnRunClicked);
        ASSERT_TRUE(h.PumpUntil([&] { return BoardPosition()[0] > kPausedPastX && Lit(); }));
        Click(&MyFrame::OnBtnPauseClicked);
        ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load(); }));
        ASSERT_TRUE(h.WaitTicks(2));
        const std::array<double, 4> p = BoardPosition();
        pausePoint = {p[0], p[1]};
        ASSERT_NEAR(p[1], kCutY, 1e-3);
        ASSERT_TRUE(Lit()) << "the pause holds the torch lit";
        ASSERT_TRUE(h->cutLitAtPause);
    }

    // A move of the head in the pause: SetOut1 off before its first motion packet, nothing lit
    // while it travels, and the head away from the pause point (or, for Z alone, off its height).
    void ExpectMoveUnlit(std::size_t mark, TorchWatch& moving, const char* name) {
        ASSERT_TRUE(PumpWatching(
            [&] {
                const std::array<double, 4> p = BoardPosition();
                return !BoardMoving() && (FromPoint(p, pausePoint) > 1 || std::fabs(p[2] - 1) > 1);
            },
            moving, pausePoint, false))
            << name << ": no move: " << testing::PrintToString(h.CommandsSince(mark));
        ASSERT_TRUE(h.WaitTicks(2));
        ASSERT_NO_FATAL_FAILURE(ExpectOffBeforeMotion(h.CommandsSince(mark), name));
        EXPECT_FALSE(moving.litAway) << name << ": output 1 on while the head moved";
        EXPECT_FALSE(Lit()) << name;
        EXPECT_TRUE(h->session.isPaused.load()) << name;
    }
    // A lit pause, an MDI move away, and the resume's pierce lit at the pause point with a dwell
    // that outlasts the case.
    void ResumeIntoALongDwell() {
        h->settings.torchTimeS = 60000;
        ASSERT_NO_FATAL_FAILURE(LitPause());
        h.TypeAndEnter(h->mdiEntry, wxT("G0 X20 Y40"));
        ASSERT_TRUE(
            h.PumpUntil([&] { return !BoardMoving() && FromPoint(BoardPosition(), pausePoint) > 1; }));
        ASSERT_TRUE(h.WaitTicks(2));
        Click(&MyFrame::OnBtnPauseClicked);
        ASSERT_TRUE(
            h.PumpUntil([&] { return h->recutPhase == 4 && !h->recutStepPosted && h->pierceForResume; }));
        ASSERT_TRUE(h.Sim().WaitUntil([](const boardsim::BoardModel& m) { return m.Output(1); }));
        ASSERT_LT(FromPoint(BoardPosition(), pausePoint), kAtPoint);
    }
    // The Y+ button held a moment in the pause: the head travels unlit away from the pause point.
    void JogAwayUnlit() {
        const std::size_t mark = h.PacketMark();
        TorchWatch moving;
        h.MouseDown(h->jogButtons[kYPlus]);
        PumpWatching([] { return false; }, moving, pausePoint, false, milliseconds(200));
        h.MouseUp(h->jogButtons[kYPlus]);
        ExpectMoveUnlit(mark, moving, "jog");
    }

    // The resume: the return unlit, the torch lit first with the head standing at `point`, the
    // pierce time dwelt there before the feed's first packet, then the cut goes on lit along Y 10.
    void ExpectResumeRelights(const std::array<double, 2>& point, const char* name) {
        const std::size_t mark = h.PacketMark();
        Click(&MyFrame::OnBtnPauseClicked);
        TorchWatch resumed;
        ASSERT_TRUE(
            PumpWatching([&] { return FeedOpen() && BoardPosition()[0] > point[0] + 5 && BoardMoving(); },
                         resumed, point, true))
            << name << ": the cut does not go on: " << testing::PrintToString(h.CommandsSince(mark));
        EXPECT_TRUE(resumed.firstLitStood) << name << ": lit first away from the pause point, or moving";
        EXPECT_FALSE(resumed.litAway) << name << ": lit while the head moved before the feed went on";
        const std::vector<boardsim::PacketRecord> packets = h.PacketsSince(mark);
        const auto on = std::find_if(packets.begin(), packets.end(), IsTorchOn);
        ASSERT_NE(on, packets.end()) << name << ": the torch was not lit again";
        EXPECT_TRUE(std::none_of(packets.begin(), on, IsFeed))
            << name << ": the feed went on before the torch";
        const auto feed = std::find_if(on, packets.end(), IsFeed);
        ASSERT_NE(feed, packets.end()) << name;
        EXPECT_TRUE(std::none_of(on, feed,
                                 [](const boardsim::PacketRecord& p) {
                                     return p.Is(PacketType::LoadSegment) || p.Is(PacketType::Jog);
                                 }))
            << name << ": a move during the pierce";
        EXPECT_GE(feed->arrival - on->arrival, milliseconds(kPierceMs - 5))
            << name << ": the pierce was cut short";
        EXPECT_TRUE(Lit()) << name << ": the cut goes on unlit";
        EXPECT_NEAR(BoardPosition()[1], kCutY, 0.05) << name;
        EXPECT_EQ(h->recutPhase, 0) << name;
    }

    FrameHarness h;
    std::array<double, 2> pausePoint{};
};

// ---- A move in the pause travelled with the torch lit, and the resume brought the head back lit.

struct MoveCase {
    const char* name;
    enum class How { JogButtonHeld, RemoteJogKeyHeld, StepJog, GoToZero, MdiXY, MdiZ } how;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class LitPauseMove : public MyFrameLitPause, public testing::WithParamInterface<MoveCase> {};

TEST_P(LitPauseMove, TravelsUnlitAndTheResumeLightsTheTorchAgainAtThePausePoint) {
    using How = MoveCase::How;
    const MoveCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(LitPause());
    const std::size_t mark = h.PacketMark();
    TorchWatch moving;
    const auto hold = [&] {
        PumpWatching([] { return false; }, moving, pausePoint, false, milliseconds(200));
    };
    switch (c.how) {
        case How::JogButtonHeld:
            h.MouseDown(h->jogButtons[kYPlus]);
            hold();
            h.MouseUp(h->jogButtons[kYPlus]);
            break;
        case How::RemoteJogKeyHeld:
            RemoteKey(EVT_MANDO_KEY_DOWN, kVkUp);
            hold();
            RemoteKey(EVT_MANDO_KEY_UP, kVkUp);
            break;
        case How::StepJog:
            h->jogStepChoice->SetSelection(3);  // x100
            h.MouseDown(h->jogButtons[kYPlus]);
            h.MouseUp(h->jogButtons[kYPlus]);
            break;
        case How::GoToZero:
            h.Click(h->btnGoToZero);
            break;
        case How::MdiXY:
            h.TypeAndEnter(h->mdiEntry, wxT("G0 X20 Y40"));
            break;
        case How::MdiZ:
            h.TypeAndEnter(h->mdiEntry, wxT("G0 Z4"));
            break;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectMoveUnlit(mark, moving, c.name));
    if (c.how == How::MdiZ) {
        // Over the pause point at the new height: the resume takes the head back down to the pause
        // point's height before it lights the torch.
        EXPECT_NEAR(BoardPosition()[2], 4, 1e-3);
        EXPECT_LT(FromPoint(BoardPosition(), pausePoint), kAtPoint);
    }
    ExpectResumeRelights(pausePoint, c.name);
}

INSTANTIATE_TEST_SUITE_P(Moves, LitPauseMove,
                         testing::Values(MoveCase{"JogButtonHeld", MoveCase::How::JogButtonHeld},
                                         MoveCase{"RemoteJogKeyHeld", MoveCase::How::RemoteJogKeyHeld},
                                         MoveCase{"StepJog", MoveCase::How::StepJog},
                                         MoveCase{"GoToZero", MoveCase::How::GoToZero},
                                         MoveCase{"MdiXY", MoveCase::How::MdiXY},
                                         MoveCase{"MdiZAlone", MoveCase::How::MdiZ}),
                         [](const testing::TestParamInfo<MoveCase>& param) {
                             return std::string(param.param.name);
                         });

// ---- The torch lit again by hand where a jog left the head: it goes off before the resume's return.

TEST_F(MyFrameLitPause, ATorchLitByHandAwayFromThePausePointGoesOffBeforeTheReturn) {
    ASSERT_NO_FATAL_FAILURE(LitPause());
    ASSERT_NO_FATAL_FAILURE(JogAwayUnlit());
    h.Click(h->btnTorch);
    ASSERT_TRUE(h.Sim().WaitUntil([](const boardsim::BoardModel& m) { return m.Output(1); }));
    ASSERT_TRUE(h.WaitTicks(2));

    const std::size_t mark = h.PacketMark();
    ASSERT_NO_FATAL_FAILURE(ExpectResumeRelights(pausePoint, "resume"));
    ExpectOffBeforeMotion(h.CommandsSince(mark), "the resume's return");
}

// ---- The torch switched off by hand at the pause point, nothing moved: the resume pierces there.

TEST_F(MyFrameLitPause, ATorchSwitchedOffByHandIsLitAgainWhereTheHeadStands) {
    ASSERT_NO_FATAL_FAILURE(LitPause());
    h.Click(h->btnTorch);
    ASSERT_TRUE(h.Sim().WaitUntil([](const boardsim::BoardModel& m) { return !m.Output(1); }));
    ASSERT_TRUE(h.WaitTicks(2));
    ExpectResumeRelights(pausePoint, "resume");
}

// ---- Jog, Reverse, Resume: the reverse's return and its way back go unlit, and the torch is lit
// again where the reverse stopped, the feed's start.

TEST_F(MyFrameLitPause, AfterAJogAndAReverseTheTorchIsLitWhereTheFeedStartsAgain) {
    ASSERT_NO_FATAL_FAILURE(LitPause());
    ASSERT_NO_FATAL_FAILURE(JogAwayUnlit());

    const std::size_t mark = h.PacketMark();
    TorchWatch reversing;
    Click(&MyFrame::OnBtnReverseClicked);
    ASSERT_TRUE(h->session.reverseRunning.load());
    // Paused on the way back along the short cut, past the reverse's first record.
    ASSERT_TRUE(
        PumpWatching([&] { return BoardPosition()[0] < 3 && BoardMoving(); }, reversing, pausePoint, false));
    Click(&MyFrame::OnBtnPauseClicked);
    ASSERT_TRUE(PumpWatching(
        [&] { return h->session.isPaused.load() && !h->session.reverseRunning.load() && !BoardMoving(); },
        reversing, pausePoint, false));
    ASSERT_TRUE(h.WaitTicks(2));
    EXPECT_FALSE(reversing.lit) << "the reverse ran lit: " << testing::PrintToString(h.CommandsSince(mark));
    const std::array<double, 4> p = BoardPosition();
    EXPECT_NEAR(p[1], kCutY, 1e-3);
    ASSERT_NO_FATAL_FAILURE(ExpectResumeRelights({p[0], p[1]}, "resume after the reverse"));
}

// ---- The pierce of a resume is the recut's lit dwell: a box, Cancel's question or a jog in it
// puts the torch out and leaves the job paused at the pause point; the next resume pierces again.

struct DwellCase {
    const char* name;
    enum class What { Box, CancelAnsweredNo, Jog } what;
};

void PrintTo(const DwellCase& c, std::ostream* os) {
    *os << c.name;
}

class LitPauseDwell : public MyFrameLitPause, public testing::WithParamInterface<DwellCase> {};

TEST_P(LitPauseDwell, PutsTheTorchOutAndTheNextResumePiercesAgain) {
    using What = DwellCase::What;
    const DwellCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ResumeIntoALongDwell());

    const std::size_t mark = h.PacketMark();
    int boxes = 0;
    bool litAtOpen = true;
    bool litAfterTicks = true;
    h.onMessage = [&](const framehx::MessageBox&) {
        ++boxes;
        // Not pumped: an OFF sent before the box only has to reach the board.
        litAtOpen =
            !h.Sim().WaitUntil([](const boardsim::BoardModel& m) { return !m.Output(1); }, milliseconds(500));
        EXPECT_TRUE(h.WaitTicks(3));
        litAfterTicks = Lit();
    };
    switch (c.what) {
        case What::Box:
            Click(&MyFrame::OnBtnCloseFile);  // refused while a job stands: a box
            break;
        case What::CancelAnsweredNo:
            h.messageAnswers = {wxNO};
            Click(&MyFrame::OnBtnRunClicked);
            ASSERT_TRUE(h.PumpUntil([&] { return boxes == 1 && !h->cancelConfirmPend; }));
            break;
        case What::Jog: {
            h.MouseDown(h->jogButtons[kYPlus]);
            // The jog's packet goes out from the jog's own thread.
            const bool sent = h.PumpUntil([&] {
                const std::vector<std::string> commands = h.CommandsSince(mark);
                return std::any_of(commands.begin(), commands.end(), IsMotion);
            });
            h.MouseUp(h->jogButtons[kYPlus]);
            ASSERT_TRUE(sent) << c.name << ": no jog";
            break;
        }
    }
    h.onMessage = nullptr;
    if (c.what == What::CancelAnsweredNo) {
        EXPECT_FALSE(litAtOpen) << c.name << ": the question opened over the lit torch";
    }
    if (c.what != What::Jog) {
        EXPECT_EQ(boxes, 1) << c.name;
        EXPECT_FALSE(litAfterTicks) << c.name << ": the torch stood lit behind the box";
    } else {
        ASSERT_NO_FATAL_FAILURE(ExpectOffBeforeMotion(h.CommandsSince(mark), c.name));
        ASSERT_TRUE(h.PumpUntil([&] { return !BoardMoving(); }));
    }
    ASSERT_TRUE(h.WaitTicks(3));
    EXPECT_FALSE(Lit()) << c.name;
    EXPECT_EQ(h->recutPhase, 0) << c.name;
    EXPECT_TRUE(h->session.isPaused.load()) << c.name;
    const std::vector<std::string> commands = h.CommandsSince(mark);
    EXPECT_TRUE(
        std::none_of(commands.begin(), commands.end(),
                     [](const std::string& s) { return s == "ResumeMotion" || s == "ArmResumeAccel"; }))
        << c.name << ": the job went on: " << testing::PrintToString(commands);
    if (c.what != What::Jog) {
        EXPECT_LT(FromPoint(BoardPosition(), pausePoint), kAtPoint) << c.name;
    }

    h->settings.torchTimeS = kPierceMs;
    ExpectResumeRelights(pausePoint, c.name);
}

INSTANTIATE_TEST_SUITE_P(Interruptions, LitPauseDwell,
                         testing::Values(DwellCase{"Box", DwellCase::What::Box},
                                         DwellCase{"CancelAnsweredNo", DwellCase::What::CancelAnsweredNo},
                                         DwellCase{"Jog", DwellCase::What::Jog}),
                         [](const testing::TestParamInfo<DwellCase>& param) {
                             return std::string(param.param.name);
                         });

// ---- Whatever ends the job in that dwell puts the torch out and never lights it again.

struct DwellEndCase {
    const char* name;
    enum class How { Escape, CancelAnsweredYes, Alarm, LinkLost, Disconnect } how;
};

void PrintTo(const DwellEndCase& c, std::ostream* os) {
    *os << c.name;
}

class LitPauseDwellEnded : public MyFrameLitPause, public testing::WithParamInterface<DwellEndCase> {};

TEST_P(LitPauseDwellEnded, PutsTheTorchOutForGood) {
    using How = DwellEndCase::How;
    const DwellEndCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ResumeIntoALongDwell());

    const std::size_t mark = h.PacketMark();
    switch (c.how) {
        case How::Escape: {
            wxCommandEvent key(EVT_MANDO_KEY_DOWN, 0);
            key.SetInt(0x1B);
            h->GetEventHandler()->ProcessEvent(key);
            h.Pump();
            break;
        }
        case How::CancelAnsweredYes:
            h.messageAnswers = {wxYES};
            Click(&MyFrame::OnBtnRunClicked);
            ASSERT_TRUE(h.PumpUntil([&] { return h->session.stop.load(); }));
            break;
        case How::Alarm:
            h.Sim().WithModel([](boardsim::BoardModel& m) { m.SetInput(boardsim::SimInput::EStop, true); });
            ASSERT_TRUE(h.PumpUntil([&] { return h->session.stop.load(); }));
            break;
        case How::LinkLost:
            h->QueueControllerNotify(ConnectionLost);
            h.Pump();
            break;
        case How::Disconnect:
            h.ClickConnect();
            break;
    }
    EXPECT_EQ(h->recutPhase, 0) << c.name;
    // Output 1 off on the board wherever the console could still say so.
    if (c.how != How::Disconnect) {
        EXPECT_TRUE(h.Sim().WaitUntil([](const boardsim::BoardModel& m) { return !m.Output(1); })) << c.name;
    }
    if (!h->session.connected.load()) {
        ASSERT_TRUE(h.ConnectSettled());
    }
    ASSERT_TRUE(h.WaitTicks(3));
    EXPECT_EQ(h->recutPhase, 0) << c.name;
    EXPECT_FALSE(h->pierceForResume) << c.name;
    EXPECT_FALSE(h->torchOn.load()) << c.name;
    EXPECT_FALSE(Lit()) << c.name;
    const std::vector<std::string> commands = h.CommandsSince(mark);
    EXPECT_EQ(std::find(commands.begin(), commands.end(), "SetOut1 out1=1"), commands.end())
        << c.name << ": " << testing::PrintToString(commands);
    if (c.how == How::Alarm)
        h.Sim().WithModel([](boardsim::BoardModel& m) { m.SetInput(boardsim::SimInput::EStop, false); });
}

INSTANTIATE_TEST_SUITE_P(
    Ends, LitPauseDwellEnded,
    testing::Values(DwellEndCase{"Escape", DwellEndCase::How::Escape},
                    DwellEndCase{"CancelAnsweredYes", DwellEndCase::How::CancelAnsweredYes},
                    DwellEndCase{"Alarm", DwellEndCase::How::Alarm},
                    DwellEndCase{"LinkLost", DwellEndCase::How::LinkLost},
                    DwellEndCase{"Disconnect", DwellEndCase::How::Disconnect}),
    [](const testing::TestParamInfo<DwellEndCase>& param) { return std::string(param.param.name); });

// ---- Paused lit on the first cut after the M3: the records fed again begin with that M3, which
// lights the torch itself once the return has run, with no pierce of the resume's own before it.

TEST_F(MyFrameLitPause, TheProgramsOwnM3LightsTheTorchWhereTheFeedStartsWithIt) {
    ASSERT_TRUE(h.LoadProgram("G0 X0 Y10 Z1\nM3\nG1 X100 F600\nM5\nG0 X0 Y0\n"));
    ASSERT_NO_FATAL_FAILURE(LitPause());
    ASSERT_NO_FATAL_FAILURE(JogAwayUnlit());

    const std::size_t mark = h.PacketMark();
    Click(&MyFrame::OnBtnPauseClicked);
    TorchWatch resumed;
    bool sequence = false;
    ASSERT_TRUE(PumpWatching(
        [&] {
            sequence = sequence || h->recutPhase != 0;
            return Lit() && BoardPosition()[0] > pausePoint[0] + 5 && BoardMoving();
        },
        resumed, pausePoint, false))
        << testing::PrintToString(h.CommandsSince(mark));
    EXPECT_TRUE(resumed.firstLitStood) << "lit first away from the pause point, or moving";
    EXPECT_FALSE(sequence) << "a pierce of the resume's own";
    const std::vector<std::string> commands = h.CommandsSince(mark);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "SetOut1 out1=1"), 1)
        << testing::PrintToString(commands);
    EXPECT_NEAR(BoardPosition()[1], kCutY, 0.05);
}

// ---- A run from a line paused before its start move, the torch lit by hand: the start move
// the resume makes goes unlit.

TEST_F(MyFrameLitPause, ARunFromALinePausedBeforeItsStartMoveStartsUnlit) {
    h.TypeAndEnter(h->mdiEntry, wxT("G0 X60 Y60"));
    ASSERT_TRUE(h.PumpUntil([&] { return !BoardMoving() && BoardPosition()[1] > 59.9; }));
    ASSERT_TRUE(h.WaitTicks(2));
    // Line 3, the long cut: its start is (5, 10).
    h->lineEntry->ChangeValue(wxT("3"));
    h.messageAnswers = {wxYES};
    Click(&MyFrame::ProcessGcodeFromLine);
    ASSERT_TRUE(h->session.isRunning.load());
    // Before the plan's deferred start move can run.
    Click(&MyFrame::OnBtnPauseClicked);
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load() && !h->planPending.load(); }));
    ASSERT_TRUE(h.WaitTicks(2));
    h.Click(h->btnTorch);
    ASSERT_TRUE(h.Sim().WaitUntil([](const boardsim::BoardModel& m) { return m.Output(1); }));
    ASSERT_TRUE(h.WaitTicks(2));

    const std::size_t mark = h.PacketMark();
    Click(&MyFrame::OnBtnPauseClicked);
    bool litOnTheWay = false;
    ASSERT_TRUE(h.PumpUntil([&] {
        h.Sim().WithModel([&](boardsim::BoardModel& m) {
            if (m.Output(1) && m.Position()[1] > kCutY + kAtPoint) litOnTheWay = true;
        });
        return BoardPosition()[0] > 10 && std::fabs(BoardPosition()[1] - kCutY) < kAtPoint;
    })) << testing::PrintToString(h.CommandsSince(mark));
    EXPECT_FALSE(litOnTheWay) << "the start move left lit";
    ExpectOffBeforeMotion(h.CommandsSince(mark), "the start move");
}

// ---- What stays as it was: a lit pause resumed where it stands goes on lit without a torch
// command; a pause that began with the torch off (as an arc event's does) resumes unlit after a
// move, as before.

TEST_F(MyFrameLitPause, ALitPauseResumedWhereItStandsGoesOnAsBefore) {
    ASSERT_NO_FATAL_FAILURE(LitPause());
    const std::size_t mark = h.PacketMark();
    Click(&MyFrame::OnBtnPauseClicked);
    bool everOff = false;
    ASSERT_TRUE(h.PumpUntil([&] {
        everOff = everOff || !Lit();
        return !h->session.isPaused.load() && BoardPosition()[0] > pausePoint[0] + 5;
    }));
    const std::vector<std::string> commands = h.CommandsSince(mark);
    EXPECT_EQ(commands.front(), "ResumeMotion") << testing::PrintToString(commands);
    EXPECT_TRUE(std::none_of(commands.begin(), commands.end(), [](const std::string& s) {
        return StartsWith(s, "SetOut1");
    })) << testing::PrintToString(commands);
    EXPECT_FALSE(everOff);
}

TEST_F(MyFrameLitPause, APauseBegunWithTheTorchOffResumesUnlitAfterAMove) {
    Click(&MyFrame::OnBtnRunClicked);
    ASSERT_TRUE(h.PumpUntil([&] { return BoardPosition()[0] > kPausedPastX && Lit(); }));
    // As the arc monitor's trip does: the torch off, then the operator's pause.
    h->session.client.SendSetOut1(false);
    h->torchOn = false;
    Click(&MyFrame::OnBtnPauseClicked);
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load(); }));
    ASSERT_TRUE(h.WaitTicks(2));
    ASSERT_FALSE(h->cutLitAtPause);
    const std::array<double, 4> p = BoardPosition();
    h.TypeAndEnter(h->mdiEntry, wxT("G0 X20 Y40"));
    ASSERT_TRUE(h.PumpUntil([&] { return !BoardMoving() && FromPoint(BoardPosition(), {p[0], p[1]}) > 1; }));
    ASSERT_TRUE(h.WaitTicks(2));

    const std::size_t mark = h.PacketMark();
    Click(&MyFrame::OnBtnPauseClicked);
    bool lit = false;
    ASSERT_TRUE(h.PumpUntil([&] {
        lit = lit || Lit();
        return !h->session.isPaused.load() && BoardPosition()[0] > p[0] + 5 && BoardMoving();
    }));
    EXPECT_FALSE(lit);
    EXPECT_EQ(h->recutPhase, 0);
    const std::vector<std::string> commands = h.CommandsSince(mark);
    EXPECT_TRUE(std::none_of(commands.begin(), commands.end(), [](const std::string& s) {
        return StartsWith(s, "SetOut1");
    })) << testing::PrintToString(commands);
}

// ---- The torch's OFF lost or late on its way to the board: every move of the lit pause waits
// until a status shows the torch off, so nothing travels lit, and then goes. A jog let go while it
// waits sends nothing but its stop; an OFF never confirmed moves nothing and ends the job.

constexpr double kTimeScale = 4;  // the fixture's simulator clock, simulated ms per wall ms

// The OFF and the next one after it (a repeat, or a second OFF the command sends) lost, or each
// 400 ms late; the command watch's repeat after them reaches the board.
enum class OffFault { Dropped, Delayed400Ms };

void AddOffFault(FrameHarness& h, OffFault fault) {
    constexpr int kTwo = 2;
    h.Sim().AddFault(PacketType::SetOut1,
                     fault == OffFault::Dropped
                         ? boardsim::Fault{boardsim::FaultKind::Drop, 0, kTwo}
                         : boardsim::Fault{boardsim::FaultKind::DelayIn,
                                           static_cast<std::int64_t>(400 * kTimeScale), kTwo});
}

struct HeldMoveCase {
    const char* name;
    enum class Move {
        JogButtonHeld,
        RemoteJogKeyHeld,
        StepJog,
        GoToZero,
        Mdi,
        Reverse,       // the torch lit by hand where a jog left the head: the reverse's return
        ResumeReturn,  // the same, and the resume's return
        JogInDwell,    // a jog in a resume's lit dwell at the pause point
    } move;
};

class LitPauseOffLate : public MyFrameLitPause,
                        public testing::WithParamInterface<std::tuple<OffFault, HeldMoveCase>> {
protected:
    // Output 1 on while the head moves, or while it stands away from both `a` and `b` (where it stood
    // lit when the command came, and the pause point).
    void Sample(bool& litTravel, const std::array<double, 2>& a, const std::array<double, 2>& b) {
        h.Sim().WithModel([&](boardsim::BoardModel& m) {
            if (!m.Output(1)) return;
            const std::array<double, 4> p = m.Position();
            if (m.Moving() || (FromPoint(p, a) > kAtPoint && FromPoint(p, b) > kAtPoint)) litTravel = true;
        });
    }
};

TEST_P(LitPauseOffLate, TheMoveWaitsUntilAStatusShowsTheTorchOffAndThenGoes) {
    using Move = HeldMoveCase::Move;
    const auto& [fault, c] = GetParam();
    if (c.move == Move::JogInDwell) {
        ASSERT_NO_FATAL_FAILURE(ResumeIntoALongDwell());
    } else {
        ASSERT_NO_FATAL_FAILURE(LitPause());
    }
    if (c.move == Move::Reverse || c.move == Move::ResumeReturn) {
        ASSERT_NO_FATAL_FAILURE(JogAwayUnlit());
        h.Click(h->btnTorch);
        ASSERT_TRUE(h.Sim().WaitUntil([](const boardsim::BoardModel& m) { return m.Output(1); }));
        ASSERT_TRUE(h.WaitTicks(2));
    }
    const std::array<double, 4> at = BoardPosition();
    const std::array<double, 2> stood{at[0], at[1]};
    AddOffFault(h, fault);
    const std::size_t mark = h.PacketMark();
    bool litTravel = false;
    const auto watchFor = [&](milliseconds span) {
        h.PumpUntil(
            [&] {
                Sample(litTravel, stood, pausePoint);
                return false;
            },
            span);
    };
    const auto watchUntil = [&](const std::function<bool()>& done) {
        return h.PumpUntil([&] {
            // The resume's feed runs lit along the cut.
            if (c.move != Move::ResumeReturn || !FeedOpen()) Sample(litTravel, stood, pausePoint);
            return done();
        });
    };
    const auto movedAway = [&] {
        return !BoardMoving() &&
               (FromPoint(BoardPosition(), stood) > 1 || std::fabs(BoardPosition()[2] - at[2]) > 1);
    };
    switch (c.move) {
        case Move::JogButtonHeld:
        case Move::JogInDwell:
            h.MouseDown(h->jogButtons[kYPlus]);
            watchFor(milliseconds(500));
            h.MouseUp(h->jogButtons[kYPlus]);
            break;
        case Move::RemoteJogKeyHeld:
            RemoteKey(EVT_MANDO_KEY_DOWN, kVkUp);
            watchFor(milliseconds(500));
            RemoteKey(EVT_MANDO_KEY_UP, kVkUp);
            break;
        case Move::StepJog:
            h->jogStepChoice->SetSelection(3);  // x100
            h.MouseDown(h->jogButtons[kYPlus]);
            h.MouseUp(h->jogButtons[kYPlus]);
            break;
        case Move::GoToZero:
            h.Click(h->btnGoToZero);
            break;
        case Move::Mdi:
            h.TypeAndEnter(h->mdiEntry, wxT("G0 X20 Y40"));
            break;
        case Move::Reverse:
            Click(&MyFrame::OnBtnReverseClicked);
            // Back at the pause point, and on the way back along the cut.
            ASSERT_TRUE(watchUntil([&] { return BoardPosition()[0] < pausePoint[0] - 3 && BoardMoving(); }))
                << c.name << ": no reverse: " << testing::PrintToString(h.CommandsSince(mark));
            Click(&MyFrame::OnBtnPauseClicked);
            break;
        case Move::ResumeReturn:
            Click(&MyFrame::OnBtnPauseClicked);
            // Back at the pause point, lit there, and on along the cut: lit travel counts until then.
            ASSERT_TRUE(watchUntil([&] {
                return FeedOpen() && Lit() && BoardPosition()[0] > pausePoint[0] + 5;
            })) << c.name
                << ": the cut does not go on: " << testing::PrintToString(h.CommandsSince(mark));
            break;
    }
    if (c.move != Move::ResumeReturn) {
        ASSERT_TRUE(watchUntil(c.move == Move::Reverse ? std::function<bool()>([&] {
            return h->session.isPaused.load() && !BoardMoving();
        })
                                                       : std::function<bool()>(movedAway)))
            << c.name << ": no move: " << testing::PrintToString(h.CommandsSince(mark));
        EXPECT_FALSE(Lit()) << c.name;
        EXPECT_TRUE(h->session.isPaused.load()) << c.name;
    }
    EXPECT_FALSE(litTravel) << c.name << ": output 1 on while the head travelled: "
                            << testing::PrintToString(h.CommandsSince(mark));
    EXPECT_FALSE(h->heldPauseMove.armed) << c.name;
    const std::vector<boardsim::PacketRecord> packets = h.PacketsSince(mark);
    if (fault == OffFault::Dropped) {
        EXPECT_TRUE(std::any_of(packets.begin(), packets.end(),
                                [](const boardsim::PacketRecord& p) {
                                    return p.Is(PacketType::SetOut1) &&
                                           p.disposition == boardsim::Disposition::DroppedByFault;
                                }))
            << c.name << ": the fault did not take the OFF";
    }
}

const HeldMoveCase kHeldMoves[] = {
    {"JogButtonHeld", HeldMoveCase::Move::JogButtonHeld},
    {"RemoteJogKeyHeld", HeldMoveCase::Move::RemoteJogKeyHeld},
    {"StepJog", HeldMoveCase::Move::StepJog},
    {"GoToZero", HeldMoveCase::Move::GoToZero},
    {"Mdi", HeldMoveCase::Move::Mdi},
    {"Reverse", HeldMoveCase::Move::Reverse},
    {"ResumeReturn", HeldMoveCase::Move::ResumeReturn},
    {"JogInDwell", HeldMoveCase::Move::JogInDwell},
};

std::string HeldMoveName(const testing::TestParamInfo<std::tuple<OffFault, HeldMoveCase>>& param) {
    return std::string(std::get<1>(param.param).name);
}

// Two suites, so that they run side by side.
INSTANTIATE_TEST_SUITE_P(OffDropped, LitPauseOffLate,
                         testing::Combine(testing::Values(OffFault::Dropped), testing::ValuesIn(kHeldMoves)),
                         HeldMoveName);
INSTANTIATE_TEST_SUITE_P(OffDelayed, LitPauseOffLate,
                         testing::Combine(testing::Values(OffFault::Delayed400Ms),
                                          testing::ValuesIn(kHeldMoves)),
                         HeldMoveName);

// A jog let go before a status showed the torch off: nothing moves, and all it sent is its stop.

struct ReleasedCase {
    const char* name;
    bool remote;
};

class LitPauseReleasedWhileHeld : public MyFrameLitPause, public testing::WithParamInterface<ReleasedCase> {};

TEST_P(LitPauseReleasedWhileHeld, SendsNoJog) {
    const ReleasedCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(LitPause());
    AddOffFault(h, OffFault::Dropped);
    const std::size_t mark = h.PacketMark();
    if (c.remote) {
        RemoteKey(EVT_MANDO_KEY_DOWN, kVkUp);
        RemoteKey(EVT_MANDO_KEY_UP, kVkUp);
    } else {
        h.MouseDown(h->jogButtons[kYPlus]);
        h.MouseUp(h->jogButtons[kYPlus]);
    }
    // Long past the OFF's repeat and the status that shows it.
    ASSERT_TRUE(h.PumpUntil([&] { return !Lit(); }));
    ASSERT_TRUE(h.WaitTicks(6));
    const std::vector<std::string> commands = h.CommandsSince(mark);
    EXPECT_TRUE(std::all_of(commands.begin(), commands.end(),
                            [](const std::string& s) {
                                // The OFF lost on the way is recorded without its fields.
                                return s == "SetOut1" || s == "SetOut1 out1=0" || s == "StopJog";
                            }))
        << c.name << ": " << testing::PrintToString(commands);
    EXPECT_LT(FromPoint(BoardPosition(), pausePoint), kAtPoint) << c.name;
    EXPECT_FALSE(h->heldPauseMove.armed) << c.name;
    EXPECT_FALSE(h->remoteJogActive) << c.name;
    EXPECT_EQ(h->heldJogButton, 0) << c.name;
    EXPECT_TRUE(h->session.isPaused.load()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Jogs, LitPauseReleasedWhileHeld,
                         testing::Values(ReleasedCase{"JogButton", false}, ReleasedCase{"RemoteKey", true}),
                         [](const testing::TestParamInfo<ReleasedCase>& param) {
                             return std::string(param.param.name);
                         });

// The OFF never reaches the board: the move never goes, and the job ends as for any torch that
// does not follow its command.

TEST_F(MyFrameLitPause, AMoveWhoseTorchOffIsNeverSeenNeverGoesAndTheJobEnds) {
    ASSERT_NO_FATAL_FAILURE(LitPause());
    h.Sim().AddFault(PacketType::SetOut1, boardsim::Fault{boardsim::FaultKind::Drop});
    const std::size_t mark = h.PacketMark();
    h.TypeAndEnter(h->mdiEntry, wxT("G0 X20 Y40"));
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.stop.load(); }))
        << testing::PrintToString(h.CommandsSince(mark));
    ASSERT_TRUE(h.WaitTicks(4));
    h.Sim().ClearFaults();
    const std::vector<std::string> commands = h.CommandsSince(mark);
    EXPECT_TRUE(std::none_of(commands.begin(), commands.end(), IsMotion)) << testing::PrintToString(commands);
    EXPECT_LT(FromPoint(BoardPosition(), pausePoint), kAtPoint);
    EXPECT_FALSE(h->heldPauseMove.armed);
    EXPECT_EQ(h->eventCode, JobEvent::CommandFailed);
}

// ---- The jog button under the operator's own pointer (XTEST), the frame shown without a window
// manager: the press switches the torch off before the jog, the head travels unlit and stops at
// the release, and the resume lights the torch again at the pause point.

class LitPauseRealPointer : public MyFrameLitPause {
protected:
    static framehx::HarnessOptions Shown() {
        framehx::HarnessOptions options = framehx::JobOptions(4);
        options.show = true;
        return options;
    }
    LitPauseRealPointer() : MyFrameLitPause(Shown()) {}
    void SetUp() override {
        if (!pointer.Ok()) GTEST_SKIP() << pointer.Why();
        wxBitmapButton* button = h->jogButtons[kYPlus];
        ASSERT_TRUE(h.PumpUntil([&] { return button->IsShownOnScreen(); }));
        pointer.MoveTo(&h.Frame());
        pointer.FocusWindowUnderPointer();
        ASSERT_TRUE(h.PumpUntil([&] { return h->IsActive(); }));
        MyFrameLitPause::SetUp();
    }
    void TearDown() override {
        if (pressed) pointer.Release();
        MyFrameLitPause::TearDown();
    }
    framehx::XTestInput pointer;
    bool pressed = false;
};

TEST_F(LitPauseRealPointer, AJogButtonPressedInALitPauseTravelsUnlit) {
    h->leftButtonDown = nullptr;  // only the release stops the jog
    ASSERT_NO_FATAL_FAILURE(LitPause());
    pointer.MoveTo(h->jogButtons[kYPlus]);
    const std::size_t mark = h.PacketMark();
    TorchWatch moving;
    pointer.Press();
    pressed = true;
    ASSERT_TRUE(PumpWatching([&] { return BoardMoving() && FromPoint(BoardPosition(), pausePoint) > 2; },
                             moving, pausePoint, false))
        << "no jog: " << testing::PrintToString(h.CommandsSince(mark));
    PumpWatching([] { return false; }, moving, pausePoint, false, milliseconds(200));
    pointer.Release();
    pressed = false;
    ASSERT_NO_FATAL_FAILURE(ExpectMoveUnlit(mark, moving, "real pointer"));
    const std::vector<std::string> commands = h.CommandsSince(mark);
    const auto jog = std::find_if(commands.begin(), commands.end(), IsMotion);
    ASSERT_NE(jog, commands.end());
    EXPECT_TRUE(StartsWith(*jog, "Jog axis=2 dir=1 steps=0")) << *jog;
    EXPECT_EQ(std::count(jog, commands.end(), "StopJog"), 1) << testing::PrintToString(commands);
    EXPECT_EQ(h->heldJogButton, 0);
    ExpectResumeRelights(pausePoint, "resume");
}

}  // namespace
}  // namespace lit_pause_test
