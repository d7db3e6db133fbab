// A paused cut on the board simulator, output 1 and the head's X, Y, Z sampled at every pump from
// Run to the program's end, through what an operator does in the pause: a reverse from a lit
// pause, paused on the cut, in the lead-in or run to the start; a height moved; a step resumed or
// reversed before a status showed it; a pause in a reverse's first record; a recut after a jog;
// a reverse back into the contour before. In every case nothing travels lit but the forward cut,
// nothing is lit off the cut path, the torch goes on only standing on it, the whole cut is cut
// lit, the torch is lit no more often than the program needs, and no record starts where the head
// is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/UiTexts.h"
#include "tests/window_support/FrameHarness.h"

namespace paused_cut_test {
namespace {

using framehx::FrameHarness;
using std::chrono::milliseconds;

// The torch on at (0, 10, 1), a short cut and a long one along Y 10, the torch off, home.
const char* kOneContour = "G0 X0 Y10 Z1\nM3\nG1 X5 F600\nG1 X100\nM5\nG0 X0 Y0\n";
// Two contours on Y 10 with a rapid between them.
const char* kTwoContours = "G0 X0 Y10 Z1\nM3\nG1 X40 F600\nM5\nG0 X60\nM3\nG1 X100\nM5\nG0 X0 Y0\n";
// The same path with no torch.
const char* kUnlit = "G0 X0 Y10 Z1\nG1 X5 F600\nG1 X100\nG0 X0 Y0\n";

constexpr double kCutY = 10;
constexpr double kCutZ = 1;
constexpr double kOnPath = 0.06;
constexpr int kYPlus = 2;  // jogButtons index (id 118)

struct Stretch {
    double x0, x1;  // along Y kCutY at Z kCutZ, cut in +X
};

struct Sample {
    std::array<double, 3> at{};
    bool moving = false;
    bool lit = false;
};

class PausedCut;

struct PausedCutCase {
    const char* name;
    const char* program;
    std::vector<Stretch> cut;
    int lights;          // how often the torch goes on, at most: the program's M3s and one per relight
    bool firesOnTheWay;  // a recut: it lights the torch moving, on its way back to the pause point
    std::function<void(PausedCut&)> script;
};

void PrintTo(const PausedCutCase& c, std::ostream* os) {
    *os << c.name;
}

class PausedCut : public testing::TestWithParam<PausedCutCase> {
public:
    PausedCut() : h(framehx::JobOptions(4)) {}
    void SetUp() override {
        ASSERT_TRUE(h.ConnectSettled());
        h->settings.arcMonitorEnabled = false;  // no arc on the simulator: the monitor stays out
        h->settings.torchTimeS = 200;
        h->consoleInFront = [] { return true; };
        ASSERT_TRUE(h.LoadProgram(GetParam().program));
    }
    void TearDown() override {
        if (h.FrameAlive() && h->session.connected.load()) h.ClickConnect();
    }

    // ---- what the operator does (every pump samples the board)
    bool Pump(const std::function<bool()>& done, milliseconds bound = milliseconds(15000)) {
        return h.PumpUntil(
            [&] {
                h.Sim().WithModel([&](const boardsim::BoardModel& m) {
                    const std::array<double, 4> p = m.Position();
                    samples.push_back(Sample{{p[0], p[1], p[2]}, m.Moving(), m.Output(1)});
                });
                return done();
            },
            bound);
    }
    void Hold(milliseconds time) {
        Pump([] { return false; }, time);
    }
    void Click(void (MyFrame::*handler)(wxCommandEvent&)) { h.CallHandler(handler); }
    std::array<double, 4> Head() { return h.BoardPosition(); }
    bool Paused() { return h->session.isPaused.load() && !h->session.reverseRunning.load(); }
    void Settle() {
        ASSERT_TRUE(Pump([&] { return !h.BoardMoving(); }));
        ASSERT_TRUE(h.WaitTicks(2));
    }

