// Commands whose effect every later status shows, so that one lost on the way to the board is
// noticed: a status requested after the command that still shows the old state counts against it;
// after a few such statuses the latest command goes out again, a bounded number of times, and
// then counts as never taken effect. Stop and pause get the time of a normal deceleration first.
// A motion command sent after a stop, a stop-jog or a pause makes it unjudgeable (the board moves
// again on purpose), so its watch ends there. A stop-jog is watched only when a continuous jog went
// out since the last stop-jog, stop or reset: a release's stop-jog with no jog of its own (a press
// refused during a job) would take the job's motion for a jog that does not stop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "link/WireFormat.h"

enum class WatchedCommand : std::uint8_t {
    StopMotion,
    StopJog,
    PauseMotion,
    ResumeMotion,
    FlushQueue,
    SetOut1
};
inline constexpr std::size_t kWatchedCommands = 6;
PacketType WatchedPacket(WatchedCommand command);
// The command's name for the operator ("SetOut1"; the TX log's own table names a flush
// "Simple?").
const char* WatchedCommandName(WatchedCommand command);

struct CommandCheck {
    std::array<bool, kWatchedCommands> resend{};
    std::array<bool, kWatchedCommands> gaveUp{};
    bool out1On = false;  // the state a SetOut1 re-send carries
    bool Any() const;
};

class CommandWatch {
public:
    static constexpr int kResends = 3;
    // Statuses showing the old state before a re-send: stop and pause wait out a deceleration
    // (2 s of polls), the others act at once (two, so a status request that overtook the command
    // on the way costs nothing).
    static constexpr int kSettleStatuses = 40;
    static constexpr int kQuickStatuses = 2;

    // A header-only command (any type; the unwatched ones are ignored) or SetOut1 went out whole.
    // The latest of the same command keeps the re-send count; a SetOut1 of the other state starts
    // afresh.
    void OnCommandSent(PacketType type, std::uint32_t sequenceId, bool on = false);
    // A segment record or a jog went out.
    void OnMotionSent(std::uint32_t sequenceId);
    // A continuous jog (one without a step count) went out: the next stop-jog is watched.
    void OnContinuousJogSent() { jogToStop = true; }
    // An accepted status. `onMayRepeat` is false under an alarm, a pause or a stop: the board may
    // have switched the torch off itself, so a lost ON is then never repeated.
    CommandCheck OnStatus(const StatusReply& status, bool onMayRepeat);
    // A FlushQueue went out and no status has shown its effect yet: records sent now could run
    // behind what the board still holds.
    bool FlushUnconfirmed() const { return Active(WatchedCommand::FlushQueue); }
    // A SetOut1 went out and no status has shown the torch in its state yet. One whose re-sends
    // gave up stays unconfirmed until the next SetOut1: what waits for the torch must not go on
    // before the stop that the give-up brings.
    bool TorchUnconfirmed() const { return Active(WatchedCommand::SetOut1) || torchGaveUp; }
    // A stop-jog of a continuous jog went out and no status has shown the board stopped yet.
    bool JogStopUnconfirmed() const { return Active(WatchedCommand::StopJog); }
    // The state of the SetOut1 still awaited (re-sends not given up), if any.
    std::optional<bool> AwaitedTorch() const;
    void Reset();

private:
    struct Watch {
        bool active = false;
        std::uint32_t sequenceId = 0;
        int wrongStatuses = 0;
        int resends = 0;
        bool on = false;
    };
    bool Active(WatchedCommand c) const { return watches[static_cast<std::size_t>(c)].active; }
    Watch& At(WatchedCommand c) { return watches[static_cast<std::size_t>(c)]; }
    void Arm(WatchedCommand c, std::uint32_t sequenceId, bool on);
    void End(WatchedCommand c) { At(c) = Watch{}; }

    std::array<Watch, kWatchedCommands> watches{};
    bool motionAfterFlush = false;
    bool torchGaveUp = false;
    bool jogToStop = false;  // a continuous jog went out since the last stop-jog, stop or reset
};
