// The command watch on its own: which later sends end a watch, so that motion the console starts
// on purpose after a stop, a stop-jog or a pause is never taken for a lost command.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "link/CommandWatch.h"

namespace {

StatusReply MovingStatus(std::uint32_t sequenceId) {
    StatusReply s;
    s.header.sequenceId = sequenceId;
    s.mf = kMfMotionActive | kMfBusy;
    s.qFill = 3;
    return s;
}

struct AfterCase {
    const char* name;
    PacketType command;
    std::function<void(CommandWatch&)> then;  // what the console sends next (sequence id 11)
    bool resent;                              // the moving board makes the watch send it again
};

class CommandWatchAfterTest : public ::testing::TestWithParam<AfterCase> {};

TEST_P(CommandWatchAfterTest, LaterSendsEndOrKeepTheWatch) {
    const AfterCase& c = GetParam();
    CommandWatch watch;
    watch.OnCommandSent(c.command, 10);
    c.then(watch);
    bool resent = false;
    for (std::uint32_t seq = 12; seq < 12 + CommandWatch::kSettleStatuses + 2; ++seq)
        resent = resent || watch.OnStatus(MovingStatus(seq), true).Any();
    EXPECT_EQ(resent, c.resent);
}

INSTANTIATE_TEST_SUITE_P(
    Sends, CommandWatchAfterTest,
    ::testing::Values(
        AfterCase{"StopAlone", PacketType::StopMotion, [](CommandWatch&) {}, true},
        AfterCase{"StopThenRecords", PacketType::StopMotion, [](CommandWatch& w) { w.OnMotionSent(11); },
                  false},
        AfterCase{"StopJogThenJog", PacketType::StopJog, [](CommandWatch& w) { w.OnMotionSent(0); }, false},
        AfterCase{"PauseThenResume", PacketType::PauseMotion,
                  [](CommandWatch& w) { w.OnCommandSent(PacketType::ResumeMotion, 11); }, false},
        AfterCase{"PauseThenReset", PacketType::PauseMotion,
                  [](CommandWatch& w) { w.OnCommandSent(PacketType::ResetController, 11); }, false},
        AfterCase{"PauseThenStatusRequest", PacketType::PauseMotion,
                  [](CommandWatch& w) { w.OnCommandSent(PacketType::RequestStatus, 11); }, true}),
    [](const ::testing::TestParamInfo<AfterCase>& param) { return std::string(param.param.name); });

// A status the board was asked for before the command cannot tell; the bound holds.
TEST(CommandWatchTest, OnlyLaterStatusesCountAndResendsAreBounded) {
    CommandWatch watch;
    watch.OnCommandSent(PacketType::ResumeMotion, 100);
    StatusReply held;
    held.mf = kMfMotionPaused | kMfQueueEmpty;
    held.header.sequenceId = 99;
    for (int k = 0; k < 10; ++k) EXPECT_FALSE(watch.OnStatus(held, true).Any());
    int resends = 0;
    bool gaveUp = false;
    std::uint32_t seq = 101;
    for (int k = 0; k < 20 && !gaveUp; ++k) {
        held.header.sequenceId = seq++;
        const CommandCheck check = watch.OnStatus(held, true);
        const auto i = static_cast<std::size_t>(WatchedCommand::ResumeMotion);
        if (check.resend[i]) {
            ++resends;
            watch.OnCommandSent(PacketType::ResumeMotion, seq++);  // the re-send itself
        }
        gaveUp = check.gaveUp[i];
    }
    EXPECT_EQ(resends, CommandWatch::kResends);
    EXPECT_TRUE(gaveUp);
}

// A release sends its stop-jog whether or not a jog went out (a press refused during a job): only
// one that follows a continuous jog is watched, so the job's own motion is never taken for a jog
// that does not stop. Its re-sends keep the watch to their bound.
TEST(CommandWatchTest, AStopJogIsWatchedOnlyWhenAContinuousJogWentOutBeforeIt) {
    const auto jog = [](CommandWatch& w) {
        w.OnMotionSent(0);
        w.OnContinuousJogSent();
    };
    struct Case {
        const char* name;
        std::function<void(CommandWatch&)> before;  // ids below 10
        bool watched;
    };
    const Case cases[] = {
        {"no jog at all", [](CommandWatch&) {}, false},
        {"a continuous jog", jog, true},
        {"a second release of the same jog",
         [&](CommandWatch& w) {
             jog(w);
             w.OnCommandSent(PacketType::StopJog, 5);
         },
         true},
        {"the jog's stop seen already",
         [&](CommandWatch& w) {
             jog(w);
             w.OnCommandSent(PacketType::StopJog, 5);
             StatusReply stopped;
             stopped.header.sequenceId = 6;
             stopped.mf = kMfQueueEmpty;
             w.OnStatus(stopped, true);
         },
         false},
        {"a stop after the jog",
         [&](CommandWatch& w) {
             jog(w);
             w.OnCommandSent(PacketType::StopMotion, 5);
         },
         false},
        {"a reset after the jog",
         [&](CommandWatch& w) {
             jog(w);
             w.OnCommandSent(PacketType::ResetController, 5);
         },
         false},
        {"a step jog only", [](CommandWatch& w) { w.OnMotionSent(0); }, false},
    };
    const auto i = static_cast<std::size_t>(WatchedCommand::StopJog);
    for (const Case& c : cases) {
        CommandWatch watch;
        c.before(watch);
        watch.OnCommandSent(PacketType::StopJog, 10);
        EXPECT_EQ(watch.JogStopUnconfirmed(), c.watched) << c.name;
        int resends = 0;
        bool gaveUp = false;
        std::uint32_t seq = 11;
        for (int k = 0; k < 40 && !gaveUp; ++k) {
            const CommandCheck check = watch.OnStatus(MovingStatus(seq++), true);
            if (check.resend[i]) {
                ++resends;
                watch.OnCommandSent(PacketType::StopJog, seq++);  // the re-send itself
            }
            gaveUp = check.gaveUp[i];
        }
        EXPECT_EQ(resends, c.watched ? CommandWatch::kResends : 0) << c.name;
        EXPECT_EQ(gaveUp, c.watched) << c.name;
        EXPECT_FALSE(watch.JogStopUnconfirmed()) << c.name;
    }
}

// A torch command whose re-sends gave up stays unconfirmed until the next one: what waits for the
// torch must not go on before the stop that the give-up brings.
TEST(CommandWatchTest, ATorchCommandThatGaveUpStaysUnconfirmedUntilTheNext) {
    CommandWatch watch;
    watch.OnCommandSent(PacketType::SetOut1, 100, true);
    EXPECT_EQ(watch.AwaitedTorch(), std::optional<bool>(true));
    StatusReply unlit;
    unlit.mf = kMfQueueEmpty;
    const auto i = static_cast<std::size_t>(WatchedCommand::SetOut1);
    bool gaveUp = false;
    std::uint32_t seq = 101;
    for (int k = 0; k < 20 && !gaveUp; ++k) {
        unlit.header.sequenceId = seq++;
        const CommandCheck check = watch.OnStatus(unlit, true);
        if (check.resend[i]) watch.OnCommandSent(PacketType::SetOut1, seq++, true);
        gaveUp = check.gaveUp[i];
        EXPECT_TRUE(watch.TorchUnconfirmed());
    }
    ASSERT_TRUE(gaveUp);
    unlit.header.sequenceId = seq++;
    watch.OnStatus(unlit, true);
    EXPECT_TRUE(watch.TorchUnconfirmed());
    EXPECT_EQ(watch.AwaitedTorch(), std::nullopt);

    watch.OnCommandSent(PacketType::SetOut1, seq++, false);
    EXPECT_EQ(watch.AwaitedTorch(), std::optional<bool>(false));
    unlit.header.sequenceId = seq++;
    watch.OnStatus(unlit, true);
    EXPECT_FALSE(watch.TorchUnconfirmed());
}

// The operator is told which command never took effect by its own name (the TX log's command
// table names a flush and the torch "Simple?").
TEST(CommandWatchTest, EachCommandHasItsName) {
    const std::pair<WatchedCommand, const char*> names[] = {
        {WatchedCommand::StopMotion, "StopMotion"},   {WatchedCommand::StopJog, "StopJog"},
        {WatchedCommand::PauseMotion, "PauseMotion"}, {WatchedCommand::ResumeMotion, "ResumeMotion"},
        {WatchedCommand::FlushQueue, "FlushQueue"},   {WatchedCommand::SetOut1, "SetOut1"},
    };
    for (const auto& [command, name] : names) EXPECT_STREQ(WatchedCommandName(command), name);
}

}  // namespace
