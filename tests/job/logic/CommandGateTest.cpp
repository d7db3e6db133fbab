// The command gate as tables: every operator command against the job's modes (idle, running,
// paused, a recut halted at B, its lit dwell, no link, an alarm, a macro, a program being read),
// the refusal's form of each cell, what a jog or a moving head does to Recut, the recut's
// deferred steps against a box, the tool's distance from B and the job they were posted for, and a
// pause that holds the torch lit: every move switches it off first, and a resume's pierce sequence
// at the pause point answers as the recut's does.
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

// One cell's expectation: G go, E go once the recut has ended, T go once the torch is off, -
// refused silently, B a box, N a banner, L a log line.
char Code(const GateVerdict& v) {
    if (v.answer == GateAnswer::Go) return 'G';
    if (v.answer == GateAnswer::GoAfterRecut) return 'E';
    if (v.answer == GateAnswer::GoTorchOff) return 'T';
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
        // A step in the pause no status has shown yet.
        {"a move no status has shown", [](JobSnapshot& s) { s.motionUnseen = true; }, GateAnswer::Refuse},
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

// A command planned from the head's position, given while a jog holds or runs (also before the
// status that makes the job count as running), or while a move may still run that no status has
// shown yet (and, in a pause, for the resume's return, while one shows it), is refused with a box
// of its own.
TEST(CommandGate, WhatIsPlannedFromTheHeadWaitsForItToStand) {
    struct Head {
        const char* name;
        void (*change)(JobSnapshot&);
    };
    const Head heads[] = {
        {"nothing moves", [](JobSnapshot&) {}},
        {"a jog button held", [](JobSnapshot& s) { s.buttonJogHeld = true; }},
        {"a jog key held", [](JobSnapshot& s) { s.remoteJogActive = true; }},
        {"a step chain on its way", [](JobSnapshot& s) { s.stepJogInFlight = true; }},
        {"a released jog not seen stopped", [](JobSnapshot& s) { s.jogStopUnseen = true; }},
        {"the last status shows motion", [](JobSnapshot& s) { s.motionInStatus = true; }},
        {"a move sent after the last status was asked", [](JobSnapshot& s) { s.motionUnseen = true; }},
    };
    struct Row {
        const char* name;
        Command command;
        JobSnapshot (*make)();
        const char* cells;  // per head state: G go, M the moving head's box, anything else refused otherwise
    };
    // clang-format off
    const Row rows[] = {
        //                                                                none btn key step rel status sent
        {"Run", Command::Run, Idle,                                       "G    M   M   M    M   G      M"},
        {"run from a line", Command::RunFromLine, Idle,                   "G    M   M   M    M   G      M"},
        {"run from a line in a pause", Command::RunFromLine, Paused,      "G    M   M   M    M   G      M"},
        {"MDI line", Command::MdiLine, Idle,                              "G    M   M   M    M   G      M"},
        {"paused MDI line", Command::MdiLine, Paused,                     "G    M   M   M    M   G      M"},
        {"go to zero", Command::GoToZero, Idle,                           "G    M   M   M    M   G      M"},
        {"go to zero in a pause", Command::GoToZero, Paused,              "G    M   M   M    M   G      M"},
        {"resume", Command::Resume, Paused,                               "G    M   M   M    M   M      M"},
        {"reverse", Command::Reverse, Paused,                             "G    M   M   M    M   M      M"},
        {"settings apply", Command::SettingsApply, Idle,                  "G    M   M   M    M   M      G"},
        // Not paused, they keep their own refusals.
        {"resume, not paused", Command::Resume, Idle,                     "-    -   -   -    -   -      -"},
        {"reverse, not paused", Command::Reverse, Idle,                   "L    L   L   L    L   L      L"},
        {"settings apply, a job running", Command::SettingsApply, Running, "J   M   M   M    J   J      J"},
    };
    // clang-format on
    for (const Row& row : rows) {
        std::string cells;
        for (const char* c = row.cells; *c; ++c)
            if (*c != ' ') cells += *c;
        ASSERT_EQ(cells.size(), std::size(heads)) << row.name;
        for (std::size_t k = 0; k < std::size(heads); ++k) {
            JobSnapshot s = row.make();
            heads[k].change(s);
            const GateVerdict v = AskGate({row.command}, s);
            const std::string where =
                std::string(row.name) + ", " + heads[k].name + " (cell \"" + v.cell + "\")";
            switch (cells[k]) {
                case 'G':
                    EXPECT_EQ(v.answer, GateAnswer::Go) << where;
                    break;
                case 'M':
                    ASSERT_EQ(v.answer, GateAnswer::Refuse) << where;
                    EXPECT_EQ(v.refusal.form, RefusalForm::Box) << where;
                    EXPECT_STREQ(v.refusal.key, wxT("message.head_moving")) << where;
                    EXPECT_STREQ(v.refusal.caption, wxT("caption.jogging")) << where;
                    EXPECT_EQ(v.refusal.style, wxOK | wxICON_WARNING) << where;
                    break;
                case 'J':
                    ASSERT_EQ(v.answer, GateAnswer::Refuse) << where;
                    EXPECT_STREQ(v.refusal.key, wxT("message.settings_apply_busy")) << where;
                    EXPECT_STREQ(v.refusal.caption, wxT("caption.program_running")) << where;
                    break;
                default:
                    EXPECT_EQ(Code(v), cells[k]) << where;
                    break;
            }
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
        // Its reverse waits for a status to show the torch off: the pause is no floor reached.
        {"tick with its reverse held for the torch", Command::RecutTick, 1,
         [](JobSnapshot& s) { s.moveHeldInPause = true; }, Expect::Later},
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

// ---- A pause that holds the cut's torch lit at the pause point (40, 10).

JobSnapshot LitPaused() {
    JobSnapshot s = Running();
    s.paused = true;
    s.torchOn = s.torch.statusOn = true;
    s.toolX = s.anchorX = 40;
    s.toolY = s.anchorY = 10;
    return s;
}

// Output 1 as commanded, as the last status shows it, an ON on its way, or an OFF that no status
// has shown taken yet.
struct Lighting {
    const char* name;
    void (*set)(JobSnapshot&);
};
constexpr Lighting kLit[] = {
    {"lit", [](JobSnapshot&) {}},
    {"commanded on", [](JobSnapshot& s) { s.torch.statusOn = false; }},
    {"shown on", [](JobSnapshot& s) { s.torchOn = false; }},
    {"an ON on its way",
     [](JobSnapshot& s) {
         s.torchOn = s.torch.statusOn = false;
         s.torch.awaited = true;
     }},
    {"an OFF on its way, still shown on",
     [](JobSnapshot& s) {
         s.torchOn = false;
         s.torch.awaited = false;
         s.torch.unconfirmed = true;
     }},
    {"an OFF no status has shown yet",
     [](JobSnapshot& s) {
         s.torchOn = s.torch.statusOn = false;
         s.torch.awaited = false;
         s.torch.unconfirmed = true;
     }},
};

void Unlit(JobSnapshot& s) {
    s.torchOn = s.torch.statusOn = false;
    s.torch.awaited.reset();
}

void Away(JobSnapshot& s) {
    s.toolY += 30;
}

TEST(CommandGate, EveryManualMoveInALitPauseSwitchesTheTorchOffFirst) {
    const Command moves[] = {Command::MdiLine, Command::ButtonJog, Command::RemoteJog, Command::GoToZero};
    for (const Command command : moves) {
        for (const Lighting& lit : kLit) {
            for (const bool away : {false, true}) {
                JobSnapshot s = LitPaused();
                lit.set(s);
                if (away) Away(s);
                const GateVerdict v = AskGate({command}, s);
                EXPECT_EQ(v.answer, GateAnswer::GoTorchOff)
                    << lit.name << (away ? ", away" : "") << ", command " << static_cast<int>(command)
                    << " (cell \"" << v.cell << "\")";
            }
        }
        JobSnapshot s = LitPaused();
        Unlit(s);
        EXPECT_EQ(AskGate({command}, s).answer, GateAnswer::Go)
            << "unlit, command " << static_cast<int>(command);
        // What refuses the move still does, lit or not.
        s = LitPaused();
        s.macroRun = true;
        EXPECT_EQ(AskGate({command}, s).answer, GateAnswer::Refuse)
            << "a macro, command " << static_cast<int>(command);
        s = LitPaused();
        s.paused = false;
        EXPECT_EQ(AskGate({command}, s).answer, GateAnswer::Refuse)
            << "running, command " << static_cast<int>(command);
    }
}

TEST(CommandGate, TheTorchAndTheReadOutsStayTheOperatorsInALitPause) {
    for (const Command command : {Command::TorchOn, Command::TorchOff, Command::OtherOutput}) {
        EXPECT_EQ(AskGate({command}, LitPaused()).answer, GateAnswer::Go) << static_cast<int>(command);
    }
    EXPECT_EQ(AskGate({Command::AxisSet, 0, 1, true}, LitPaused()).answer, GateAnswer::Go);
    // A plain pause has no event a recut goes on from.
    EXPECT_EQ(AskGate({Command::Recut}, LitPaused()).answer, GateAnswer::Refuse);
}

// The return move of a resume or a reverse goes unlit: lit away from the pause point, the torch
// goes off first; at the point the resume goes on lit, and the reverse still goes off first (it
// does not stop where the program lit the torch).
TEST(CommandGate, AResumeOrAReverseAwayFromThePausePointLeavesUnlit) {
    for (const Command command : {Command::Resume, Command::Reverse}) {
        const int c = static_cast<int>(command);
        const GateAnswer atPoint = command == Command::Resume ? GateAnswer::Go : GateAnswer::GoTorchOff;
        for (const Lighting& lit : kLit) {
            JobSnapshot s = LitPaused();
            lit.set(s);
            Away(s);
            EXPECT_EQ(AskGate({command}, s).answer, GateAnswer::GoTorchOff) << lit.name << ", command " << c;
            s = LitPaused();
            lit.set(s);
            EXPECT_EQ(AskGate({command}, s).answer, atPoint) << lit.name << " at the point, command " << c;
        }
        JobSnapshot s = LitPaused();
        s.toolX += 0.04;  // within the pause point's 0.05 mm
        EXPECT_EQ(AskGate({command}, s).answer, atPoint) << "within 0.05 mm, command " << c;
        s.toolX += 0.02;
        EXPECT_EQ(AskGate({command}, s).answer, GateAnswer::GoTorchOff) << "0.06 mm away, command " << c;
        s = LitPaused();
        Away(s);
        Unlit(s);
        EXPECT_EQ(AskGate({command}, s).answer, GateAnswer::Go) << "unlit away, command " << c;
        // Refused as before: a pending command, not paused.
        s = LitPaused();
        Away(s);
        s.resuming = true;
        EXPECT_EQ(AskGate({command}, s).answer, GateAnswer::Refuse) << "pending, command " << c;
    }
    // A run from a line paused before its start move: that move goes from wherever the head stands.
    JobSnapshot fromLine = LitPaused();
    fromLine.fromLineStartDue = true;
    EXPECT_EQ(AskGate({Command::Resume}, fromLine).answer, GateAnswer::GoTorchOff);
    Unlit(fromLine);
    EXPECT_EQ(AskGate({Command::Resume}, fromLine).answer, GateAnswer::Go);
    // A recut standing in its lit dwell keeps its answers: Resume goes on lit, Reverse ends it.
    JobSnapshot s = Dwell();
    s.toolY += 30;
    s.recutBY = s.toolY;
    EXPECT_EQ(AskGate({Command::Resume}, s).answer, GateAnswer::Go);
    EXPECT_EQ(AskGate({Command::Reverse}, s).answer, GateAnswer::GoAfterRecut);
}

// A resume's pierce sequence at the pause point (40, 10): the return run, the head standing,
// the torch lit, the dwell, then the feed.
JobSnapshot ResumeSequence() {
    JobSnapshot s = LitPaused();
    Unlit(s);
    s.pierceForResume = true;
    s.recutPhase = 2;
    s.recutBX = s.anchorX;
    s.recutBY = s.anchorY;
    s.recutPierceInPlace = true;
    return s;
}

JobSnapshot ResumeDwell() {
    JobSnapshot s = ResumeSequence();
    s.recutPhase = 4;
    s.torchOn = s.torch.statusOn = true;
    return s;
}

TEST(CommandGate, ASecondResumeWaitsForTheSequenceButEndsItsDwell) {
    JobSnapshot s = ResumeSequence();
    GateVerdict v = AskGate({Command::Resume}, s);
    EXPECT_EQ(v.answer, GateAnswer::Refuse) << "standing";
    EXPECT_EQ(v.refusal.form, RefusalForm::Log);
    s.recutPhase = 4;
    s.recutStepPosted = true;
    EXPECT_EQ(AskGate({Command::Resume}, s).answer, GateAnswer::Refuse) << "the pierce due";
    s.recutStepPosted = false;
    s.recutStepHeld = true;
    EXPECT_EQ(AskGate({Command::Resume}, s).answer, GateAnswer::Refuse) << "the pierce held by a box";
    EXPECT_EQ(AskGate({Command::Resume}, ResumeDwell()).answer, GateAnswer::Go) << "the lit dwell";
    // A recut's sequence standing at B keeps its Resume.
    EXPECT_EQ(AskGate({Command::Resume}, HaltedAtB()).answer, GateAnswer::Go);
}

TEST(CommandGate, EveryMoveInTheSequenceEndsItFirst) {
    const Command moves[] = {Command::RunFromLine, Command::MdiLine, Command::ButtonJog, Command::RemoteJog,
                             Command::GoToZero,    Command::Reverse, Command::TorchOff};
    for (const Command command : moves) {
        EXPECT_EQ(AskGate({command}, ResumeSequence()).answer, GateAnswer::GoAfterRecut)
            << static_cast<int>(command);
        EXPECT_EQ(AskGate({command}, ResumeDwell()).answer, GateAnswer::GoAfterRecut)
            << static_cast<int>(command);
    }
}

TEST(CommandGate, TheCancelsQuestionNeverOpensOverALitDwell) {
    EXPECT_EQ(AskGate({Command::CancelQuestion}, ResumeDwell()).answer, GateAnswer::GoAfterRecut);
    EXPECT_EQ(AskGate({Command::CancelQuestion}, Dwell()).answer, GateAnswer::GoAfterRecut);
    EXPECT_EQ(AskGate({Command::CancelQuestion}, ResumeSequence()).answer, GateAnswer::Go);
    EXPECT_EQ(AskGate({Command::CancelQuestion}, HaltedAtB()).answer, GateAnswer::Go);
    EXPECT_EQ(AskGate({Command::CancelQuestion}, Paused()).answer, GateAnswer::Go);
    EXPECT_EQ(AskGate({Command::CancelQuestion}, LitPaused()).answer, GateAnswer::Go);
    // Another job's dwell holds nothing.
    JobSnapshot s = Dwell();
    s.recutGeneration = kJob - 1;
    EXPECT_EQ(AskGate({Command::CancelQuestion}, s).answer, GateAnswer::Go);
}

// The sequence's phase 2 lights nothing until a status shows the head standing, a resume's with
// its return run to the end; standing away from B, the pierce refuses and the sequence ends.
TEST(CommandGate, ThePierceWaitsForAStatusThatShowsTheHeadStanding) {
    struct Case {
        const char* name;
        JobSnapshot (*make)();
        std::function<void(JobSnapshot&)> change;
        bool later;
    };
    const auto none = [](JobSnapshot&) {};
    const auto moving = [](JobSnapshot& s) { s.motionInStatus = true; };
    const Case cases[] = {
        {"resume, standing at the point", ResumeSequence, none, false},
        {"resume, the last status moving", ResumeSequence, moving, true},
        {"resume, the return still running", ResumeSequence,
         [](JobSnapshot& s) { s.pierceAfterReturn = true; }, true},
        {"resume, the return run", ResumeSequence,
         [](JobSnapshot& s) {
             s.pierceAfterReturn = true;
             s.allSentDone = true;
         },
         false},
        {"resume, the return run, still moving", ResumeSequence,
         [](JobSnapshot& s) {
             s.pierceAfterReturn = s.allSentDone = true;
             s.motionInStatus = true;
         },
         true},
        {"recut halted at B", HaltedAtB, none, false},
        {"recut halted at B, the last status moving", HaltedAtB, moving, true},
    };
    for (const Case& c : cases) {
        JobSnapshot s = c.make();
        c.change(s);
        const GateVerdict v = AskGate({Command::RecutTick, kJob}, s);
        if (c.later) {
            EXPECT_EQ(v.answer, GateAnswer::Refuse) << c.name;
            EXPECT_TRUE(v.refusal.later) << c.name;
        } else {
            EXPECT_EQ(v.answer, GateAnswer::Go) << c.name << " (cell \"" << v.cell << "\")";
        }
    }
    // Standing 0.2 mm from the pause point: the pierce step ends the sequence, never lights there.
    JobSnapshot s = ResumeSequence();
    s.recutPhase = 4;
    s.toolX += 0.2;
    const GateVerdict v = AskGate({Command::RecutPierce, kJob}, s);
    EXPECT_EQ(v.answer, GateAnswer::Refuse);
    EXPECT_FALSE(v.refusal.later);
    EXPECT_EQ(v.refusal.form, RefusalForm::Log);
}

// A move of the pause waits for the torch to be seen off: no other move starts meanwhile (the
// jogs silently), the torch and the read-outs stay the operator's.
TEST(CommandGate, AMoveOfThePauseWaitingForTheTorchHoldsEveryOtherMove) {
    JobSnapshot s = LitPaused();
    Unlit(s);
    s.torch.awaited = false;
    s.torch.unconfirmed = true;
    s.moveHeldInPause = true;
    struct Case {
        Command command;
        char code;
    };
    const Case cases[] = {
        {Command::ButtonJog, '-'}, {Command::RemoteJog, '-'},   {Command::MdiLine, 'B'},
        {Command::GoToZero, 'B'},  {Command::RunFromLine, 'B'}, {Command::Resume, 'B'},
        {Command::Reverse, 'B'},   {Command::TorchOn, 'G'},     {Command::TorchOff, 'G'},
    };
    for (const Case& c : cases) {
        const GateVerdict v = AskGate({c.command}, s);
        EXPECT_EQ(Code(v), c.code) << "command " << static_cast<int>(c.command) << " (cell \"" << v.cell
                                   << "\")";
    }
    EXPECT_EQ(AskGate({Command::AxisSet, 0, 1, true}, s).answer, GateAnswer::Go);
    JobSnapshot recut = Paused();
    recut.moveHeldInPause = true;
    EXPECT_EQ(AskGate({Command::Recut}, recut).answer, GateAnswer::Refuse);
}

// A held move goes once a status shows the torch off: a program run's first move while its job
// runs, a move of a pause only while that pause stands and no command is pending or box open.
// Either waits while the torch is not seen off, and is dropped with its job.
TEST(CommandGate, AHeldMoveGoesWaitsOrIsDropped) {
    enum class Then { Goes, Waits, Dropped };
    struct Case {
        const char* name;
        std::function<void(JobSnapshot&)> change;
        Then first;  // a program run's first move
        Then pause;  // a move of a pause
    };
    const Case cases[] = {
        {"torch seen off", [](JobSnapshot&) {}, Then::Goes, Then::Goes},
        {"torch still lit", [](JobSnapshot& s) { s.torch.statusOn = true; }, Then::Waits, Then::Waits},
        {"an OFF owing its effect", [](JobSnapshot& s) { s.torch.unconfirmed = true; }, Then::Waits,
         Then::Waits},
        {"resuming", [](JobSnapshot& s) { s.resuming = true; }, Then::Waits, Then::Waits},
        {"stopped", [](JobSnapshot& s) { s.stopped = true; }, Then::Dropped, Then::Dropped},
        {"an alarm", [](JobSnapshot& s) { s.eStopInput = true; }, Then::Dropped, Then::Dropped},
        {"another job", [](JobSnapshot& s) { s.jobGeneration = kJob + 1; }, Then::Dropped, Then::Dropped},
        {"disconnected", [](JobSnapshot& s) { s.connected = false; }, Then::Dropped, Then::Dropped},
        // Paused, the first move waits for the resume; the pause's move goes in it only.
        {"paused", [](JobSnapshot& s) { s.paused = true; }, Then::Waits, Then::Goes},
        {"the pause ended", [](JobSnapshot& s) { s.paused = false; }, Then::Goes, Then::Dropped},
        {"a box open", [](JobSnapshot& s) { s.modalWaitOpen = true; }, Then::Goes, Then::Waits},
        {"the cancel's question", [](JobSnapshot& s) { s.cancelAsked = true; }, Then::Goes, Then::Waits},
    };
    const auto expect = [](const GateVerdict& v, Then then, const std::string& name) {
        EXPECT_EQ(v.answer, then == Then::Goes ? GateAnswer::Go : GateAnswer::Refuse) << name;
        EXPECT_EQ(v.refusal.later, then == Then::Waits) << name;
    };
    for (const Case& c : cases) {
        JobSnapshot first = Running();
        first.moveHeld = true;
        c.change(first);
        expect(AskGate({Command::ReleaseHeldMove, kJob}, first), c.first,
               std::string(c.name) + ", first move");
        JobSnapshot pause = LitPaused();
        Unlit(pause);
        pause.moveHeldInPause = true;
        c.change(pause);
        expect(AskGate({Command::ReleaseHeldMove, kJob, 0, true}, pause), c.pause,
               std::string(c.name) + ", a move of the pause");
    }
}

}  // namespace gatecases
}  // namespace
