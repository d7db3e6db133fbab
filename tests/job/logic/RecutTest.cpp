// The recut's plan and steps as tables: the fire distance and reverse distance, the track behind
// the pause point and where its walk stops, pierce in place, where a reverse starts after a pause
// at a segment's end or in its middle, and each phase's transitions (the dwell included).
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "job/logic/Recut.h"

namespace {

MotionSegment Line(double x0, double y0, double x1, double y1, std::int32_t code = 1) {
    MotionSegment s;
    s.kind = 1;
    s.code = code;
    s.x0 = x0;
    s.y0 = y0;
    s.x1 = x1;
    s.y1 = y1;
    return s;
}

MotionSegment Mcode() {
    MotionSegment s;
    s.kind = 0;
    s.isMcode = 1;
    s.code = 3;
    return s;
}

// A rapid to the start, M3, then cuts along X: 0-10, 10-20, 20-30, then up Y 30,0-30,10.
std::vector<MotionSegment> Path() {
    return {Line(-5, 0, 0, 0, 0), Mcode(), Line(0, 0, 10, 0), Line(10, 0, 20, 0), Line(20, 0, 30, 0),
            Line(30, 0, 30, 10)};
}

TEST(RecutPlan, DistancesTrackAndPierceInPlace) {
    struct Case {
        const char* name;
        RecutParams p;
        std::uint32_t start;
        double fireDist;
        double n;
        double track;
        std::uint32_t floor;
        bool pierce;
        double dwell;
        bool reverse;
        double reverseDist;
    };
    const auto params = [](double timeMs, double margin, double feed, JobEvent event, double x, double y,
                           double accel = 1000) {
        RecutParams p;
        p.torchTimeS = timeMs;
        p.recutMarginMm = margin;
        p.defaultFeed = feed;
        p.accelX = p.accelY = accel;
        p.eventCode = event;
        p.x = x;
        p.y = y;
        return p;
    };
    const Case cases[] = {
        // T 0, margin 2: fires 2 mm before P; N = 10²/2000 + 2 + 2, at least 3.
        {"no pierce time", params(0, 2, 600, JobEvent::ArcLost, 30, 0), 4, 2, 4.05, 30, 2, false, 0, true,
         4.05},
        // F 6000 mm/min = 100 mm/s, T 500 ms: fire 50 + 1; N = 100²/2000 + 51 + 2 = 58; the track is 30.
        {"track shorter than N", params(500, 1, 6000, JobEvent::ArcLost, 30, 0), 4, 51, 58, 30, 2, true, 250,
         true, 30},
        {"acceleration below 1 counts as 100", params(0, 0, 6000, JobEvent::Collision, 30, 0, 0.5), 4, 0, 52,
         30, 2, false, 0, true, 30},
        {"arc did not fire: full dwell", params(400, 2, 600, JobEvent::ArcNoFire, 30, 0), 4, 6, 8.05, 30, 2,
         true, 400, true, 30},
        // Paused 0.2 mm into the first cut: the walk stops at the M record.
        {"no track behind", params(400, 2, 600, JobEvent::ArcLost, 0.2, 0), 2, 6, 8.05, 0.2, 2, true, 200,
         false, 0},
        // Paused in the middle of the Y line: the track runs along it, then back along X.
        {"in the middle of a segment", params(0, 2, 600, JobEvent::ArcLost, 30, 4), 5, 2, 4.05, 34, 2, false,
         0, true, 4.05},
    };
    for (const Case& c : cases) {
        const RecutPlan plan = PlanRecut(c.p, Path(), c.start);
        EXPECT_NEAR(plan.fireDist, c.fireDist, 1e-3) << c.name;
        EXPECT_NEAR(plan.n, c.n, 1e-3) << c.name;
        EXPECT_NEAR(plan.track, c.track, 1e-9) << c.name;
        EXPECT_EQ(plan.floor, c.floor) << c.name;
        EXPECT_EQ(plan.pierceInPlace, c.pierce) << c.name;
        EXPECT_NEAR(plan.dwellMs, c.dwell, 1e-9) << c.name;
        EXPECT_EQ(plan.reverse, c.reverse) << c.name;
        EXPECT_NEAR(plan.reverseDist, c.reverseDist, 1e-3) << c.name;
    }
}

TEST(RecutPlan, AReverseStartsWhereTheToolStands) {
    const std::vector<MotionSegment> path = Path();
    struct Case {
        const char* name;
        std::uint32_t boundary;
        double x, y;
        std::uint32_t start;
    };
    const Case cases[] = {
        {"at the boundary's end", 4, 30, 0, 4},
        {"in the middle of the segment after it", 4, 30, 6, 5},
        {"at the end of the last segment", 5, 30, 10, 5},
        {"off the path (jogged)", 4, 40, 6, 4},
        {"boundary outside the buffer", 9, 0, 0, 9},
    };
    for (const Case& c : cases) EXPECT_EQ(ReverseStartIndex(path, c.boundary, c.x, c.y), c.start) << c.name;
}

// After a reverse's pause what goes on runs first along the line the head stands on: across a
// corner that is the line below the boundary, not the boundary's own.
TEST(RecutPlan, AfterAReversesPauseWhatGoesOnStartsOnTheLineTheHeadStandsOn) {
    // The flat path, then a descent (a point in XY) into a cut at Z 1.
    MotionSegment descent = Line(0, 0, 0, 0, 0);
    descent.z0 = 5;
    descent.z1 = 1;
    MotionSegment cut = Line(0, 0, 10, 0);
    cut.z0 = cut.z1 = 1;
    const std::vector<MotionSegment> flat = Path();
    const std::vector<MotionSegment> lead = {descent, cut};
    struct Case {
        const char* name;
        const std::vector<MotionSegment>& path;
        std::uint32_t boundary;
        std::array<double, 3> at;
        std::uint32_t forward;  // the resume feeds from here
        std::uint32_t back;     // another reverse runs back from here
    };
    const Case cases[] = {
        {"reversed past the corner into the line below", flat, 5, {25, 0, 0}, 4, 4},
        {"held at the boundary's start", flat, 5, {30, 0, 0}, 5, 4},
        {"reversed past an M record", flat, 2, {-2, 0, 0}, 0, 0},
        {"its first record not completed", flat, 4, {30, 6, 0}, 5, 5},
        {"its first record completed to the end", flat, 4, {30, 0, 0}, 5, 4},
        {"off the path (jogged)", flat, 5, {25, 5, 0}, 5, 5},
        {"boundary outside the buffer", flat, 9, {0, 0, 0}, 9, 9},
        {"reversed up the whole descent", lead, 0, {0, 0, 5}, 0, 0},
        {"reversed into the descent", lead, 1, {0, 0, 3}, 0, 0},
        {"held at the descent's foot", lead, 1, {0, 0, 1}, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReversePauseIndex(c.path, c.boundary, c.at, GoesOn::Forward), c.forward) << c.name;
        EXPECT_EQ(ReversePauseIndex(c.path, c.boundary, c.at, GoesOn::Back), c.back) << c.name;
    }
}

TEST(RecutSteps, EachPhaseAndItsTransitions) {
    struct Case {
        const char* name;
        RecutTickInputs in;
        RecutTickState s;
        std::int32_t phase;
        RecutAction action;
    };
    const auto inputs = [](std::int32_t phase, double x, auto set) {
        RecutTickInputs in;
        in.phase = phase;
        in.isRunning = true;
        in.x = x;
        in.nowMs = 10000;
        set(in);
        return in;
    };
    const auto state = [](double travel, double reverseDist, double reversed = 0) {
        RecutTickState s;
        s.travel = travel;
        s.lastX = 10;
        s.reverseDist = reverseDist;
        s.reversed = reversed;
        s.fireDist = 2;
        s.dwellMs = 300;
        s.pierceStartMs = 9800;
        return s;
    };
    const auto none = [](RecutTickInputs&) {};
    const Case cases[] = {
        {"reversing on", inputs(1, 9, [](RecutTickInputs& in) { in.reverseRunning = true; }), state(0, 4), 1,
         RecutAction::None},
        {"reversed far enough: halt at B",
         inputs(1, 6, [](RecutTickInputs& in) { in.reverseRunning = true; }), state(0, 4), 2,
         RecutAction::Pause},
        {"floor reached first", inputs(1, 9, [](RecutTickInputs& in) { in.isPaused = true; }), state(0, 4), 2,
         RecutAction::None},
        {"a foreign pause aborts", inputs(1, 9, [](RecutTickInputs& in) { in.pausePend = true; }),
         state(0, 4), 0, RecutAction::None},
        // The return to P from a head moved in the pause is no part of the reverse.
        {"still returning to P: no travel",
         inputs(1, 30,
                [](RecutTickInputs& in) {
                    in.reverseRunning = true;
                    in.returning = true;
                }),
         state(0, 4), 1, RecutAction::None},
        {"B confirmed: resume, fire on the way",
         inputs(2, 10, [](RecutTickInputs& in) { in.isPaused = true; }), state(4, 4), 3, RecutAction::Resume},
        {"B confirmed: pierce in place",
         inputs(2, 10,
                [](RecutTickInputs& in) {
                    in.isPaused = true;
                    in.pierceInPlace = true;
                }),
         state(4, 4), 4, RecutAction::PierceAtB},
        {"B still pausing", inputs(2, 10, [](RecutTickInputs& in) { in.pausePend = true; }), state(4, 4), 2,
         RecutAction::None},
        {"pause gone", inputs(2, 10, none), state(4, 4), 0, RecutAction::None},
        {"approaching, still far", inputs(3, 11, none), state(0, 0, 4), 3, RecutAction::None},
        {"approaching, fire", inputs(3, 12.5, none), state(0, 0, 4), 0, RecutAction::TorchOn},
        // Nothing is left to light once the feed has run the cut's M5.
        {"approaching, the cut ended", inputs(3, 12.5, [](RecutTickInputs& in) { in.pastCutEnd = true; }),
         state(0, 0, 4), 0, RecutAction::None},
        {"approaching, foreign pause", inputs(3, 12.5, [](RecutTickInputs& in) { in.isPaused = true; }),
         state(0, 0, 4), 0, RecutAction::None},
        // After a disconnect the window is idle: a manual move there is no approach to fire on.
        {"approaching, the job no longer runs",
         inputs(3, 12.5, [](RecutTickInputs& in) { in.isRunning = false; }), state(0, 0, 4), 0,
         RecutAction::None},
        {"dwell runs", inputs(4, 10, [](RecutTickInputs& in) { in.isPaused = true; }), state(0, 0), 4,
         RecutAction::None},
        {"dwell done: resume lit",
         inputs(4, 10,
                [](RecutTickInputs& in) {
                    in.isPaused = true;
                    in.nowMs = 10100;
                }),
         state(0, 0), 4, RecutAction::ResumeLit},
        {"cancel during the dwell: torch off",
         inputs(4, 10,
                [](RecutTickInputs& in) {
                    in.isPaused = true;
                    in.cancelConfirmPend = true;
                }),
         state(0, 0), 0, RecutAction::TorchOff},
        {"reverse during the dwell: torch off",
         inputs(4, 10, [](RecutTickInputs& in) { in.reverseRunning = true; }), state(0, 0), 0,
         RecutAction::TorchOff},
        {"resumed during the dwell: no second click",
         inputs(4, 10,
                [](RecutTickInputs& in) {
                    in.isPaused = false;
                    in.nowMs = 10100;
                }),
         state(0, 0), 0, RecutAction::None},
        {"idle", inputs(0, 10, none), state(0, 0), 0, RecutAction::None},
    };
    for (const Case& c : cases) {
        RecutTickState s = c.s;
        const RecutTickResult r = StepRecut(c.in, s, 2);
        EXPECT_EQ(r.phase, c.phase) << c.name;
        EXPECT_EQ(r.action, c.action) << c.name;
    }
}

// A head moved in the pause goes back to P before the recut's reverse: the reverse is measured
// from P, not from where the head stood; and a resume's B stays the pause point it was set to.
TEST(RecutSteps, TheReverseCountsFromPAfterTheReturnAndAResumesBStaysThePausePoint) {
    RecutTickState s;
    s.lastX = 10;  // P
    s.reverseDist = 4;
    RecutTickInputs in;
    in.phase = 1;
    in.reverseRunning = true;
    in.returning = true;
    for (const double x : {30.0, 20.0, 11.0}) {
        in.x = x;
        EXPECT_EQ(StepRecut(in, s, 2).phase, 1);
    }
    EXPECT_EQ(s.travel, 0);
    in.returning = false;
    in.x = 8.5;
    EXPECT_EQ(StepRecut(in, s, 2).phase, 1);
    EXPECT_NEAR(s.travel, 1.5, 1e-9);

    RecutTickState resume;
    resume.bX = 40;
    resume.bY = 10;
    RecutTickInputs at;
    at.phase = 2;
    at.isPaused = true;
    at.pierceInPlace = true;
    at.pierceForResume = true;
    at.x = 41.25;  // a step no status had shown when the resume was asked
    at.y = 10;
    EXPECT_EQ(StepRecut(at, resume, 2).phase, 4);
    EXPECT_EQ(resume.bX, 40);
    EXPECT_EQ(resume.bY, 10);
}

TEST(RecutSteps, TravelIsCountedFromTheLastPositionAndResetAtB) {
    RecutTickState s;
    s.lastX = 10;
    s.reverseDist = 4;
    RecutTickInputs in;
    in.phase = 1;
    in.reverseRunning = true;
    for (const double x : {9.0, 8.0, 7.5}) {
        in.x = x;
        EXPECT_EQ(StepRecut(in, s, 2).phase, 1);
    }
    EXPECT_NEAR(s.travel, 2.5, 1e-9);
    in.phase = 2;
    in.reverseRunning = false;
    in.isPaused = true;
    in.x = 7;
    EXPECT_EQ(StepRecut(in, s, 2).phase, 3);
    EXPECT_NEAR(s.reversed, 3.0, 1e-9);
    EXPECT_EQ(s.travel, 0);
    EXPECT_EQ(s.lastX, 7);
}

}  // namespace
