// The status display's decisions as tables: the Run button's mode, the Pause, Reverse and Recut
// looks, the program-complete rule, the banner's case (the pending states included), its history
// and wheel, the THC view's texts, the preview crosshair's repaint and the recut's gate.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

#include "core/UiTexts.h"
#include "job/logic/Recut.h"
#include "job/logic/StatusDisplay.h"

namespace {

// Starts from a connected view and lets the row change what matters, so a row that needs no
// connection must build its own view.
JobView Job(const std::function<void(JobView&)>& set) {
    JobView v;
    v.connected = true;
    set(v);
    return v;
}

// An alarm or a needed reset comes first with mode 3, and each of them overrides a pause or a run.
// The mode numbers are labels, not ranks: a pause, mode 2, beats a reverse, mode 4, which in turn
// beats a plain run, mode 1.
TEST(StatusButtons, RunButtonModeTakesTheFirstStateThatHolds) {
    struct Case {
        const char* name;
        JobView v;
        std::int32_t mode;
        const char* key;
    };
    const Case cases[] = {
        {"idle", Job([](JobView&) {}), 0, "button.run"},
        {"running", Job([](JobView& v) { v.isRunning = true; }), 1, "button.cancel"},
        {"pausing", Job([](JobView& v) { v.isRunning = v.pausePend = true; }), 2, "button.cancel"},
        {"paused", Job([](JobView& v) { v.isPaused = true; }), 2, "button.cancel"},
        {"reversing while running", Job([](JobView& v) { v.isRunning = v.reverseRunning = true; }), 4,
         "button.cancel"},
        {"paused beats reversing", Job([](JobView& v) { v.isPaused = v.reverseRunning = true; }), 2,
         "button.cancel"},
        {"limit while paused", Job([](JobView& v) { v.isPaused = v.limitY = true; }), 3, "button.reset"},
        {"needs reset", Job([](JobView& v) { v.needsReset = true; }), 3, "button.reset"},
        {"latched e-stop while running", Job([](JobView& v) { v.eStopLatched = v.isRunning = true; }), 3,
         "button.reset"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunButtonMode(c.v), c.mode) << c.name;
        // The label is derived from the mode alone, so modes 1, 2 and 4 share the cancel text and
        // mode 3 offers the reset.
        EXPECT_EQ(RunButtonLabelKey(RunButtonMode(c.v)), wxString(c.key)) << c.name;
    }
}

TEST(StatusButtons, PauseAndReverseFollowTheJobAndWhatIsPending) {
    struct Case {
        const char* name;
        JobView v;
        std::int32_t pauseMode;
        const char* pauseKey;
        std::int32_t reverseMode;
    };
    // A reverse is offered, mode 1, only from a settled pause: a pending resume, stop or reset, or
    // a refused resume, takes it away. The label follows the pause even where the button is off,
    // as in the last row with mode 0 and the resume text.
    const Case cases[] = {
        {"idle", Job([](JobView&) {}), 0, "button.pause", 0},
        {"running", Job([](JobView& v) { v.isRunning = true; }), 1, "button.pause", 0},
        {"running, disconnected",
         [] {
             // Built by hand because Job() sets connected; without a connection even a running job
             // has its pause button at 0.
             JobView v;
             v.isRunning = true;
             return v;
         }(),
         0, "button.pause", 0},
        {"pausing", Job([](JobView& v) { v.isRunning = v.pausePend = true; }), 2, "button.pausing", 0},
        {"paused", Job([](JobView& v) { v.isPaused = true; }), 2, "button.resume", 1},
        {"resuming", Job([](JobView& v) { v.isPaused = v.resumePend = true; }), 2, "button.resume", 0},
        {"paused, stop pending", Job([](JobView& v) { v.isPaused = v.stopPend = true; }), 2, "button.resume",
         0},
        {"paused, reset pending", Job([](JobView& v) { v.isPaused = v.resetPend = true; }), 2,
         "button.resume", 0},
        {"reversing", Job([](JobView& v) { v.isRunning = v.reverseRunning = true; }), 1, "button.pause", 2},
        // The board cut part of the path wrong: no resume, no reverse, only a run from a line.
        {"pausing, resume refused",
         Job([](JobView& v) { v.isRunning = v.pausePend = v.resumeRefused = true; }), 2, "button.pausing", 0},
        {"paused, resume refused", Job([](JobView& v) { v.isPaused = v.resumeRefused = true; }), 0,
         "button.resume", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PauseButtonMode(c.v), c.pauseMode) << c.name;
        EXPECT_EQ(PauseButtonLabelKey(c.v), wxString(c.pauseKey)) << c.name;
        EXPECT_EQ(ReverseButtonMode(c.v), c.reverseMode) << c.name;
    }
    // A recut phase other than 0 decides on its own and gives 2 even when a recut is not allowed;
    // in phase 0 the permission picks 1 or 0.
    EXPECT_EQ(RecutButtonMode(false, 0), 0);
    EXPECT_EQ(RecutButtonMode(true, 0), 1);
    EXPECT_EQ(RecutButtonMode(false, 3), 2);
}

// Two roads lead to completion: the current line reaching lastSourceIndex, or a program end that
// was seen. The first is closed once a manual move was made since Run, or when there is no source
// line at all (-1); the second stays open in both cases.
TEST(ProgramComplete, LineRuleOnlyWithoutAManualMoveAndOnlyOnceTheJobEnded) {
    const auto ended = [](const std::function<void(ProgramCompleteInputs&)>& set) {
        ProgramCompleteInputs in;
        in.prevRunning = true;
        in.lastSourceIndex = 12;
        set(in);
        return in;
    };
    struct Case {
        const char* name;
        ProgramCompleteInputs in;
        bool due;
    };
    const Case cases[] = {
        {"current line reached the last segment's", ended([](auto& in) { in.currentLine = 12; }), true},
        {"current line short of it", ended([](auto& in) { in.currentLine = 11; }), false},
        {"M30 reached short of it", ended([](auto& in) { in.currentLine = 3, in.programEndSeen = true; }),
         true},
        {"manual move since Run, at the last line", ended([](auto& in) {
             in.currentLine = 12;
             in.manualMoveSinceRun = true;
         }),
         false},
        {"manual move since Run, M2 reached", ended([](auto& in) {
             in.manualMoveSinceRun = true;
             in.programEndSeen = true;
         }),
         true},
        {"direct move only (line -1)", ended([](auto& in) { in.lastSourceIndex = -1; }), false},
        {"direct move only, end seen", ended([](auto& in) {
             in.lastSourceIndex = -1;
             in.programEndSeen = true;
         }),
         true},
        {"was not running", ended([](auto& in) {
             // From here on each row meets the line rule or has seen the program end, and one
             // condition alone holds the completion back.
             in.prevRunning = false;
             in.currentLine = 12;
         }),
         false},
        {"still running", ended([](auto& in) {
             in.isRunning = true;
             in.currentLine = 12;
         }),
         false},
        {"paused", ended([](auto& in) {
             in.isPaused = true;
             in.currentLine = 12;
         }),
         false},
        {"stopped", ended([](auto& in) {
             in.stop = true;
             in.programEndSeen = true;
         }),
         false},
        {"alarm", ended([](auto& in) {
             in.alarm = true;
             in.programEndSeen = true;
         }),
         false},
        {"after a reverse", ended([](auto& in) {
             in.fromRev = true;
             in.currentLine = 12;
         }),
         false},
        {"a recut runs", ended([](auto& in) {
             in.recutPhase = 2;
             in.currentLine = 12;
         }),
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(ProgramCompleteDue(c.in), c.due) << c.name;
}

// The completion latched at the end waits for the torch and the last record, and gives way to
// whatever comes first.
TEST(ProgramComplete, TheLatchWaitsForTheTorchAndTheLastRecordAndGivesWay) {
    struct Case {
        const char* name;
        CompletionInputs in;
        CompletionStep step;
    };
    // With nothing else changed the step is Show, so the defaults of CompletionInputs stand for a
    // torch seen off and all records executed. Each row spoils what it names.
    const auto latched = [](auto change) {
        CompletionInputs in;
        in.jobStands = true;
        change(in);
        return in;
    };
    const Case cases[] = {
        {"settled", latched([](auto&) {}), CompletionStep::Show},
        {"the torch command not yet seen", latched([](auto& in) { in.torchSeenOff = false; }),
         CompletionStep::Wait},
        // Records lost after the last M code: the session stops the job, it is no success.
        {"the last record sent not executed", latched([](auto& in) { in.allSentExecuted = false; }),
         CompletionStep::Wait},
        {"a new job, a stop or an alarm", latched([](auto& in) {
             // Both a lost job and a torch not yet seen off are given at once, to show that Drop
             // wins over Wait.
             in.jobStands = false;
             in.torchSeenOff = false;
         }),
         CompletionStep::Drop},
        {"running or paused again", latched([](auto& in) { in.jobAgain = true; }), CompletionStep::Drop},
    };
    for (const Case& c : cases) EXPECT_EQ(StepCompletion(c.in), c.step) << c.name;
}

TEST(BannerCases, AlarmsFirstThenStopThenThePendingStatesThenTheJob) {
    struct Case {
        const char* name;
        JobView v;
        bool notConfirmed;
        BannerCase expected;
        // The default lets a row leave the event out where it plays no part.
        JobEvent event = JobEvent::None;
    };
    // A needed reset ranks first, then the latched e-stop, then a limit. A stop is Cancelled
    // unless the event is RecordsLost or CommandFailed, which make it LinkFault. RecordsSkipped
    // turns a completed pause into LinkFault but leaves a pending one as Pausing, and an arc loss
    // leaves the pause as it is. A pending resume or stop outranks the pause it starts from.
    const Case cases[] = {
        {"idle", Job([](JobView&) {}), false, BannerCase::Idle},
        {"running", Job([](JobView& v) { v.isRunning = true; }), false, BannerCase::Running},
        {"pausing", Job([](JobView& v) { v.isRunning = v.pausePend = true; }), false, BannerCase::Pausing},
        {"pause not confirmed", Job([](JobView& v) { v.isRunning = v.pausePend = true; }), true,
         BannerCase::PauseNotConfirmed},
        {"paused", Job([](JobView& v) { v.isRunning = v.isPaused = true; }), false, BannerCase::Paused},
        {"resuming from a pause", Job([](JobView& v) { v.isRunning = v.isPaused = v.resumePend = true; }),
         false, BannerCase::Resuming},
        {"stopping", Job([](JobView& v) { v.isRunning = v.isPaused = v.stopPend = true; }), false,
         BannerCase::Stopping},
        {"reversing", Job([](JobView& v) { v.isRunning = v.reverseRunning = true; }), false,
         BannerCase::Reversing},
        {"cancelled", Job([](JobView& v) { v.stop = v.pausePend = true; }), false, BannerCase::Cancelled},
        {"limit over a pause", Job([](JobView& v) { v.limitZ = v.isPaused = true; }), false,
         BannerCase::Limit},
        {"latched e-stop over a limit", Job([](JobView& v) { v.eStopLatched = v.limitX = true; }), false,
         BannerCase::EStopLatched},
        {"needs reset over everything",
         Job([](JobView& v) { v.needsReset = v.eStopLatched = v.stop = true; }), false, BannerCase::EStop},
        {"stopped for lost records", Job([](JobView& v) { v.stop = true; }), false, BannerCase::LinkFault,
         JobEvent::RecordsLost},
        {"stopped for a command", Job([](JobView& v) { v.stop = true; }), false, BannerCase::LinkFault,
         JobEvent::CommandFailed},
        {"paused, the path cut wrong", Job([](JobView& v) { v.isRunning = v.isPaused = true; }), false,
         BannerCase::LinkFault, JobEvent::RecordsSkipped},
        {"pausing, the path cut wrong", Job([](JobView& v) { v.isRunning = v.pausePend = true; }), false,
         BannerCase::Pausing, JobEvent::RecordsSkipped},
        {"paused after an arc loss", Job([](JobView& v) { v.isRunning = v.isPaused = true; }), false,
         BannerCase::Paused, JobEvent::ArcLost},
        {"e-stop over a link fault", Job([](JobView& v) { v.eStopInput = v.stop = true; }), false,
         BannerCase::EStop, JobEvent::RecordsLost},
    };
    for (const Case& c : cases) {
        BannerInputs in;
        in.job = c.v;
        in.pauseNotConfirmed = c.notConfirmed;
        in.eventCode = c.event;
        EXPECT_EQ(SelectBannerCase(in), c.expected) << c.name;
    }
}

TEST(BannerCases, TextsCarryTheLimitAxesTheEventAndTheAlert) {
    BannerInputs in;
    // Each active axis adds its letter and a space, hence the trailing space; Y is not active and
    // leaves no gap.
    in.job.limitX = in.job.limitZ = true;
    EXPECT_EQ(BannerCaseText(BannerCase::Limit, in), Tr(wxT("banner.limit")) + wxT("X Z "));

    in = BannerInputs{};
    // The paused text is put together in a fixed order, the state, then the event, then the
    // missing-readings alert, joined by the same dash. With neither event nor alert the state
    // stands alone.
    in.eventCode = JobEvent::ArcLost;
    in.vdAlert = true;
    EXPECT_EQ(BannerCaseText(BannerCase::Paused, in), Tr(wxT("banner.paused_jog_allowed")) + wxT("  -  ") +
                                                          Tr(wxT("banner.arc_lost")) + wxT("  -  ") +
                                                          Tr(wxT("banner.thc_no_vd")));
    in.eventCode = JobEvent::SensorLost;  // the event already names the missing readings
    EXPECT_EQ(BannerCaseText(BannerCase::Paused, in),
              Tr(wxT("banner.paused_jog_allowed")) + wxT("  -  ") + Tr(wxT("banner.thc_no_vd")));
    in.eventCode = JobEvent::None;
    in.vdAlert = false;
    EXPECT_EQ(BannerCaseText(BannerCase::Paused, in), Tr(wxT("banner.paused_jog_allowed")));

    // alertShows replaces the whole text for Running and Idle, where vdAlert above was added
    // behind the paused text. It is still set for the two checks after them, which shows that
    // Reversing and Stopping ignore it.
    in.alertShows = true;
    EXPECT_EQ(BannerCaseText(BannerCase::Running, in), Tr(wxT("banner.thc_no_vd_alert")));
    EXPECT_EQ(BannerCaseText(BannerCase::Idle, in), Tr(wxT("banner.thc_no_vd_alert")));
    EXPECT_EQ(BannerCaseText(BannerCase::Reversing, in), wxString(wxT("REVERSE")));
    EXPECT_TRUE(BannerCaseText(BannerCase::Stopping, in).empty());

    // A link fault names itself and, when known, the line to run from.
    in = BannerInputs{};
    const std::tuple<JobEvent, std::int32_t, wxString> faults[] = {
        {JobEvent::RecordsSkipped, 17, TrFormat(wxT("banner.records_skipped_line"), 17)},
        {JobEvent::RecordsSkipped, -1, Tr(wxT("banner.records_skipped"))},
        {JobEvent::RecordsLost, 0, TrFormat(wxT("banner.records_lost_line"), 0)},
        {JobEvent::RecordsLost, -1, Tr(wxT("banner.records_lost"))},
        {JobEvent::CommandFailed, -1, Tr(wxT("banner.command_failed"))},
    };
    for (const auto& [event, line, text] : faults) {
        in.eventCode = event;
        in.runFromLine = line;
        EXPECT_EQ(BannerCaseText(BannerCase::LinkFault, in), text) << static_cast<int>(event) << " " << line;
    }
    EXPECT_TRUE(BannerCaseIsLinkFault(BannerCase::LinkFault));
    EXPECT_FALSE(BannerCaseIsLinkFault(BannerCase::Cancelled));

    // The first two arguments must be true, while acknowledged, alarm and paused each suppress the
    // alert. Each line after this one changes a single argument from this passing set.
    EXPECT_TRUE(VdAlertShows(true, true, false, false, false, false));
    EXPECT_FALSE(VdAlertShows(true, true, true, false, false, false)) << "acknowledged";
    EXPECT_FALSE(VdAlertShows(true, false, false, false, false, false)) << "THC output off";
    EXPECT_FALSE(VdAlertShows(true, true, false, false, false, true)) << "paused";
    EXPECT_FALSE(VdAlertShows(true, true, false, true, false, false)) << "alarm";
}

TEST(BannerHistory, KeepsFortyDistinctTextsAndTheWheelWalksThem) {
    BannerHistory h;
    // An empty text and a repeat of the last entry are dropped, so these three calls leave one
    // entry.
    NoteBannerText(h, wxT("a"));
    NoteBannerText(h, wxT(""));
    NoteBannerText(h, wxT("a"));  // equal to the last entry: not appended again
    EXPECT_EQ(h.entries.size(), 1u);
    // The loop brings the total to 46 texts, a and t0 to t44. With room for 40 the oldest six, a
    // and t0 to t4, go, so t5 is in front.
    for (int i = 0; i < 45; ++i) NoteBannerText(h, wxString::Format("t%d", i));
    ASSERT_EQ(h.entries.size(), kBannerHistoryMax);
    EXPECT_EQ(h.entries.front(), wxString(wxT("t5")));
    EXPECT_EQ(h.entries.back(), wxString(wxT("t44")));

    // The number counts steps back from the newest entry. One step back in 40 is position 39; 500
    // is held at the oldest, position 1. Zero is the live text and carries no position.
    EXPECT_EQ(FormatBannerHistory(h, 0), wxString(wxT("t44")));
    EXPECT_EQ(FormatBannerHistory(h, 1), wxString(wxT("[39/40]  t43")));
    EXPECT_EQ(FormatBannerHistory(h, 500), wxString(wxT("[1/40]  t5")));

    // A positive turn goes one entry back, a negative one towards the live text, and both ends
    // hold: -120 leaves 0 at 0, and 60 turns stop at 39, the last index of 40.
    std::int32_t cursor = 0;
    cursor = StepBannerCursor(cursor, -120, h.entries.size());
    EXPECT_EQ(cursor, 0);
    for (int i = 0; i < 60; ++i) cursor = StepBannerCursor(cursor, 120, h.entries.size());
    EXPECT_EQ(cursor, 39);
    // A turn of 0 moves the same way as a negative one, so the cursor steps from 39 to 38.
    cursor = StepBannerCursor(cursor, 0, h.entries.size());
    EXPECT_EQ(cursor, 38);

    // Three back from t44 is t41, at position 40 - 3 = 37.
    h.cursor = 3;
    EXPECT_EQ(BannerOverrideText(h), wxString(wxT("[37/40]  t41")));
    NoteBannerText(h, wxT("new"));  // a new live text returns the cursor to it
    EXPECT_EQ(h.cursor, 0);
    EXPECT_TRUE(BannerOverrideText(h).empty());
}

TEST(ThcView, VoltagePercentAndStatus) {
    struct Case {
        bool fresh;
        float volts;
        float setpoint;
        const char* text;
    };
    // 118 / 110 is 107.3 percent and shows as 107. A setpoint of 1 or 0 gives 0% in place of the
    // quotient, which for 1 would be 11800. 54.96 rounds to 55.0, and its share of 49.96 percent
    // to 50. Without fresh readings neither number is shown.
    const Case cases[] = {
        {true, 118.0f, 110.0f, "118.0 V   (107%)"}, {true, 118.0f, 1.0f, "118.0 V   (0%)"},
        {true, 118.0f, 0.0f, "118.0 V   (0%)"},     {true, 54.96f, 110.0f, "55.0 V   (50%)"},
        {false, 118.0f, 110.0f, "--- V"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThcVoltageText(c.fresh, c.volts, c.setpoint), wxString(c.text)) << c.text;

    // Reception is asked first, so a leftover correcting flag cannot show as active; after it,
    // correcting beats arc OK. FromUTF8 is used here for the accented letter.
    EXPECT_EQ(ThcStatusText(false, true, true), wxString::FromUTF8("Sin recepción de la placa VD"));
    EXPECT_EQ(ThcStatusText(true, true, true), wxString(wxT("ACTIVA - controlando altura")));
    EXPECT_EQ(ThcStatusText(true, false, true), wxString(wxT("En espera (arco OK)")));
    EXPECT_EQ(ThcStatusText(true, false, false), wxString(wxT("En espera (sin arco)")));
}

// The repaint of a moved crosshair: its row and its column, 3 px either side, across a 400 x 300
// panel; kept just off the panel for a tool far away (no int overflow), the whole panel for a
// point that is no number.
TEST(PreviewCrosshair, StripsCoverItsRowAndColumnAcrossThePanel) {
    struct Case {
        const char* name;
        double x, y;
        std::vector<PixelRect> strips;
    };
    // 1e300 is finite but far outside an int, so it tests how the strips are held near the panel;
    // NaN and infinity take the other path and repaint everything.
    const double huge = 1e300;
    // A strip is 3 + 1 + 3 = 7 px wide and the position is rounded down: 80.6 gives row 80 and a
    // top of 77, -0.5 gives -1 and so -4. For the far tool the column starts at -9 and its 7 px
    // end before 0, while the row at 303 lies below the 300 px panel.
    const Case cases[] = {
        {"inside", 120.4, 80.6, {{0, 77, 400, 7}, {117, 0, 7, 300}}},
        {"on the edges", 0, 300, {{0, 297, 400, 7}, {-3, 0, 7, 300}}},
        {"half a pixel off", -0.5, -0.5, {{0, -4, 400, 7}, {-4, 0, 7, 300}}},
        {"far off panel", -huge, huge, {{0, 303, 400, 7}, {-9, 0, 7, 300}}},
        {"no number", std::nan(""), 10, {{0, 0, 400, 300}}},
        {"infinite", 10, -std::numeric_limits<double>::infinity(), {{0, 0, 400, 300}}},
    };
    for (const Case& c : cases) EXPECT_EQ(CrosshairStrips(c.x, c.y, 400, 300, 3), c.strips) << c.name;
}

// The frame's bands of a 400 x 300 panel: top and bottom 13 px deep across it, the sides 3 px
// between them; a panel too small for them is one band, an empty panel none.
TEST(PreviewFrame, EdgeBandsHoldTheEdgesAndNothingElse) {
    struct Case {
        const char* name;
        int width, height;
        std::vector<PixelRect> bands;
    };
    // The bottom band starts at 300 - 13 = 287 and the right one at 400 - 3 = 397. The sides are
    // 300 - 26 = 274 px high from 13 on, so no pixel is covered twice. A height of exactly 2 x 13
    // or a width of exactly 2 x 3 already gives the single band.
    const Case cases[] = {
        {"panel", 400, 300, {{0, 0, 400, 13}, {0, 287, 400, 13}, {0, 13, 3, 274}, {397, 13, 3, 274}}},
        {"too low", 400, 26, {{0, 0, 400, 26}}},
        {"too narrow", 6, 300, {{0, 0, 6, 300}}},
        {"empty", 0, 300, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(EdgeBands(c.width, c.height, 13, 3), c.bands) << c.name;
}

TEST(RecutGate, OnlyAfterAnInterruptingEventOnACutWithNothingPending) {
    // The base is a case where a recut is allowed, which needs boundaryNotCut cleared. A row then
    // changes one field at most, so that field alone decides its result.
    const auto gate = [](const std::function<void(RecutGate&)>& set) {
        RecutGate g;
        g.connected = g.isPaused = true;
        g.boundaryNotCut = false;
        g.eventCode = JobEvent::ArcLost;
        set(g);
        return g;
    };
    struct Case {
        const char* name;
        RecutGate g;
        bool allowed;
    };
    // Arc loss, collision, link loss and sensor loss open the gate; the three link faults, no
    // event and the two macro events keep it shut. The rows after those keep the arc loss and fail
    // on one other condition each.
    const Case cases[] = {
        {"arc lost on a cut", gate([](RecutGate&) {}), true},
        {"collision", gate([](RecutGate& g) { g.eventCode = JobEvent::Collision; }), true},
        {"link lost", gate([](RecutGate& g) { g.eventCode = JobEvent::LinkLost; }), true},
        {"sensor lost", gate([](RecutGate& g) { g.eventCode = JobEvent::SensorLost; }), true},
        // A recut goes on from the pause: after a link fault only a run from a line may.
        {"records skipped", gate([](RecutGate& g) { g.eventCode = JobEvent::RecordsSkipped; }), false},
        {"records lost", gate([](RecutGate& g) { g.eventCode = JobEvent::RecordsLost; }), false},
        {"command failed", gate([](RecutGate& g) { g.eventCode = JobEvent::CommandFailed; }), false},
        {"plain pause", gate([](RecutGate& g) { g.eventCode = JobEvent::None; }), false},
        {"macro failed", gate([](RecutGate& g) { g.eventCode = JobEvent::MacroFailed; }), false},
        {"macro aborted by pause", gate([](RecutGate& g) { g.eventCode = JobEvent::MacroAbortedByPause; }),
         false},
        {"not paused", gate([](RecutGate& g) { g.isPaused = false; }), false},
        {"disconnected", gate([](RecutGate& g) { g.connected = false; }), false},
        {"boundary not a cut", gate([](RecutGate& g) { g.boundaryNotCut = true; }), false},
        {"a recut runs", gate([](RecutGate& g) { g.recutPhase = 2; }), false},
        {"after a reverse", gate([](RecutGate& g) { g.fromRev = true; }), false},
        {"macro runs", gate([](RecutGate& g) { g.macroRunning = true; }), false},
        {"resume pending", gate([](RecutGate& g) { g.resumePend = true; }), false},
        {"reset pending", gate([](RecutGate& g) { g.resetPend = true; }), false},
    };
    for (const Case& c : cases) EXPECT_EQ(RecutAllowed(c.g), c.allowed) << c.name;
}

}  // namespace