    void Run() { Click(&MyFrame::OnBtnRunClicked); }
    void PauseWhen(const std::function<bool(const std::array<double, 4>&)>& where) {
        ASSERT_TRUE(Pump([&] { return where(Head()); })) << "never got there";
        Click(&MyFrame::OnBtnPauseClicked);
        ASSERT_TRUE(Pump([&] { return Paused(); }));
        ASSERT_NO_FATAL_FAILURE(Settle());
    }
    // Run, and pause with the torch lit past `x` along the cut.
    void LitPause(double x) {
        Run();
        ASSERT_NO_FATAL_FAILURE(PauseWhen([&](const std::array<double, 4>& p) { return p[0] > x; }));
        ASSERT_TRUE(h.BoardOutput(1));
    }
    void JogAway() {
        h.MouseDown(h->jogButtons[kYPlus]);
        Hold(milliseconds(250));
        h.MouseUp(h->jogButtons[kYPlus]);
        ASSERT_TRUE(Pump([&] { return std::fabs(Head()[1] - kCutY) > 1 && !h.BoardMoving(); }));
        ASSERT_TRUE(h.WaitTicks(2));
    }
    // An MDI line to the height `z` (it waits for the torch to be seen off first).
    void MdiToHeight(double z) {
        h.TypeAndEnter(h->mdiEntry, wxString::Format(wxT("G0 Z%g"), z));
        ASSERT_TRUE(Pump([&] { return std::fabs(Head()[2] - z) < 1e-3 && !h.BoardMoving(); }))
            << "the line did not move";
        ASSERT_TRUE(h.WaitTicks(2));
    }
    // One x100 step in Y+ (it waits for the torch to be seen off first), and `then` the moment
    // its packet went out, before a status asked after it came.
    void StepThen(void (MyFrame::*then)(wxCommandEvent&)) {
        h->jogStepChoice->SetSelection(3);
        const std::size_t mark = h.PacketMark();
        h.MouseDown(h->jogButtons[kYPlus]);
        h.MouseUp(h->jogButtons[kYPlus]);
        ASSERT_TRUE(Pump([&] {
            const std::vector<boardsim::PacketRecord> packets = h.PacketsSince(mark);
            return std::any_of(packets.begin(), packets.end(),
                               [](const boardsim::PacketRecord& p) { return p.Is(PacketType::Jog); });
        }));
        Click(then);
        // Refused while the step may run: once it has stood, the operator asks again.
        if (Paused() && !h->session.resumePend.load() && h->recutPhase == 0) {
            ASSERT_NO_FATAL_FAILURE(Settle());
            Click(then);
        }
    }
    void Reverse() {
        Click(&MyFrame::OnBtnReverseClicked);
        ASSERT_TRUE(Pump([&] { return h->session.reverseRunning.load(); })) << "no reverse";
    }
    void ReverseToTheStart() {
        ASSERT_NO_FATAL_FAILURE(Reverse());
        ASSERT_TRUE(Pump([&] { return Paused(); }, milliseconds(30000)));
        ASSERT_NO_FATAL_FAILURE(Settle());
    }
    void ReverseAndPauseWhen(const std::function<bool(const std::array<double, 4>&)>& where) {
        ASSERT_NO_FATAL_FAILURE(Reverse());
        ASSERT_NO_FATAL_FAILURE(
            PauseWhen([&](const std::array<double, 4>& p) { return h.BoardMoving() && where(p); }));
        ASSERT_TRUE(h->session.fromRev.load()) << "the reverse ended before the pause";
    }
    void ArcLost() {
        h->eventCode = JobEvent::ArcLost;
        h->boundaryNotCut = false;
    }
    void Recut() {
        // It fires this far before the pause point: a status comes every 2 mm at this time scale.
        h->settings.recutMarginMm = 6;
        ASSERT_TRUE(h->CanRecut());
        Click(&MyFrame::StartRecut);
    }
    void Resume() { Click(&MyFrame::OnBtnPauseClicked); }
    void Finish() {
        ASSERT_TRUE(Pump([&] { return h->bannerText->GetLabel() == Tr(wxT("banner.program_complete")); },
                         milliseconds(60000)))
            << "the job did not finish: " << h->bannerText->GetLabel();
        ASSERT_TRUE(h.WaitTicks(2));
    }

