/*
 * Judges from status replies whether a sent command took hold on the board. A send arms the
 * command's slot with its sequence id and ends the slots it makes moot; a later status then either
 * shows the effect, which ends the slot, or counts against it until a re-send or a give-up is
 * reported. Nothing is sent from here: the caller does the re-sends, and these come back through
 * OnCommandSent, which re-arms the slot. No lock is taken either, so callers must serialise their
 * calls.
 */
#include "link/CommandWatch.h"

namespace {

bool EffectShown(WatchedCommand c, const StatusReply& s, bool on, bool motionAfterFlush) {
    // Both the flag and a zero fill count are needed: a status where just one of them says empty
    // does not confirm a stop.
    const bool drained = s.QueueEmpty() && s.qFill == 0;
    switch (c) {
        case WatchedCommand::StopMotion:
            return !s.MotionActive() && drained;
        case WatchedCommand::StopJog:
            // The queue is left out on purpose: a stop-jog is judged by motion alone.
            return !s.MotionActive();
        case WatchedCommand::PauseMotion:
            // A pause while idle may leave the held bit clear.
            return s.MotionPaused() || !s.MotionActive();
        case WatchedCommand::ResumeMotion:
            return !s.MotionPaused();
        case WatchedCommand::FlushQueue:
            // Records sent after the flush may fill the queue again; the hold it left still shows.
            return !s.MotionPaused() && (motionAfterFlush || drained);
        case WatchedCommand::SetOut1:
            return s.TorchOutputOn() == on;
    }
    // Reached just for a value outside the enum; true ends such a watch instead of re-sending.
    return true;
}

}  // namespace

PacketType WatchedPacket(WatchedCommand command) {
    switch (command) {
        case WatchedCommand::StopMotion:
            return PacketType::StopMotion;
        case WatchedCommand::StopJog:
            return PacketType::StopJog;
        case WatchedCommand::PauseMotion:
            return PacketType::PauseMotion;
        case WatchedCommand::ResumeMotion:
            return PacketType::ResumeMotion;
        case WatchedCommand::FlushQueue:
            return PacketType::FlushQueue;
        case WatchedCommand::SetOut1:
            break;
    }
    return PacketType::SetOut1;
}

const char* WatchedCommandName(WatchedCommand command) {
    switch (command) {
        case WatchedCommand::StopMotion:
            return "StopMotion";
        case WatchedCommand::StopJog:
            return "StopJog";
        case WatchedCommand::PauseMotion:
            return "PauseMotion";
        case WatchedCommand::ResumeMotion:
            return "ResumeMotion";
        case WatchedCommand::FlushQueue:
            return "FlushQueue";
        case WatchedCommand::SetOut1:
            break;
    }
    return "SetOut1";
}

bool CommandCheck::Any() const {
    for (std::size_t k = 0; k < kWatchedCommands; ++k) {
        if (resend[k] || gaveUp[k]) return true;
    }
    return false;
}

void CommandWatch::Arm(WatchedCommand c, std::uint32_t sequenceId, bool on) {
    Watch& w = At(c);
    // Keeping the slot for the same state keeps its re-send count. Were it cleared, each re-send
    // would renew its own allowance and a command the board never takes would go out without end.
    if (!w.active || w.on != on) w = Watch{};
    w.active = true;
    w.sequenceId = sequenceId;
    w.wrongStatuses = 0;
    w.on = on;
}

