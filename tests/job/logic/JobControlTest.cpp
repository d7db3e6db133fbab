// The job buttons' decisions as tables: the Run button by state, the pre-run checklist, the pause
// branch, the resume table with its displacement tests and its pierce, the Cancel action, the
// speeds of a single segment sent outside the feed and the torch around a program run.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/UiTexts.h"
#include "job/logic/DirectMove.h"
#include "job/logic/JobControl.h"
#include "link/WireFormat.h"

namespace {

// The rows that set several flags fix the order of the checks. An e-stop during a run still asks
// for the alarm reset, and a limit together with needsReset does too. needsReset without an alarm
// gives the soft reset even while paused, and only after that do running, paused or reversing turn
// the button into Cancel.
TEST(RunButton, AlarmsComeBeforeTheJobAndTheConnectionBeforeAll) {
    struct Case {
        const char* name;
        RunButtonInputs in;
        RunButtonAction expected;
    };
    // Starts from a connected machine, so a row names only what differs from idle. The two
    // disconnected rows go without it because a default RunButtonInputs is not connected.
    const auto with = [](auto set) {
        RunButtonInputs in;
        in.connected = true;
        set(in);
        return in;
    };
    const Case cases[] = {
        {"disconnected", RunButtonInputs{}, RunButtonAction::NoConnection},
        {"disconnected with an alarm",
         [] {
             RunButtonInputs in;
             in.eStopInput = true;
             return in;
         }(),
         RunButtonAction::NoConnection},
        {"idle", with([](RunButtonInputs&) {}), RunButtonAction::Run},
        {"e-stop", with([](RunButtonInputs& in) { in.eStopInput = in.isRunning = true; }),
         RunButtonAction::ResetWithAlarm},
        {"latched", with([](RunButtonInputs& in) { in.eStopLatched = true; }),
         RunButtonAction::ResetWithAlarm},
        {"limit Z with needsReset", with([](RunButtonInputs& in) { in.limitZ = in.needsReset = true; }),
         RunButtonAction::ResetWithAlarm},
        {"remote e-stop only", with([](RunButtonInputs& in) { in.needsReset = in.isPaused = true; }),
         RunButtonAction::SoftReset},
        {"running", with([](RunButtonInputs& in) { in.isRunning = true; }), RunButtonAction::Cancel},
        {"paused", with([](RunButtonInputs& in) { in.isPaused = true; }), RunButtonAction::Cancel},
        {"reversing", with([](RunButtonInputs& in) { in.reverseRunning = true; }), RunButtonAction::Cancel},
    };
    for (const Case& c : cases) EXPECT_EQ(SelectRunButtonAction(c.in), c.expected) << c.name;
}

TEST(RunButton, ThreadingCyclesAreFound) {
    // Makes one block per code; a negative code leaves the block's command as it is by default.
    const auto program = [](std::initializer_list<int> codes) {
        std::vector<GcodeBlock> blocks;
        for (int c : codes) {
            GcodeBlock b;
            if (c >= 0) b.command = {c, true};
            blocks.push_back(b);
        }
        return blocks;
    };
    EXPECT_FALSE(HasThreadingBlock({}));
    // 31, 34 and 75 are direct neighbours of the codes that count, so a range check in place of
    // the exact values 32, 33 and 76 would fail here. The threading code below stands between two
    // others, so looking at the first or last block alone is not enough.
    EXPECT_FALSE(HasThreadingBlock(program({0, 1, 2, 3, 4, -1, 31, 34, 75})));
    for (int c : {32, 33, 76}) EXPECT_TRUE(HasThreadingBlock(program({0, c, 1}))) << c;
}

// Loads only the three texts whose layout is tested. The other warnings have no text and come back
// as their keys, which is why the expected lists contain raw keys. UiTexts is shared, so it is
// emptied afterwards.
class PreRunChecklistTest : public testing::Test {
protected:
    void SetUp() override {
        // Both places take strings: the axis letter and the position, already formatted with two
        // decimals.
        UiTexts[wxT("warn.axis_not_zero")] = wxT("%s at %s");
        UiTexts[wxT("warn.prerun_header")] = wxT("Before the run:");
        UiTexts[wxT("warn.prerun_footer")] = wxT("Run anyway?");
    }
    void TearDown() override { UiTexts.clear(); }
};

TEST_F(PreRunChecklistTest, ListsWhatIsOffInItsOrder) {
    // Default inputs give an empty list, as checked below, so each assignment here is what brings
    // in one of the six lines. Z has no line of its own.
    ChecklistInputs all;
    all.x = -12.5;
    all.y = 3.0;
    all.thcOutputOn = false;
    all.arcMonitorEnabled = false;
    all.m3TouchOff = false;
    all.vdAlert = true;
    const std::vector<wxString> expected = {wxT("X at -12.50"),    wxT("Y at 3.00"),
                                            wxT("warn.thc_off"),   wxT("warn.arcmon_off"),
                                            wxT("warn.probe_off"), wxT("warn.thc_no_vd")};
    EXPECT_EQ(PreRunChecklist(all), expected);
    EXPECT_TRUE(PreRunChecklist(ChecklistInputs{}).empty());
    EXPECT_EQ(PreRunChecklistText({wxT("a"), wxT("b")}),
              wxT("Before the run:\n\n  - a\n  - b\n\nRun anyway?"));
}

TEST_F(PreRunChecklistTest, AnAxisCountsOnlyBeyondATenthOfAMillimetre) {
    struct Case {
        // Given in millimetres even when inches are shown: 63.5 becomes 63.5 / 25.4 = 2.50 in the
        // text.
        double x;
        bool inches;
        const wchar_t* line;  // null: no line
    };
    // The limit itself does not count: 0.1 and -0.1 give no line, 0.11 and -0.11 do, so the sign
    // plays no part in the check but is kept in the text.
    const Case cases[] = {
        {0.1, false, nullptr},         {-0.1, false, nullptr},     {0.11, false, L"X at 0.11"},
        {-0.11, false, L"X at -0.11"}, {25.4, true, L"X at 1.00"}, {0.1, true, nullptr},
        {63.5, true, L"X at 2.50"},
    };
    for (const Case& c : cases) {
        ChecklistInputs in;
        in.x = c.x;
        in.inches = c.inches;
        const std::vector<wxString> lines = PreRunChecklist(in);
        if (c.line == nullptr) {
            EXPECT_TRUE(lines.empty()) << c.x;
        } else {
            // Stops this test before element 0 of an empty list is read.
            ASSERT_EQ(lines.size(), 1u) << c.x;
            EXPECT_EQ(lines[0], wxString(c.line)) << c.x;
        }
    }
    ChecklistInputs z;
    z.y = 0.1;
    EXPECT_TRUE(PreRunChecklist(z).empty());  // Z is never checked; Y at the limit neither
}

// The rows with several flags show the order. Any pending pause, resume or stop comes first and
// swallows the press. A macro counts only while the job runs and is not paused, and then it goes
// before a reverse. A reverse goes before paused, and paused before running, so a job that is both
// running and paused resumes.
TEST(PauseBranchTable, FirstConditionThatHoldsWins) {
    struct Case {
        const char* name;
        PauseInputs in;
        PauseBranch expected;
    };
    const auto with = [](auto set) {
        PauseInputs in;
        set(in);
        return in;
    };
    const Case cases[] = {
        {"idle", PauseInputs{}, PauseBranch::None},
        {"running", with([](PauseInputs& in) { in.isRunning = true; }), PauseBranch::Forward},
        {"pause pending", with([](PauseInputs& in) { in.pausePend = in.isRunning = in.macroRunning = true; }),
         PauseBranch::AntiSpam},
        {"resume pending", with([](PauseInputs& in) { in.resumePend = in.isPaused = true; }),
         PauseBranch::AntiSpam},
        {"stop pending", with([](PauseInputs& in) { in.stopPend = in.isRunning = true; }),
         PauseBranch::AntiSpam},
        {"macro", with([](PauseInputs& in) { in.isRunning = in.macroRunning = in.reverseRunning = true; }),
         PauseBranch::Macro},
        {"macro while paused",
         with([](PauseInputs& in) { in.isRunning = in.isPaused = in.macroRunning = true; }),
         PauseBranch::Resume},
        {"macro, not running", with([](PauseInputs& in) { in.macroRunning = true; }), PauseBranch::None},
        {"reverse", with([](PauseInputs& in) { in.reverseRunning = in.isPaused = true; }),
         PauseBranch::Reverse},
        {"paused", with([](PauseInputs& in) { in.isPaused = in.isRunning = true; }), PauseBranch::Resume},
    };
    for (const Case& c : cases) EXPECT_EQ(SelectPauseBranch(c.in), c.expected) << c.name;
}

TEST(ResumeTable, EveryRowOfTheTable) {
    struct Case {
        // In the order of the first five members of ResumeInputs, which are filled by position
        // below. All are bool, so swapping two of them would still compile and silently test
        // another row.
        bool fromRev, found, displaced, drained, macroEvent;
        ResumeMode mode;
        bool returnMove;
    };
    using M = ResumeMode;
    // After a reverse, the boundary alone decides between flushing and aborting; displacement only
    // adds the return. Without a reverse, a macro pause needs no boundary: moved and not found
    // still gives Plain with a return. The same inputs without the macro event give Abort, because
    // the job would have to be fed again from a boundary that is gone.
    const Case cases[] = {
        // after a reverse: always fed again from the boundary
        {true, true, false, false, false, M::Flush, false},
        {true, true, true, false, true, M::Flush, true},
        {true, false, true, true, false, M::Abort, false},
        // nothing moved, nothing drained: the held queue goes on
        {false, false, false, false, false, M::Plain, false},
        {false, true, false, false, true, M::Plain, false},
        // a macro pause never flushes; it returns when moved
        {false, false, true, false, true, M::Plain, true},
        {false, true, false, true, true, M::Plain, false},
        // moved or drained otherwise: fed again from the boundary, when it is still there
        {false, true, true, false, false, M::Flush, true},
        {false, true, false, true, false, M::Flush, false},
        {false, false, false, true, false, M::Abort, false},
        {false, false, true, false, false, M::Abort, false},
    };
    for (const Case& c : cases) {
        const ResumeDecision d = SelectResume({c.fromRev, c.found, c.displaced, c.drained, c.macroEvent});
        EXPECT_EQ(d.mode, c.mode) << c.fromRev << c.found << c.displaced << c.drained << c.macroEvent;
        EXPECT_EQ(d.returnToAnchor, c.returnMove)
            << c.fromRev << c.found << c.displaced << c.drained << c.macroEvent;
    }
}

// Paused while its plan was computed: no boundary in the buffer, but nothing of it on the board
// either, so the job goes on from its start (after the return when moved) instead of never.
TEST(ResumeTable, AJobPausedBeforeItsFirstRecordGoesOnFromItsStart) {
    struct Case {
        const char* name;
        bool fromRev, found, displaced, drained;
        ResumeMode mode;
        bool returnMove;
    };
    using M = ResumeMode;
    // These rows would abort without nothingFed, except the one whose boundary is found, which is
    // flushed as usual. A reverse is not rescued by the flag: with its boundary missing it still
    // aborts.
    const Case cases[] = {
        {"drained", false, false, false, true, M::Plain, false},
        {"moved", false, false, true, false, M::Plain, true},
        {"moved and drained", false, false, true, true, M::Plain, true},
        {"boundary found", false, true, true, true, M::Flush, true},
        {"after a reverse", true, false, true, true, M::Abort, false},
    };
    for (const Case& c : cases) {
        ResumeInputs in{c.fromRev, c.found, c.displaced, c.drained, false};
        // Set by name since it lies outside the five positional members; left alone it stays
        // false, as the table above relies on.
        in.nothingFed = true;
        const ResumeDecision d = SelectResume(in);
        EXPECT_EQ(d.mode, c.mode) << c.name;
        EXPECT_EQ(d.returnToAnchor, c.returnMove) << c.name;
    }
}

// Paused right after Run: records went out, but the board's last executed one (the rise's) is
// older than all of them. The board may hold some: they are flushed and the whole job fed again.
TEST(ResumeTable, AJobPausedBeforeItsFirstRecordRanIsFedAgainFromItsStart) {
    struct Case {
        const char* name;
        bool fromRev, displaced, drained;
        ResumeMode mode;
        // fromStart expects the feed to begin at the first record of the buffer, as no boundary
        // inside it can say where to go on.
        bool returnMove, fromStart;
    };
    using M = ResumeMode;
    // Unlike a job of which nothing was fed, a drained or moved one is flushed here. If it was
    // merely held, the board's queue simply goes on and no restart is asked for. A reverse aborts
    // here too.
    const Case cases[] = {
        {"held", false, false, false, M::Plain, false, false},
        {"drained", false, false, true, M::Flush, false, true},
        {"moved", false, true, false, M::Flush, true, true},
        {"after a reverse", true, true, true, M::Abort, false, false},
    };
    for (const Case& c : cases) {
        // The boundary is passed as not found in every row: it is older than the buffer, and
        // boundaryBeforeBuffer is what tells this apart from a boundary that was lost.
        ResumeInputs in{c.fromRev, false, c.displaced, c.drained, false};
        in.boundaryBeforeBuffer = true;
        const ResumeDecision d = SelectResume(in);
        EXPECT_EQ(d.mode, c.mode) << c.name;
        EXPECT_EQ(d.returnToAnchor, c.returnMove) << c.name;
        EXPECT_EQ(d.fromBufferStart, c.fromStart) << c.name;
    }
}

// A cut lit at the pause whose torch is off at the resume, and whose feed opens on a cut the
// program cuts lit, is pierced again at the pause point, whatever the mode; a torch still lit, a
// pause that began unlit, a feed that opens before the program's M3 or on its M5, or a resume that
// does nothing never pierce. A height moved in the pause is returned before a pierce (by the flush
// path) and kept without one.
TEST(ResumeTable, APauseLitAndOffNowPiercesAgain) {
    struct Case {
        const char* name;
        ResumeInputs in;
        // A pierce needs the first true, the second false and the third true, and a mode other
        // than Abort. The rows turn one of them at a time to show that each can prevent it.
        bool litAtPause, torchLit, feedCutsLit;
        ResumeMode mode;
        bool returnMove, pierce;
    };
    using M = ResumeMode;
    const ResumeInputs held{};
    const ResumeInputs moved{false, true, true, false, false};
    const ResumeInputs macroMoved{false, false, true, false, true};
    const ResumeInputs reversed{true, true, false, false, false};
    const ResumeInputs lost{false, false, true, false, false};
    // Only the height differs: the boundary is found and displaced stays false. The same held job
    // then depends on the pierce. With one, the mode turns from Plain to Flush and the head
    // returns first; without one, it stays Plain and the new height is kept.
    ResumeInputs heightMoved{false, true, false, false, false};
    heightMoved.zMoved = true;
    ResumeInputs reversedHeightMoved = reversed;
    reversedHeightMoved.zMoved = true;
    // Nothing of the job is on the board, so there is nothing to flush: the mode stays Plain even
    // with a pierce, while the return is still made.
    ResumeInputs nothingFedHeightMoved{};
    nothingFedHeightMoved.nothingFed = true;
    nothingFedHeightMoved.zMoved = true;
    const Case cases[] = {
        {"held, lit and off now", held, true, false, true, M::Plain, false, true},
        {"held, still lit", held, true, true, true, M::Plain, false, false},
        {"held, begun unlit", held, false, false, true, M::Plain, false, false},
        {"held, begun unlit, lit by hand", held, false, true, true, M::Plain, false, false},
        {"held, the feed opens before the M3", held, true, false, false, M::Plain, false, false},
        {"moved, lit and off now", moved, true, false, true, M::Flush, true, true},
        {"moved, begun unlit", moved, false, false, true, M::Flush, true, false},
        {"moved, only the M5 left", moved, true, false, false, M::Flush, true, false},
        {"macro pause moved, lit and off now", macroMoved, true, false, true, M::Plain, true, true},
        {"after a reverse, lit and off now", reversed, true, false, true, M::Flush, false, true},
        {"after a reverse, still lit", reversed, true, true, true, M::Flush, false, false},
        {"after a reverse into the lead-in", reversed, true, false, false, M::Flush, false, false},
        {"boundary lost, lit and off now", lost, true, false, true, M::Abort, false, false},
        {"height moved, lit and off now", heightMoved, true, false, true, M::Flush, true, true},
        {"height moved, begun unlit", heightMoved, false, false, true, M::Plain, false, false},
        {"height moved, still lit", heightMoved, true, true, true, M::Plain, false, false},
        {"height moved, only the M5 left", heightMoved, true, false, false, M::Plain, false, false},
        {"height moved after a reverse, lit and off now", reversedHeightMoved, true, false, true, M::Flush,
         true, true},
        {"height moved after a reverse, begun unlit", reversedHeightMoved, false, false, true, M::Flush,
         false, false},
        {"height moved, nothing fed, lit and off now", nothingFedHeightMoved, true, false, true, M::Plain,
         true, true},
    };
    for (const Case& c : cases) {
        // A copy, because several rows share the same named inputs and the three torch flags
        // differ between them.
        ResumeInputs in = c.in;
        in.litAtPause = c.litAtPause;
        in.torchLit = c.torchLit;
        in.feedCutsLit = c.feedCutsLit;
        const ResumeDecision d = SelectResume(in);
        EXPECT_EQ(d.mode, c.mode) << c.name;
        EXPECT_EQ(d.returnToAnchor, c.returnMove) << c.name;
        EXPECT_EQ(d.pierce, c.pierce) << c.name;
    }
}

// The resume lights the torch only where the program cuts lit: on a cutting move after its M3 or
// M4 and before its M5.
TEST(ResumeTable, TheProgramCutsLitFromItsM3ToItsM5OnCuttingMovesOnly) {
    // Code 0 is a rapid, 1 a line and 2 an arc, the meanings the index list below uses.
    const auto move = [](int code) {
        MotionSegment s;
        s.kind = 1;
        s.code = code;
        return s;
    };
    const auto mcode = [](int code) {
        MotionSegment s;
        s.isMcode = 1;
        s.code = code;
        return s;
    };
    MotionSegment dwell;
    dwell.isDwell = 1;
    // 0 rapid, 1 descent, 2 M3, 3 dwell, 4 cut, 5 M7, 6 cut, 7 M5, 8 rapid, 9 M4, 10 rapid,
    // 11 cut, 12 M30
    const std::vector<MotionSegment> path = {move(0),  move(1), mcode(3), dwell,   move(1), mcode(7), move(1),
                                             mcode(5), move(0), mcode(4), move(0), move(2), mcode(30)};
    struct Case {
        const char* name;
        std::uint32_t from;
        bool lit;
    };
    // The answer depends on what came before the index as well as on the record there. Index 10
    // follows the M4 at 9, so the torch is lit, but the record is a rapid and the answer is no;
    // the arc at 11 gives yes. The M3 at 2 gives no because feeding it lights the torch anyway. At
    // 3 the M3 is already behind the feed, so only a pierce can light it.
    const Case cases[] = {
        {"the lead-in's rapid", 0, false},
        {"the descent before the M3", 1, false},
        {"the M3 itself (it lights the torch)", 2, false},
        {"the pierce's dwell", 3, true},
        {"the cut", 4, true},
        {"an M code that is no torch event", 5, true},
        {"the contour's last cut", 6, true},
        {"only the M5 left", 7, false},
        {"the rapid after the M5", 8, false},
        {"a rapid the program travels lit", 10, false},
        {"an arc after an M4", 11, true},
        {"only the program's end left", 12, false},
        {"past the end", 13, false},
        {"far past the end", 99, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ProgramCutsLitAt(path, c.from), c.lit) << c.name;
    EXPECT_FALSE(ProgramCutsLitAt({}, 0));
    // Where the cut a feed goes on with ends: its M5, the program's end, or nowhere.
    EXPECT_EQ(CutEndIndex(path, 4), 7u);
    // Starting on the M5 itself finds that same M5, not a later end.
    EXPECT_EQ(CutEndIndex(path, 7), 7u);
    // No M5 follows index 8, so the search passes the M4 at 9 and ends at the M30 at 12. From 13,
    // the size of the path, there is nothing left and the size comes back; an empty path likewise
    // gives 0.
    EXPECT_EQ(CutEndIndex(path, 8), 12u);
    EXPECT_EQ(CutEndIndex(path, 13), 13u);
    EXPECT_EQ(CutEndIndex({}, 0), 0u);
}

// A pause counts as lit when output 1 may be on as it is confirmed; one that ends a reverse keeps
// what the pause the reverse started from had.
TEST(ResumeTable, ACutIsLitAtThePauseAsItsTorchOrItsReversesPauseWas) {
    // The arguments are whether the torch may be on now, whether this pause ends a reverse, and
    // whether the pause before that reverse was lit. The third counts only with the second, so the
    // next line is false despite it. A torch that may be on now is enough alone, as the last line
    // shows.
    EXPECT_TRUE(CutLitAtPause(true, false, false));
    EXPECT_FALSE(CutLitAtPause(false, false, true));
    EXPECT_TRUE(CutLitAtPause(false, true, true));
    EXPECT_FALSE(CutLitAtPause(false, true, false));
    EXPECT_TRUE(CutLitAtPause(true, true, false));
}

TEST(ResumeTable, ThePierceDwellIsTheTorchTimeInMillisecondsNeverBelowNought) {
    EXPECT_EQ(PierceDwellMs(300), 300);
    EXPECT_EQ(PierceDwellMs(0.5), 0.5);
    EXPECT_EQ(PierceDwellMs(0), 0);
    EXPECT_EQ(PierceDwellMs(-20), 0);
    // Values that are not finite give no dwell. Limiting to zero from below would not be enough,
    // since positive infinity would pass and the pierce would never end.
    EXPECT_EQ(PierceDwellMs(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(PierceDwellMs(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(PierceDwellMs(-std::numeric_limits<double>::infinity()), 0);
}

TEST(ResumeTable, AForwardJobGoesOnAfterItsBoundaryAReversedOneOnTheLineTheHeadStandsOn) {
    // Fifteen lines of 1 mm along X, line k running from k to k + 1, so the whole part of an X
    // position names the line it lies on.
    std::vector<MotionSegment> path(15);
    for (std::size_t k = 0; k < path.size(); ++k) {
        path[k].kind = 1;
        path[k].code = 1;
        path[k].x0 = static_cast<double>(k);
        path[k].x1 = static_cast<double>(k + 1);
    }
    // A forward job has finished its boundary record, so it goes on with the next one: 13 gives 14
    // and 0 gives 1.
    EXPECT_EQ(ResumeFeedIndex(path, 13, false, {14.5, 0, 0}), 14u);
    EXPECT_EQ(ResumeFeedIndex(path, 0, false, {0.5, 0, 0}), 1u);
    EXPECT_EQ(ResumeFeedIndex(path, 13, true, {13, 0, 0}), 13u);    // held at the boundary's start
    EXPECT_EQ(ResumeFeedIndex(path, 13, true, {12.5, 0, 0}), 12u);  // on into the line below
}

TEST(ResumeTable, DisplacementIsFiveHundredthsInXYAndZAlone) {
    EXPECT_FALSE(DisplacedInXY(0.049, 0));
    EXPECT_FALSE(DisplacedInXY(0.03, -0.039));
    // The distance counts, not the single axes: 0.03 and 0.041 are each below 0.05 but together
    // make about 0.0508. The pair above, 0.03 and 0.039, makes about 0.0492 and stays within the
    // limit.
    EXPECT_TRUE(DisplacedInXY(0.03, 0.041));
    EXPECT_TRUE(DisplacedInXY(0, -0.051));
    // The first argument says whether X or Y moved too. Once it is true, no height change makes
    // the jog a Z-only one, not even 5 mm. The sign of the height change does not matter.
    EXPECT_FALSE(ZOnlyJog(false, 0.049));
    EXPECT_TRUE(ZOnlyJog(false, -0.051));
    EXPECT_FALSE(ZOnlyJog(true, 5));
}

// A pending stop, pause or question swallows the press whatever else is set. A paused machine asks
// at once, even for an MDI line, so an MDI move is stopped directly only while it is not paused.
// Everything left, a reverse without isRunning included, is paused first and asked about
// afterwards.
TEST(CancelTable, AntiSpamThenMdiThenPausedThenRunning) {
    struct Case {
        const char* name;
        CancelInputs in;
        CancelAction expected;
    };
    const auto with = [](auto set) {
        CancelInputs in;
        set(in);
        return in;
    };
    const Case cases[] = {
        {"running", with([](CancelInputs& in) { in.isRunning = true; }), CancelAction::PauseThenAsk},
        {"reversing (not running)", CancelInputs{}, CancelAction::PauseThenAsk},
        {"paused", with([](CancelInputs& in) { in.isPaused = in.isRunning = true; }), CancelAction::AskNow},
        {"MDI move", with([](CancelInputs& in) { in.mdiActive = in.isRunning = true; }),
         CancelAction::StopMdiMove},
        {"MDI line while paused",
         with([](CancelInputs& in) { in.mdiActive = in.isRunning = in.isPaused = true; }),
         CancelAction::AskNow},
        {"stop pending", with([](CancelInputs& in) { in.stopPend = in.isRunning = true; }),
         CancelAction::AntiSpam},
        {"pause pending", with([](CancelInputs& in) { in.pausePend = in.mdiActive = in.isRunning = true; }),
         CancelAction::AntiSpam},
        {"question pending", with([](CancelInputs& in) { in.cancelConfirmPend = in.isPaused = true; }),
         CancelAction::AntiSpam},
    };
    for (const Case& c : cases) EXPECT_EQ(SelectCancelAction(c.in), c.expected) << c.name;
}

TEST(SingleSegment, PlannedSpeedsGoAsTheyAreOthersAtTheFallback) {
    struct Case {
        const char* name;
        int code;
        double vStart, vEnd, feed;
        double rapid;  // the axis-limited speed of the move
        int feedMode;
        // In mm per minute, while the speeds sent are in mm per second: 600 gives 600 / 60 = 10.
        double defaultFeed;
        std::uint16_t flags;
        double sentStart, sentEnd, sentFeed, fallback;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A planned move keeps its speeds, and only the fallback depends on its kind: 9 for the cut,
    // its own feed, and 100 for the rapid, the axis-limited speed. A move without speeds is sent
    // with the fallback as its feed. The fallback never drops below 1 mm/min, that is 1/60 mm/s,
    // so a modal feed of 0.2, another feed mode, a NaN or a zero axis speed all end there instead
    // of giving a move that cannot advance.
    const Case cases[] = {
        {"planned cut", 1, 5, 7, 9, 100, 0, 600, 0, 5, 7, 9, 9},
        {"planned rapid", 0, 0, 0, 80, 100, 0, 600, kSegmentFlagRapid, 0, 0, 80, 100},
        {"cut without speeds", 1, 0, 0, 0, 100, 0, 600, 0, 0, 0, 10, 10},
        {"cut below 1 mm/min", 1, 0, 0, 0, 100, 0, 0.2, 0, 0, 0, 1.0 / 60, 1.0 / 60},
        {"another feed mode", 1, 0, 0, 0, 100, 1, 600, 0, 0, 0, 1.0 / 60, 1.0 / 60},
        {"rapid without speeds", 0, 0, 0, 0, 100, 0, 600, kSegmentFlagRapid, 0, 0, 100, 100},
        {"rapid without axis speeds", 0, 0, 0, 0, 0, 0, 600, kSegmentFlagRapid, 0, 0, 1.0 / 60, 1.0 / 60},
        {"rapid of no length", 0, -1, 0, 0, 0, 0, 600, kSegmentFlagRapid, 0, 0, 1.0 / 60, 1.0 / 60},
        {"modal feed not a number", 1, 0, 0, 0, 100, 0, nan, 0, 0, 0, 1.0 / 60, 1.0 / 60},
    };
    for (const Case& c : cases) {
        MotionSegment s;
        s.code = c.code;
        s.vStart = c.vStart;
        s.vEnd = c.vEnd;
        s.feed = c.feed;
        const SingleSegmentSend send = SingleSegmentSpeeds(s, c.rapid, c.feedMode, c.defaultFeed);
        EXPECT_EQ(send.flags, c.flags) << c.name;
        EXPECT_DOUBLE_EQ(send.vStart, c.sentStart) << c.name;
        EXPECT_DOUBLE_EQ(send.vEnd, c.sentEnd) << c.name;
        EXPECT_DOUBLE_EQ(send.feed, c.sentFeed) << c.name;
        EXPECT_DOUBLE_EQ(send.fallback, c.fallback) << c.name;
    }
}

// Whether a program run switches the torch off at its start and end, and when the board is seen
// to have done it.
TEST(TorchAroundARun, LitUnlessSeenOffAndOffOnlyOnceShownSo) {
    struct Case {
        const char* name;
        TorchView t;
        bool mayBeLit;
        bool seenOff;
    };
    // Ties the last member to whether a command is awaited. The "given up" row is written out
    // because it needs that member true with nothing awaited any more.
    const auto view = [](bool have, bool on, std::optional<bool> awaited) {
        return TorchView{have, on, awaited, awaited.has_value()};
    };
    // The two answers are not opposites. With an OFF on its way both are false: no second OFF is
    // needed, yet the torch is not seen off until a status shows it off and nothing is awaited.
    // Before any status the torch may be lit, and an ON on its way outweighs a status that still
    // shows it off. After an OFF is given up, the shown state counts again.
    const Case cases[] = {
        {"no status yet", view(false, false, std::nullopt), true, false},
        {"shown off", view(true, false, std::nullopt), false, true},
        {"shown on", view(true, true, std::nullopt), true, false},
        {"an ON on its way", view(true, false, true), true, false},
        {"an OFF on its way", view(true, true, false), false, false},
        {"an OFF on its way, already shown", view(true, false, false), false, false},
        {"an OFF given up", TorchView{true, true, std::nullopt, true}, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TorchMayBeLit(c.t), c.mayBeLit) << c.name;
        EXPECT_EQ(TorchSeenOff(c.t), c.seenOff) << c.name;
    }
}

TEST(EventBanner, EachInterruptionItsKeyTheQuietOnesNone) {
    // An empty key means that no banner is shown. The last two rows use numbers outside the named
    // events, so an unexpected value must end quietly instead of reading past a table. An event
    // that takes the value 12 would need its own row in place of that one.
    const std::pair<JobEvent, const char*> cases[] = {
        {JobEvent::None, ""},
        {JobEvent::ArcLost, "banner.arc_lost"},
        {JobEvent::ArcNoFire, "banner.arc_nofire"},
        {JobEvent::ArcNoTransfer, "banner.arc_notransfer"},
        {JobEvent::Collision, "banner.collision"},
        {JobEvent::MacroFailed, "banner.macro_failed"},
        {JobEvent::MacroAbortedByPause, ""},
        {JobEvent::LinkLost, "banner.link_lost"},
        {JobEvent::SensorLost, "banner.thc_no_vd"},
        {JobEvent::RecordsLost, "banner.records_lost"},
        {JobEvent::CommandFailed, "banner.command_failed"},
        {JobEvent::RecordsSkipped, "banner.records_skipped"},
        {static_cast<JobEvent>(12), ""},
        {static_cast<JobEvent>(-1), ""},
    };
    for (const auto& [event, key] : cases)
        EXPECT_EQ(EventBannerKey(event), wxString(key)) << static_cast<int>(event);
}

}  // namespace