    // ---- what the samples show
    bool OnCut(const Sample& s, const std::vector<Stretch>& cut) const {
        if (std::fabs(s.at[1] - kCutY) > kOnPath || std::fabs(s.at[2] - kCutZ) > kOnPath) return false;
        return std::any_of(cut.begin(), cut.end(), [&](const Stretch& c) {
            return s.at[0] >= c.x0 - kOnPath && s.at[0] <= c.x1 + kOnPath;
        });
    }
    static std::string Where(const Sample& s) {
        std::ostringstream out;
        out << "(" << s.at[0] << ", " << s.at[1] << ", " << s.at[2] << (s.moving ? ") moving" : ") standing");
        return out.str();
    }
    void ExpectTheCutCutAsTheProgramAsks(const PausedCutCase& c) {
        std::string litOff;
        std::string litBack;
        std::string litAway;
        int lights = 0;
        for (std::size_t k = 1; k < samples.size(); ++k) {
            const Sample& a = samples[k - 1];
            const Sample& b = samples[k];
            if (!b.lit) continue;
            if (!a.lit) {
                ++lights;
                if ((b.moving && !c.firesOnTheWay) || !OnCut(b, c.cut)) litAway += " " + Where(b);
            }
            if (!OnCut(b, c.cut) && litOff.empty()) litOff = Where(b);
            if (a.lit && b.at[0] < a.at[0] - 0.02 && litBack.empty()) litBack = Where(a) + " to " + Where(b);
        }
        EXPECT_EQ(litOff, "") << "lit off the cut path";
        EXPECT_EQ(litBack, "") << "travelled lit backwards";
        EXPECT_EQ(litAway, "") << "lit first moving or off the cut path";
        EXPECT_LE(lights, c.lights) << "lit more often than the program needs";
        // Every stretch is cut lit from end to end, with no unlit gap over 1 mm: two lit samples
        // in a row on it cover what lies between them.
        for (const Stretch& stretch : c.cut) {
            std::vector<std::array<double, 2>> lit;
            for (std::size_t k = 1; k < samples.size(); ++k) {
                const Sample& a = samples[k - 1];
                const Sample& b = samples[k];
                if (!b.lit || !OnCut(b, {stretch})) continue;
                const bool both = a.lit && OnCut(a, {stretch});
                lit.push_back({both ? std::min(a.at[0], b.at[0]) : b.at[0],
                               both ? std::max(a.at[0], b.at[0]) : b.at[0]});
            }
            ASSERT_FALSE(lit.empty()) << "stretch " << stretch.x0 << " never cut lit";
            std::sort(lit.begin(), lit.end());
            double reach = lit.front()[1];
            EXPECT_LT(lit.front()[0], stretch.x0 + 1) << "cut lit only from X " << lit.front()[0];
            for (const std::array<double, 2>& piece : lit) {
                EXPECT_LE(piece[0] - reach, 1.0) << "an unlit gap after X " << reach;
                reach = std::max(reach, piece[1]);
            }
            EXPECT_GT(reach, stretch.x1 - 1) << "cut lit only to X " << reach;
        }
        const boardsim::BoardRecord record = h.Sim().Record();
        for (const boardsim::StartMismatch& wrong : record.Mismatches()) {
            // A height kept through the resume's first record: the program's next one starts at
            // its own.
            if (keptHeightRecord && wrong.segmentId != *keptHeightRecord &&
                std::fabs(wrong.distance - keptHeightBy) < kOnPath)
                continue;
            ADD_FAILURE() << "record " << wrong.segmentId << " started " << wrong.distance
                          << " mm from where the head stood";
        }
        EXPECT_FALSE(h.BoardOutput(1)) << "lit at the program's end";
    }