void CommandWatch::OnCommandSent(PacketType type, std::uint32_t sequenceId, bool on) {
    switch (type) {
        case PacketType::StopMotion:
            // The stop drops the queue and the hold: what was awaited of those is moot.
            End(WatchedCommand::PauseMotion);
            End(WatchedCommand::ResumeMotion);
            End(WatchedCommand::FlushQueue);
            End(WatchedCommand::StopJog);
            // The stop covers the jog as well, so a stop-jog that follows with no new jog is not
            // watched.
            jogToStop = false;
            Arm(WatchedCommand::StopMotion, sequenceId, false);
            break;
        case PacketType::ResetController:
        case PacketType::HardwareReset:
            jogToStop = false;
            for (std::size_t k = 0; k < kWatchedCommands; ++k) {
                // The torch slot is kept, so an awaited output state is still checked after a
                // reset. motionAfterFlush may stay set here: it matters just for an active flush
                // watch, and the next flush clears it.
                if (static_cast<WatchedCommand>(k) != WatchedCommand::SetOut1) watches[k] = Watch{};
            }
            break;
        case PacketType::StopJog:
            // A re-send, or a second release, keeps the watch of the jog's stop.
            if (jogToStop || Active(WatchedCommand::StopJog)) Arm(WatchedCommand::StopJog, sequenceId, false);
            jogToStop = false;
            break;
        case PacketType::PauseMotion:
            // Pause and resume wait for opposite states, so the later one must end the other's
            // watch or the two would re-send against each other.
            End(WatchedCommand::ResumeMotion);
            Arm(WatchedCommand::PauseMotion, sequenceId, false);
            break;
        case PacketType::ResumeMotion:
            End(WatchedCommand::PauseMotion);
            Arm(WatchedCommand::ResumeMotion, sequenceId, false);
            break;
        case PacketType::FlushQueue:
            End(WatchedCommand::PauseMotion);
            End(WatchedCommand::ResumeMotion);
            motionAfterFlush = false;
            Arm(WatchedCommand::FlushQueue, sequenceId, false);
            break;
        case PacketType::SetOut1:
            torchGaveUp = false;
            Arm(WatchedCommand::SetOut1, sequenceId, on);
            break;
        default:
            break;
    }
}

void CommandWatch::OnMotionSent(std::uint32_t) {
    End(WatchedCommand::StopMotion);
    End(WatchedCommand::StopJog);
    End(WatchedCommand::PauseMotion);
    // The flush stays watched, but from now on a filled queue no longer speaks against it.
    if (Active(WatchedCommand::FlushQueue)) motionAfterFlush = true;
}

CommandCheck CommandWatch::OnStatus(const StatusReply& status, bool onMayRepeat) {
    CommandCheck check;
    for (std::size_t k = 0; k < kWatchedCommands; ++k) {
        const auto c = static_cast<WatchedCommand>(k);
        Watch& w = watches[k];
        if (!w.active) continue;
        // Ends without a give-up, so TorchUnconfirmed does not stay true for this ON. An awaited
        // OFF is still checked and repeated.
        if (c == WatchedCommand::SetOut1 && w.on && !onMayRepeat) {
            End(c);
            continue;
        }
        // Only a status the board was asked for after the command can tell.
        if (SequenceDiff(status.header.sequenceId, w.sequenceId) <= 0) continue;
        if (EffectShown(c, status, w.on, motionAfterFlush)) {
            End(c);
            continue;
        }
        const bool slow = c == WatchedCommand::StopMotion || c == WatchedCommand::PauseMotion;
        // A quick command is re-sent at its 2nd, 4th and 6th wrong status and given up at the 8th;
        // a slow one follows the same pattern in steps of 40 and gives up at the 160th.
        if (++w.wrongStatuses < (slow ? kSettleStatuses : kQuickStatuses)) continue;
        // A flush sent again now would drop the records sent after it as well.
        const bool mayResend = !(c == WatchedCommand::FlushQueue && motionAfterFlush);
        if (mayResend && w.resends < kResends) {
            ++w.resends;
            // Cleared here as well as in Arm, so a re-send that fails to go out still waits a full
            // round before the next.
            w.wrongStatuses = 0;
            check.resend[k] = true;
            if (c == WatchedCommand::SetOut1) check.out1On = w.on;
        } else {
            check.gaveUp[k] = true;
            // End wipes the slot, so this flag is what keeps the torch unconfirmed afterwards.
            if (c == WatchedCommand::SetOut1) torchGaveUp = true;
            End(c);
        }
    }
    return check;
}

std::optional<bool> CommandWatch::AwaitedTorch() const {
    const Watch& w = watches[static_cast<std::size_t>(WatchedCommand::SetOut1)];
    if (!w.active) return std::nullopt;
    return w.on;
}

void CommandWatch::Reset() {
    watches = {};
    motionAfterFlush = false;
    torchGaveUp = false;
    jogToStop = false;
}
