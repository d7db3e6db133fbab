// The command gate as tables: every operator command against the job's modes (idle, running,
// paused, a recut halted at B, its lit dwell, no link, an alarm, a macro, a program being read),
// the refusal's form of each cell, what a jog or a moving head does to Recut, and the recut's
// deferred steps against a box, the tool's distance from B and the job they were posted for.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "job/logic/CommandGate.h"

namespace {
// Named apart: the folder's tests are compiled as one unit.
namespace gatecases {

constexpr std::uint64_t kJob = 7;

JobSnapshot Idle() {
    JobSnapshot s;
    s.connected = true;
    s.jobGeneration = kJob;
    s.recutGeneration = kJob;
    s.torch.haveStatus = true;
    return s;
}

JobSnapshot Running() {
    JobSnapshot s = Idle();
    s.running = true;
    return s;
}

// A job paused on a cut by an arc that did not fire: a recut may start.
JobSnapshot Paused() {
    JobSnapshot s = Running();
    s.paused = true;
    s.eventCode = JobEvent::ArcNoFire;
    s.boundaryNotCut = false;
    return s;
}

// The recut's reverse halted at B = (20, 20), where the tool stands.
JobSnapshot HaltedAtB() {
    JobSnapshot s = Paused();
    s.fromRev = true;
    s.recutPhase = 2;
    s.recutBX = s.recutBY = s.toolX = s.toolY = 20;
    return s;
}

// The pierce in place lit at B: the dwell runs.
JobSnapshot Dwell() {
    JobSnapshot s = HaltedAtB();
    s.recutPhase = 4;
    s.torchOn = s.torch.statusOn = true;
    return s;
}

JobSnapshot NoLink() {
    JobSnapshot s;
    s.jobGeneration = kJob;
    return s;
}

JobSnapshot EStop() {
    JobSnapshot s = Idle();
    s.eStopInput = true;
    return s;
}

JobSnapshot Limit() {
    JobSnapshot s = Idle();
    s.limitY = true;
    return s;
}

JobSnapshot MacroRun() {
    JobSnapshot s = Idle();
    s.macroRun = true;
    return s;
}

JobSnapshot Loading() {
    JobSnapshot s = Idle();
    s.programLoading = true;
    return s;
}

struct Mode {
    const char* name;
    JobSnapshot (*make)();
};
// The columns of the table below, in order.
constexpr Mode kModes[] = {
    {"idle", Idle},          {"running", Running}, {"paused", Paused}, {"halted at B", HaltedAtB},
    {"dwell", Dwell},        {"no link", NoLink},  {"e-stop", EStop},  {"limit", Limit},
    {"macro run", MacroRun}, {"loading", Loading}};

// One cell's expectation: G go, E go once the recut has ended, - refused silently, B a box, N a
// banner, L a log line.
char Code(const GateVerdict& v) {
    if (v.answer == GateAnswer::Go) return 'G';
    if (v.answer == GateAnswer::GoAfterRecut) return 'E';
    switch (v.refusal.form) {
        case RefusalForm::Silent:
            return '-';
        case RefusalForm::Box:
            return 'B';
        case RefusalForm::Banner:
            return 'N';
        case RefusalForm::Log:
            return 'L';
    }
    return '?';
}

struct CommandRow {
    const char* name;
    CommandRequest request;
    const char* cells;  // one code per mode, in the modes' order
};

TEST(CommandGate, EveryOperatorCommandInEveryMode) {
    // clang-format off
    const CommandRow rows[] = {
        //                                                idle run paus B  dwel link est lim mac load
        {"Run", {Command::Run},                           "G   -   -   -   -   B   -   -   B   B"},
        {"run from a line", {Command::RunFromLine},       "G   B   G   E   E   B   B   B   B   B"},
        {"MDI line", {Command::MdiLine},                  "G   B   G   E   E   B   B   B   B   G"},
        {"jog button", {Command::ButtonJog},              "G   -   G   E   E   B   -   G   B   G"},
        {"remote jog key", {Command::RemoteJog},          "G   -   G   E   E   -   -   G   N   G"},
        {"go to zero", {Command::GoToZero},               "G   B   G   E   E   B   -   -   B   G"},
        {"axis read-out", {Command::AxisSet, 0, 1, true}, "G   B   G   E   E   B   G   G   G   G"},
        {"zero pill", {Command::AxisSet, 0, 1, false},    "G   B   B   B   B   B   G   G   G   G"},
        {"torch on", {Command::TorchOn},                  "G   G   G   G   G   B   -   -   G   G"},
        {"torch off", {Command::TorchOff},                "G   G   G   E   E   B   -   -   G   G"},
        {"output 2 or 3", {Command::OtherOutput},         "G   G   G   G   G   B   -   -   G   G"},
        {"recut", {Command::Recut},                       "-   -   G   -   -   -   -   -   -   -"},
        {"reverse", {Command::Reverse},                   "L   L   G   E   E   -   L   L   L   L"},
        {"resume", {Command::Resume},                     "-   -   G   G   G   -   -   -   -   -"},
    };
    // clang-format on
    for (const CommandRow& row : rows) {
        std::string cells;
        for (const char* c = row.cells; *c; ++c)
            if (*c != ' ') cells += *c;
        ASSERT_EQ(cells.size(), std::size(kModes)) << row.name;
        for (std::size_t m = 0; m < std::size(kModes); ++m) {
            const GateVerdict v = AskGate(row.request, kModes[m].make());
            EXPECT_EQ(Code(v), cells[m])
                << row.name << " while " << kModes[m].name << " (cell \"" << v.cell << "\")";
        }
    }
}

TEST(CommandGate, RefusalsKeepTheirMessagesAndCaptions) {
    struct Case {
        const char* name;
        CommandRequest request;
        JobSnapshot (*make)();
        const wxChar* key;
        const wxChar* caption;
        long icon;
    };
    const Case cases[] = {
        {"Run without a link",
         {Command::Run},
         NoLink,
         wxT("message.process_no_connection"),
         wxT("caption.no_connection"),
         wxICON_WARNING},
        {"Run while a program is read",
         {Command::Run},
         Loading,
         wxT("message.program_loading"),
         wxT("caption.file_in_use"),
         wxICON_WARNING},
        {"run from a line without a link",
         {Command::RunFromLine},
         NoLink,
         wxT("message.controller_not_connected"),
         wxT("caption.error"),
         wxICON_ERROR},
        {"run from a line in an alarm",
         {Command::RunFromLine},
         EStop,
         wxT("message.run_from_line_alarm"),
         wxT("caption.error"),
         wxICON_WARNING},
        {"run from a line while a job runs",
         {Command::RunFromLine},
         Running,
         wxT("message.run_from_line_stop_first"),
         wxT("caption.error"),
         wxICON_WARNING},
        {"MDI while a job runs",
         {Command::MdiLine},
         Running,
         wxT("message.edit_program_running"),
         wxT("caption.program_running"),
         wxICON_WARNING},
        {"jog without a link",
         {Command::ButtonJog},
         NoLink,
         wxT("message.no_connection_generic"),
         wxT("caption.jogging"),
         wxICON_WARNING},
        {"go to zero without a link",
         {Command::GoToZero},
         NoLink,
         wxT("message.controller_not_connected"),
         wxT("caption.no_connection"),
         wxICON_WARNING},
        {"go to zero while a job runs",
         {Command::GoToZero},
         Running,
         wxT("message.goto_zero_stop_or_pause"),
         wxT("caption.program_running"),
         wxICON_WARNING},
        {"a zero in the pause",
         {Command::AxisSet, 0, 1, false},
         Paused,
         wxT("message.no_rezero_pausing"),
         wxT("caption.axis_position"),
         wxICON_WARNING},
        {"torch without a link",
         {Command::TorchOn},
         NoLink,
         wxT("message.no_connection_generic"),
         wxT("caption.no_connection"),
         wxICON_WARNING},
        {"a jog while a macro runs",
         {Command::ButtonJog},
         MacroRun,
         wxT("message.macro_run_blocks_motion"),
         wxT("caption.macro_running"),
         wxICON_WARNING},
    };
    for (const Case& c : cases) {
        const Refusal r = AskGate(c.request, c.make()).refusal;
        ASSERT_EQ(r.form, RefusalForm::Box) << c.name;
        EXPECT_STREQ(r.key, c.key) << c.name;
        EXPECT_STREQ(r.caption, c.caption) << c.name;
        EXPECT_EQ(r.style, wxOK | c.icon) << c.name;
    }
    const Refusal banner = AskGate({Command::RemoteJog}, MacroRun()).refusal;
    EXPECT_STREQ(banner.key, wxT("message.macro_run_blocks_motion"));
}

TEST(CommandGate, TheFirstAlarmOrPendingCommandDecidesAReverse) {
    struct Case {
        const char* name;
        std::function<void(JobSnapshot&)> change;
        const char* line;  // the pause log's line
    };
    const Case cases[] = {
        {"not paused", [](JobSnapshot& s) { s.paused = false; }, "  -> ABORTADO: no esta en pausa"},
        {"a reverse runs", [](JobSnapshot& s) { s.reverseRunning = true; },
         "  -> ABORTADO: reverse ya en curso"},
        {"a pause pending", [](JobSnapshot& s) { s.pausing = true; },
         "  -> ABORTADO: hay un comando pendiente"},
        {"a reset pending", [](JobSnapshot& s) { s.resetting = true; },
         "  -> ABORTADO: hay un comando pendiente"},
    };
    for (const Case& c : cases) {
        JobSnapshot s = Paused();
        c.change(s);
        const GateVerdict v = AskGate({Command::Reverse}, s);
        ASSERT_EQ(v.answer, GateAnswer::Refuse) << c.name;
        EXPECT_EQ(v.refusal.log, RefusalLog::Pause) << c.name;
        EXPECT_STREQ(v.refusal.text, c.line) << c.name;
    }
}

TEST(CommandGate, RecutIsRefusedOverAMovingHead) {
    struct Case {
        const char* name;
        std::function<void(JobSnapshot&)> change;
        GateAnswer answer;
    };
    const Case cases[] = {
        {"nothing moves", [](JobSnapshot&) {}, GateAnswer::Go},
        {"a jog button held", [](JobSnapshot& s) { s.buttonJogHeld = true; }, GateAnswer::Refuse},
        {"a remote jog key held", [](JobSnapshot& s) { s.remoteJogActive = true; }, GateAnswer::Refuse},
        {"a step jog on its way", [](JobSnapshot& s) { s.stepJogInFlight = true; }, GateAnswer::Refuse},
        {"the last status shows motion", [](JobSnapshot& s) { s.motionInStatus = true; }, GateAnswer::Refuse},
    };
    for (const Case& c : cases) {
        JobSnapshot s = Paused();
        c.change(s);
        const GateVerdict v = AskGate({Command::Recut}, s);
        EXPECT_EQ(v.answer, c.answer) << c.name;
        if (c.answer == GateAnswer::Refuse) {
            EXPECT_EQ(v.refusal.form, RefusalForm::Log) << c.name;
        }
    }
}

TEST(CommandGate, ARecutPhaseOfAnotherJobHoldsNoPause) {
    JobSnapshot s = Dwell();
    s.recutGeneration = kJob - 1;
    // No recut of this job to end; the torch this pause shows lit still goes off before the move.
    EXPECT_EQ(AskGate({Command::ButtonJog}, s).answer, GateAnswer::GoTorchOff);
    EXPECT_EQ(AskGate({Command::MdiLine}, s).answer, GateAnswer::GoTorchOff);
    s.torchOn = s.torch.statusOn = false;
    EXPECT_EQ(AskGate({Command::ButtonJog}, s).answer, GateAnswer::Go);
    EXPECT_EQ(AskGate({Command::MdiLine}, s).answer, GateAnswer::Go);
}

// The recut's deferred steps and its tick, against a box, the tool's place and the job.
TEST(CommandGate, TheRecutsStepsWaitForABoxAndNeverPierceAwayFromB) {
    enum class Expect { Go, Later, Ends, Dropped };  // Ends: a log line, the recut ends (torch off if lit)
    struct Case {
        const char* name;
        Command command;
        std::int32_t phase;
        std::function<void(JobSnapshot&)> change;
        Expect expect;
    };
    const auto box = [](JobSnapshot& s) { s.modalWaitOpen = true; };
    const auto away = [](JobSnapshot& s) { s.toolX += 0.2; };
    const auto jog = [](JobSnapshot& s) { s.buttonJogHeld = true; };
    const auto none = [](JobSnapshot&) {};
    const Case cases[] = {
        {"resume at B", Command::RecutResume, 3, none, Expect::Go},
        {"resume at B, a box open", Command::RecutResume, 3, box, Expect::Later},
        {"pierce at B", Command::RecutPierce, 4, none, Expect::Go},
        {"pierce, a box open", Command::RecutPierce, 4, box, Expect::Later},
        {"pierce, the tool 0.2 mm from B", Command::RecutPierce, 4, away, Expect::Ends},
        {"pierce, within 0.05 mm of B", Command::RecutPierce, 4, [](JobSnapshot& s) { s.toolY += 0.04; },
         Expect::Go},
        {"pierce, a jog held", Command::RecutPierce, 4, jog, Expect::Ends},
        {"end of the dwell", Command::RecutResumeLit, 4, none, Expect::Go},
        {"end of the dwell, a box open", Command::RecutResumeLit, 4, box, Expect::Ends},
        {"end of the dwell, the tool away", Command::RecutResumeLit, 4, away, Expect::Ends},
        {"pierce, the job resumed meanwhile", Command::RecutPierce, 4,
         [](JobSnapshot& s) { s.paused = false; }, Expect::Ends},
        {"pierce, a cancel asked", Command::RecutPierce, 4, [](JobSnapshot& s) { s.cancelAsked = true; },
         Expect::Ends},
        {"pierce, another job", Command::RecutPierce, 4, [](JobSnapshot& s) { s.jobGeneration = kJob + 1; },
         Expect::Ends},
        {"pierce, the recut ended elsewhere", Command::RecutPierce, 4,
         [](JobSnapshot& s) { s.recutPhase = 0; }, Expect::Dropped},
        {"pierce, a newer recut", Command::RecutPierce, 4,
         [](JobSnapshot& s) { s.recutGeneration = kJob + 1; }, Expect::Dropped},
        {"tick halted at B", Command::RecutTick, 2, none, Expect::Go},
        {"tick halted at B, a box open", Command::RecutTick, 2, box, Expect::Later},
        {"tick in the lit dwell", Command::RecutTick, 4, none, Expect::Go},
        {"tick in the lit dwell, a box open", Command::RecutTick, 4, box, Expect::Ends},
        {"tick with the pierce due, a box open", Command::RecutTick, 4,
         [](JobSnapshot& s) {
             s.modalWaitOpen = true;
             s.recutStepHeld = true;
         },
         Expect::Go},
        {"tick approaching, a box open", Command::RecutTick, 3,
         [](JobSnapshot& s) {
             s.modalWaitOpen = true;
             s.paused = false;
         },
         Expect::Go},
        {"tick reversing, a box open", Command::RecutTick, 1,
         [](JobSnapshot& s) {
             s.modalWaitOpen = true;
             s.paused = false;
             s.reverseRunning = true;
         },
         Expect::Go},
    };
    for (const Case& c : cases) {
        JobSnapshot s = Dwell();
        s.recutPhase = c.phase;
        c.change(s);
        const GateVerdict v = AskGate({c.command, kJob}, s);
        switch (c.expect) {
            case Expect::Go:
                EXPECT_EQ(v.answer, GateAnswer::Go) << c.name << " (cell \"" << v.cell << "\")";
                break;
            case Expect::Later:
                EXPECT_EQ(v.answer, GateAnswer::Refuse) << c.name;
                EXPECT_TRUE(v.refusal.later) << c.name;
                break;
            case Expect::Ends:
                EXPECT_EQ(v.answer, GateAnswer::Refuse) << c.name;
                EXPECT_FALSE(v.refusal.later) << c.name;
                EXPECT_EQ(v.refusal.form, RefusalForm::Log) << c.name << " (cell \"" << v.cell << "\")";
                break;
            case Expect::Dropped:
                EXPECT_EQ(v.answer, GateAnswer::Refuse) << c.name;
                EXPECT_FALSE(v.refusal.later) << c.name;
                EXPECT_EQ(v.refusal.form, RefusalForm::Silent) << c.name;
                break;
        }
    }
}

// Every operator command that moves or lights, in each of the recut's paused steps, with and
// without a box: a box never makes a command act past the recut.
TEST(CommandGate, OperatorCommandsInTheRecutsStepsWithABox) {
    const Command moves[] = {Command::RunFromLine, Command::MdiLine, Command::ButtonJog, Command::RemoteJog,
                             Command::GoToZero,    Command::Reverse, Command::TorchOff};
    struct Step {
        const char* name;
        std::function<void(JobSnapshot&)> set;
    };
    const Step steps[] = {
        {"halted at B", [](JobSnapshot& s) { s.recutPhase = 2; }},
        {"resume due",
         [](JobSnapshot& s) {
             s.recutPhase = 3;
             s.recutStepPosted = true;
         }},
        {"pierce due", [](JobSnapshot& s) { s.recutStepPosted = true; }},
        {"pierce held by a box", [](JobSnapshot& s) { s.recutStepHeld = true; }},
        {"lit dwell", [](JobSnapshot&) {}},
    };
    for (const Step& step : steps)
        for (const bool box : {false, true})
            for (const Command command : moves) {
                JobSnapshot s = Dwell();
                step.set(s);
                s.modalWaitOpen = box;
                EXPECT_EQ(AskGate({command}, s).answer, GateAnswer::GoAfterRecut)
                    << step.name << (box ? ", a box open" : "") << ", command " << static_cast<int>(command);
            }
}

TEST(CommandGate, TheHeldFirstMoveGoesWaitsOrIsDropped) {
    struct Case {
        const char* name;
        std::function<void(JobSnapshot&)> change;
        GateAnswer answer;
        bool later;
    };
    const Case cases[] = {
        {"torch seen off", [](JobSnapshot&) {}, GateAnswer::Go, false},
        {"torch still lit", [](JobSnapshot& s) { s.torch.statusOn = true; }, GateAnswer::Refuse, true},
        {"an OFF owing its effect", [](JobSnapshot& s) { s.torch.unconfirmed = true; }, GateAnswer::Refuse,
         true},
        {"paused", [](JobSnapshot& s) { s.paused = true; }, GateAnswer::Refuse, true},
        {"resuming", [](JobSnapshot& s) { s.resuming = true; }, GateAnswer::Refuse, true},
        {"stopped", [](JobSnapshot& s) { s.stopped = true; }, GateAnswer::Refuse, false},
        {"an alarm", [](JobSnapshot& s) { s.limitZ = true; }, GateAnswer::Refuse, false},
        {"another job", [](JobSnapshot& s) { s.jobGeneration = kJob + 1; }, GateAnswer::Refuse, false},
        {"disconnected", [](JobSnapshot& s) { s.connected = false; }, GateAnswer::Refuse, false},
    };
    for (const Case& c : cases) {
        JobSnapshot s = Running();
        s.firstMoveHeld = true;
        c.change(s);
        const GateVerdict v = AskGate({Command::ReleaseFirstMove, kJob}, s);
        EXPECT_EQ(v.answer, c.answer) << c.name;
        EXPECT_EQ(v.refusal.later, c.later) << c.name;
    }
}

TEST(CommandGate, TheDeferredStartMovesAndTheCancelsAnswerNeedTheirJob) {
    struct Case {
        const char* name;
        Command command;
        JobSnapshot (*make)();
        std::function<void(JobSnapshot&)> change;
        GateAnswer answer;
    };
    const auto none = [](JobSnapshot&) {};
    const Case cases[] = {
        {"start move", Command::FromLineStartMove, Running, none, GateAnswer::Go},
        {"start move, paused", Command::FromLineStartMove, Running, [](JobSnapshot& s) { s.paused = true; },
         GateAnswer::Refuse},
        {"start move, pausing", Command::FromLineStartMove, Running, [](JobSnapshot& s) { s.pausing = true; },
         GateAnswer::Refuse},
        {"start move, an alarm", Command::FromLineStartMove, Running,
         [](JobSnapshot& s) { s.eStopLatched = true; }, GateAnswer::Refuse},
        {"start move, another job", Command::FromLineStartMove, Running,
         [](JobSnapshot& s) { s.jobGeneration = kJob + 1; }, GateAnswer::Refuse},
        {"start move, disconnected", Command::FromLineStartMove, Running,
         [](JobSnapshot& s) { s.connected = false; }, GateAnswer::Refuse},
        {"cancel answered", Command::CancelAnswer, Paused, none, GateAnswer::Go},
        {"cancel answered, stopped meanwhile", Command::CancelAnswer, Paused,
         [](JobSnapshot& s) { s.stopped = true; }, GateAnswer::Refuse},
        {"cancel answered, no longer paused", Command::CancelAnswer, Paused,
         [](JobSnapshot& s) { s.paused = false; }, GateAnswer::Refuse},
    };
    for (const Case& c : cases) {
        JobSnapshot s = c.make();
        c.change(s);
        EXPECT_EQ(AskGate({c.command, kJob}, s).answer, c.answer) << c.name;
    }
}

}  // namespace gatecases
}  // namespace