    FrameHarness h;
    std::vector<Sample> samples;
    std::optional<std::uint32_t> keptHeightRecord;
    double keptHeightBy = 0;
};

TEST_P(PausedCut, NothingTravelsLitButTheForwardCut) {
    const PausedCutCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(c.script(*this));
    ASSERT_NO_FATAL_FAILURE(Finish());

    ExpectTheCutCutAsTheProgramAsks(c);
}

using P = PausedCut;
const std::vector<Stretch> kOneCut = {{0, 100}};
const std::vector<Stretch> kTwoCuts = {{0, 40}, {60, 100}};

bool Below(const std::array<double, 4>& p, double x) {
    return p[0] < x;
}

// clang-format off
// A reverse in the pause, and what goes on after it.
const PausedCutCase kReverses[] = {
    // A reverse from a lit pause puts the torch out first; the resume lights it where the feed
    // opens on the cut, or leaves it to the program's M3.
    {"ReverseOnTheCut", kOneContour, kOneCut, 2, false, [](P& t) {
        ASSERT_NO_FATAL_FAILURE(t.LitPause(40));
        ASSERT_NO_FATAL_FAILURE(t.ReverseAndPauseWhen([](const auto& p) { return Below(p, 25); }));
        t.Resume();
    }},
    {"JogThenReverseOnTheCut", kOneContour, kOneCut, 2, false, [](P& t) {
        ASSERT_NO_FATAL_FAILURE(t.LitPause(40));
        ASSERT_NO_FATAL_FAILURE(t.JogAway());
        ASSERT_NO_FATAL_FAILURE(t.ReverseAndPauseWhen([](const auto& p) { return Below(p, 25); }));
        t.Resume();
    }},
    {"ReverseToTheStart", kOneContour, kOneCut, 2, false, [](P& t) {
        ASSERT_NO_FATAL_FAILURE(t.LitPause(40));
        ASSERT_NO_FATAL_FAILURE(t.ReverseToTheStart());
        t.Resume();
    }},
    {"ReverseIntoTheLeadIn", kOneContour, kOneCut, 2, false, [](P& t) {
        ASSERT_NO_FATAL_FAILURE(t.LitPause(40));
        ASSERT_NO_FATAL_FAILURE(t.ReverseAndPauseWhen([](const auto& p) { return p[1] < 7; }));
        t.Resume();
    }},
    {"JogThenReverseIntoTheLeadIn", kOneContour, kOneCut, 2, false, [](P& t) {
        ASSERT_NO_FATAL_FAILURE(t.LitPause(40));
        ASSERT_NO_FATAL_FAILURE(t.JogAway());
        ASSERT_NO_FATAL_FAILURE(t.ReverseAndPauseWhen([](const auto& p) { return p[1] < 7; }));
        t.Resume();
    }},
    // Paused in a reverse's first record: the resume goes on forward from the head.
    {"ReversePausedInItsFirstRecord", kOneContour, kOneCut, 2, false, [](P& t) {
        ASSERT_NO_FATAL_FAILURE(t.LitPause(40));
        ASSERT_NO_FATAL_FAILURE(t.ReverseAndPauseWhen([](const auto& p) { return Below(p, 37); }));
        t.Resume();
    }},
    {"JogThenReversePausedInItsFirstRecord", kOneContour, kOneCut, 2, false, [](P& t) {
        ASSERT_NO_FATAL_FAILURE(t.LitPause(40));
        ASSERT_NO_FATAL_FAILURE(t.JogAway());
        ASSERT_NO_FATAL_FAILURE(t.ReverseAndPauseWhen([](const auto& p) { return Below(p, 37); }));
        t.Resume();
    }},
    // Reversed back into the contour before: the rerun puts the torch out at that contour's M5,
    // and the next contour's M3 lights it again.
    {"ReverseIntoTheContourBefore", kTwoContours, kTwoCuts, 4, false, [](P& t) {
        ASSERT_NO_FATAL_FAILURE(t.LitPause(73));
        ASSERT_NO_FATAL_FAILURE(t.ReverseAndPauseWhen([](const auto& p) { return Below(p, 24); }));
        t.Resume();
    }},
    {"JogThenReverseIntoTheContourBefore", kTwoContours, kTwoCuts, 4, false, [](P& t) {
        ASSERT_NO_FATAL_FAILURE(t.LitPause(73));
        ASSERT_NO_FATAL_FAILURE(t.JogAway());
        ASSERT_NO_FATAL_FAILURE(t.ReverseAndPauseWhen([](const auto& p) { return Below(p, 24); }));
        t.Resume();
    }},
};

// A move in the pause, and what goes on after it.
const PausedCutCase kMoves[] = {
    // A height moved in the pause: back to the pause point's height before the pierce; unlit, the
    // height is kept and the first record starts there; a reverse returns first.
    {"HeightMovedThenResume", kOneContour, kOneCut, 2, false, [](P& t) {
        ASSERT_NO_FATAL_FAILURE(t.LitPause(40));
        ASSERT_NO_FATAL_FAILURE(t.MdiToHeight(4));
        t.Resume();
    }},
    {"HeightMovedUnlitThenResume", kUnlit, {}, 0, false, [](P& t) {
        t.Run();
        ASSERT_NO_FATAL_FAILURE(t.PauseWhen([](const auto& p) { return p[0] > 40; }));
        ASSERT_NO_FATAL_FAILURE(t.MdiToHeight(4));
        const std::size_t mark = t.h.PacketMark();
        t.Resume();
        ASSERT_TRUE(t.Pump([&] { return !t.h.SegmentRecordsSince(mark).empty(); }));
        const SegmentRecord first = t.h.SegmentRecordsSince(mark).front();
        EXPECT_NEAR(first.z0, 4, 1e-3) << "the first record does not start where the head stands";
        EXPECT_NEAR(first.z1, 4, 1e-3) << "the height moved in the pause is not kept";
        t.keptHeightRecord = first.segmentId;
        t.keptHeightBy = 3;
    }},
    {"HeightMovedThenReverse", kOneContour, kOneCut, 2, false, [](P& t) {
        ASSERT_NO_FATAL_FAILURE(t.LitPause(40));
        ASSERT_NO_FATAL_FAILURE(t.MdiToHeight(4));
        ASSERT_NO_FATAL_FAILURE(t.ReverseAndPauseWhen([](const auto& p) { return Below(p, 25); }));
        t.Resume();
    }},
    // A step no status has shown yet: what is asked then waits until the head stands.
    {"StepThenResume", kOneContour, kOneCut, 2, false, [](P& t) {
        ASSERT_NO_FATAL_FAILURE(t.LitPause(40));
        ASSERT_NO_FATAL_FAILURE(t.StepThen(&MyFrame::OnBtnPauseClicked));
    }},
    {"StepThenReverse", kOneContour, kOneCut, 2, false, [](P& t) {
        ASSERT_NO_FATAL_FAILURE(t.LitPause(40));
        ASSERT_NO_FATAL_FAILURE(t.StepThen(&MyFrame::OnBtnReverseClicked));
        ASSERT_TRUE(t.Pump([&] { return t.h.BoardMoving() && Below(t.Head(), 30); }));
        t.Click(&MyFrame::OnBtnPauseClicked);
        ASSERT_TRUE(t.Pump([&] { return t.Paused(); }));
        ASSERT_NO_FATAL_FAILURE(t.Settle());
        t.Resume();
    }},
    // A recut after a lost arc: from P, after the return of a jogged head; lit to the cut's end
    // and never after its M5.
    {"RecutAfterALostArc", kOneContour, kOneCut, 2, true, [](P& t) {
        ASSERT_NO_FATAL_FAILURE(t.LitPause(40));
        t.ArcLost();
        ASSERT_NO_FATAL_FAILURE(t.Recut());
    }},
    {"JogThenRecutAfterALostArc", kOneContour, kOneCut, 2, true, [](P& t) {
        ASSERT_NO_FATAL_FAILURE(t.LitPause(40));
        t.ArcLost();
        ASSERT_NO_FATAL_FAILURE(t.JogAway());
        ASSERT_NO_FATAL_FAILURE(t.Recut());
    }},
};
// clang-format on

std::string CaseName(const testing::TestParamInfo<PausedCutCase>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Reverses, PausedCut, testing::ValuesIn(kReverses), CaseName);
INSTANTIATE_TEST_SUITE_P(Moves, PausedCut, testing::ValuesIn(kMoves), CaseName);

}  // namespace
}  // namespace paused_cut_test
