/*
 * Simulates a motion controller: it takes packets, queues segments, moves the axes in steps of one
 * millisecond and raises alarms from simulated inputs. Receive checks and records a packet and
 * passes it to Handle, which changes the state at once; Advance then lets time pass through Tick.
 * Answers gather in outbox_ until the caller fetches them with TakeReplies. Manual motion (a jog
 * or a probe) and the executing segment share pos_, and manual motion goes first. Stops, alarms
 * and a lost link end motion through the same three helpers: StopManual, StopSegments and
 * DropQueue.
 */
#include "tools/boardsim/BoardModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "core/PrintfText.h"

namespace boardsim {

namespace {

constexpr double kStartTolerance = 0.01;  // mm
constexpr double kHoldFinishMs = 1000.0;  // a pause finishes the executing segment when it ends this soon
constexpr int kMaxSegmentsPerTick = 256;  // short segments may complete several in one millisecond
constexpr std::uint32_t kHeapA = 182344;  // the board's heap figures: fixed, the console only shows them
constexpr std::uint32_t kHeapB = 96120;

// The enumerator's value is the index into inputs_; LimitReported also counts on LimitX, LimitY
// and LimitZ following each other.
std::size_t InputIndex(SimInput input) {
    return static_cast<std::size_t>(input);
}

const char* InputName(SimInput input) {
    switch (input) {
        case SimInput::EStop:
            return "estop";
        case SimInput::LimitX:
            return "limit x";
        case SimInput::LimitY:
            return "limit y";
        case SimInput::LimitZ:
            return "limit z";
        case SimInput::Probe:
            return "probe";
        case SimInput::ArcLost:
            return "arc lost";
        case SimInput::OverVoltage:
            return "over-voltage";
        case SimInput::SensorLost:
            return "sensor lost";
    }
    return "?";
}

}  // namespace

BoardModel::BoardModel(const BoardIdentity& identity) : identity_(identity) {
    DefaultControllerConfig(current_);
    ApplyBoardBytes(current_);
    current_.ipAddress = identity_.address.ip;
    current_.port = identity_.address.port;
    // Both copies start equal, so a restart before any SaveConfig comes back to these defaults.
    stored_ = current_;
}

// Overwrites the fields that belong to the board, so that a configuration sent by the console
// cannot change them. The serial is split into its low 32 bits and the next 16: 0x000123456789
// gives serialLow 0x23456789 and serialHigh 0x0001.
void BoardModel::ApplyBoardBytes(ControllerConfig& config) const {
    config.fwMajor = identity_.fwMajor;
    config.fwMinor = identity_.fwMinor;
    config.fwPatch = identity_.fwPatch;
    config.boardByte77 = 0;
    config.serialLow = static_cast<std::uint32_t>(identity_.serial);
    config.serialHigh = static_cast<std::uint16_t>(identity_.serial >> 32);
    config.boardBytes116 = {};
}

void BoardModel::SetOwnAddress(Endpoint address) {
    identity_.address = address;
    // The stored copy changes too, otherwise FinishRestart would bring the old address back into
    // current_.
    current_.ipAddress = stored_.ipAddress = address.ip;
    current_.port = stored_.port = address.port;
}

void BoardModel::SetNextFirmwareVersion(std::uint8_t major, std::uint8_t minor, std::uint8_t patch) {
    // Used up by the next FinishRestart; without it a restart raises the patch number by one.
    nextFirmware_ = std::array<std::uint8_t, 3>{major, minor, patch};
}

std::vector<OutgoingReply> BoardModel::TakeReplies() {
    std::vector<OutgoingReply> out;
    // The swap leaves outbox_ empty, so each reply is handed out once.
    out.swap(outbox_);
    return out;
}

void BoardModel::Event(std::string text) {
    record_.AddEvent(now_, std::move(text));
}

PacketHeader BoardModel::ReplyHeader(PacketType type, std::uint32_t seq) const {
    PacketHeader header = MakeHeader(type, seq);
    // replyVersion_ replaces the version in the header, so replies can carry another protocol
    // version than the one Receive demands.
    header.version = replyVersion_;
    return header;
}

// "answers" is the type of the request being answered, not the reply's own type: a status reply
// goes out under RequestStatus. Bytes beyond the reply's fixed buffer are cut off.
void BoardModel::Reply(Endpoint to, PacketType answers, const std::uint8_t* bytes, std::size_t length) {
    OutgoingReply reply;
    reply.to = to;
    reply.answers = answers;
    reply.length = std::min(length, reply.bytes.size());
    std::copy(bytes, bytes + reply.length, reply.bytes.begin());
    outbox_.push_back(reply);
}

// ---------------------------------------------------------------------------------------------
// Reception

void BoardModel::RecordDroppedByFault(const std::uint8_t* data, std::size_t length, Endpoint from) {
    // The packet is recorded and nothing else: lastPacketMs_ stays as it was, so a run of dropped
    // packets counts as silence for the watchdog in Tick.
    PacketRecord rec;
    rec.timeMs = now_;
    rec.from = from;
    rec.length = length;
    PacketHeader header;
    if (DecodeHeader(data, length, header)) {
        rec.type = header.type;
        rec.sequenceId = header.sequenceId;
    }
    rec.disposition = Disposition::DroppedByFault;
    rec.queueDepthAfter = queue_.size();
    record_.AddPacket(std::move(rec));
}

void BoardModel::Receive(const std::uint8_t* data, std::size_t length, Endpoint from) {
    PacketRecord rec;
    rec.timeMs = now_;
    rec.from = from;
    rec.length = length;
    PacketHeader header;
    const bool haveHeader = DecodeHeader(data, length, header);
    if (haveHeader) {
        rec.type = header.type;
        rec.sequenceId = header.sequenceId;
    }
    // A restarting board is deaf: the packet gets no answer, is not counted in rejected_ and does
    // not feed the watchdog.
    if (restarting_) {
        rec.disposition = Disposition::IgnoredWhileRestarting;
    } else if (!haveHeader || header.magic != kPacketMagic || header.version != kPacketVersion ||
               ConsolePacketLength(data, length) != length) {
        // Refused without an answer: no readable header, a wrong magic or version, or a length
        // other than the exact one for the packet's type.
        rec.disposition = Disposition::Rejected;
        ++rejected_;
    } else {
        // Any accepted packet feeds the watchdog, a status request as much as a segment.
        lastPacketMs_ = now_;
        Handle(header, data, length, from, rec);
    }
    // Taken after handling, so the record shows the queue as this packet left it.
    rec.queueDepthAfter = queue_.size();
    record_.AddPacket(std::move(rec));
}

// Carries out one accepted packet. The decoders' results are not checked here because Receive has
// already matched the length to the type. Handlers add what they did to rec, which Receive stores
// afterwards.
void BoardModel::Handle(const PacketHeader& header, const std::uint8_t* data, std::size_t length,
                        Endpoint from, PacketRecord& rec) {
    const std::uint32_t seq = header.sequenceId;
    switch (static_cast<PacketType>(header.type)) {
        case PacketType::LoadSegment: {
            SegmentRecord record;
            DecodeLoadSegment(data, length, record);
            HandleSegments(&record, 1, rec);
            break;
        }
        case PacketType::SegmentBatch: {
            SegmentBatch batch;
            DecodeSegmentBatch(data, length, batch);
            HandleSegments(batch.records.data(), batch.count, rec);
            break;
        }
        case PacketType::PauseMotion:
            HandlePause();
            break;
        case PacketType::ResumeMotion:
            // Also cancels a pause that still waits for its segment to end. Nothing starts here:
            // the next tick's MoveFor goes on with the held segment or takes the next one.
            if (held_ || holdPending_) Event("resume");
            held_ = false;
            holdPending_ = false;
            break;
        case PacketType::StopMotion:
            StopManual(true);
            StopSegments();
            DropQueue();
            held_ = holdPending_ = false;
            Event("stop");
            break;
        case PacketType::ResetController:
        case PacketType::HardwareReset:
            StopManual(true);
            StopSegments();
            DropQueue();
            held_ = holdPending_ = false;
            // The latch gives way only once the emergency stop input itself is off. The raw input
            // is asked, so this holds even when the configuration disables the emergency stop.
            if (!inputs_[InputIndex(SimInput::EStop)]) estopLatched_ = false;
            linkLost_ = false;
            Event("reset");
            break;
        case PacketType::FlushQueue:
            // Unlike a stop, a flush lets a running jog go on; a probe is still aborted and
            // answered.
            StopManual(false);
            StopSegments();
            DropQueue();
            held_ = holdPending_ = false;
            Event("flush");
            break;
        case PacketType::RequestStatus: {
            const auto bytes = EncodeStatusReply(CurrentStatus(seq));
            Reply(from, PacketType::RequestStatus, bytes.data(), bytes.size());
            break;
        }
        case PacketType::Jog: {
            JogCommand jog;
            DecodeJog(data, length, jog);
            rec.fields = PrintfText("axis=%u dir=%d steps=%u speed=%g", unsigned{jog.axis},
                                    int{jog.direction}, unsigned{jog.stepCount}, jog.speed);
            HandleJog(jog, rec);
            break;
        }
        case PacketType::StopJog:
            if (manual_.kind == ManualKind::Jog) StopManual(true);
            break;
        case PacketType::SetAxisPosition: {
            SetAxisPositionCommand command;
            DecodeSetAxisPosition(data, length, command);
            rec.fields = PrintfText("axis=%u position=%g", unsigned{command.axis}, command.position);
            if (command.axis >= kAxisX && command.axis <= kAxisA && std::isfinite(command.position)) {
                // The axis is renumbered, not moved: pos_ changes at once. A segment whose start
                // no longer fits is then noted as a mismatch in StartNextSegment.
                pos_[command.axis - 1] = command.position + axisPositionOffset_;
            } else {
                rec.fields += " refused";
            }
            break;
        }
        case PacketType::SetOut1:
        case PacketType::SetOut2:
        case PacketType::SetOut3: {
            std::uint8_t state = 0;
            DecodeSetOut(data, length, state);
            const int index = header.type == TypeCode(PacketType::SetOut1)   ? 0
                              : header.type == TypeCode(PacketType::SetOut2) ? 1
                                                                             : 2;
            const bool on = state != 0;
            // Only the change from off to on sets the time. Repeating "on" must not restart the
            // pierce delay that CurrentStatus measures from it.
            if (index == 0 && on && !out_[0]) torchOnAtMs_ = now_;
            out_[index] = on;
            rec.fields = PrintfText("out%d=%d", index + 1, on ? 1 : 0);
            break;
        }
        case PacketType::GetConfig:
            HandleGetConfig(seq, from);
            break;
        case PacketType::SetConfig: {
            ControllerConfig incoming;
            DecodeSetConfig(data, length, incoming);
            // The board's own fields are put back before the new configuration takes over. It goes
            // into current_ alone: without SaveConfig, a restart returns to stored_.
            ApplyBoardBytes(incoming);
            current_ = incoming;
            ++setConfigCount_;
            Event("set config");
            // The new configuration may enable an input that is already active; its alarm is
            // raised now instead of at the next tick.
            CheckAlarms();
            break;
        }
        case PacketType::SaveConfig:
            stored_ = current_;
            ++saveConfigCount_;
            Event("save config");
            break;
        case PacketType::FeedOverride:
            // Works on the executing segment too, because MoveFor asks SegmentSpeed for the speed
            // again in each tick.
            DecodeFeedOverride(data, length, feedOverride_);
            rec.fields = PrintfText("percent=%u", unsigned{feedOverride_});
            break;
        case PacketType::ArmResumeAccel:
            ++armResumeAccel_;
            // Stays set until the next segment starts, which clears it and notes the start from
            // rest as an event.
            resumeFromRest_ = true;
            Event("arm resume accel");
            break;
        case PacketType::ProbeMove: {
            ProbeMoveCommand probe;
            DecodeProbeMove(data, length, probe);
            rec.fields =
                PrintfText("axis=%u dir=%d feed=%g travel=%g", unsigned{probe.axis}, int{probe.direction},
                           static_cast<double>(probe.feed), static_cast<double>(probe.maxTravel));
            HandleProbe(probe, seq, from, rec);
            break;
        }
        case PacketType::FwBegin:
        case PacketType::FwBlock:
        case PacketType::FwFinish:
        case PacketType::FwAbort:
            HandleFirmware(header, data, length, from, rec);
            break;
        case PacketType::DiagRequest: {
            const auto bytes = EncodeDiagReply(CurrentDiag(seq));
            Reply(from, PacketType::DiagRequest, bytes.data(), bytes.size());
            break;
        }
        default:
            break;  // ConsolePacketLength admits only the types above
    }
}

void BoardModel::HandleSegments(const SegmentRecord* records, std::size_t count, PacketRecord& rec) {
    // The record keeps all segments of the packet, including those refused or dropped below.
    rec.segments.assign(records, records + count);
    for (std::size_t i = 0; i < count; ++i) {
        const SegmentRecord& record = records[i];
        // Counted before the alarm and capacity checks: a segment that is turned away still counts
        // as received.
        if (countsHolesAndRepeats_) CountIdOrder(record.segmentId);
        if (AlarmActive()) {
            ++refusedInAlarm_;
            continue;
        }
        // The executing segment takes no place in the queue, but the start below comes after the
        // whole batch. With a capacity of 4, a batch of 5 sent to an idle board loses its fifth
        // record, though the first leaves the queue right afterwards.
        if (queue_.size() >= capacity_) {
            ++droppedChords_;  // u8: wraps as the board's does
            ++droppedTotal_;
            Event("dropped " + std::to_string(record.segmentId));
            continue;
        }
        queue_.push_back(record);
        record_.NoteQueueDepth(queue_.size());
        // The highest depth since the last restart, reported by CurrentDiag.
        queueMax_ = static_cast<std::uint16_t>(std::max<std::size_t>(queueMax_, queue_.size()));
    }
    // Records after a flush (or into an idle queue) run at once.
    if (!segment_ && manual_.kind == ManualKind::None && !held_) StartNextSegment();
}

// Compares each id with the highest one received so far. After 10, id 13 differs by 3 and adds 2
// to skippedIds_; id 12 then differs by -1 and counts as repeated. A late id does not lower
// skippedIds_, and lastSegmentIdIn_ stays at 13. The first id after a start is taken as it comes.
void BoardModel::CountIdOrder(std::uint32_t id) {
    if (!haveSegmentId_) {
        haveSegmentId_ = true;
        lastSegmentIdIn_ = id;
        return;
    }
    const std::int32_t diff = SequenceDiff(id, lastSegmentIdIn_);
    if (diff <= 0) {
        ++repeatedIds_;
        return;
    }
    if (diff > 1) skippedIds_ = static_cast<std::uint16_t>(skippedIds_ + (diff - 1));
    lastSegmentIdIn_ = id;
}

void BoardModel::HandlePause() {
    if (segment_) {
        const double speed = SegmentSpeed(segment_->record);
        const double dx = segment_->record.x1 - pos_[0], dy = segment_->record.y1 - pos_[1],
                     dz = segment_->record.z1 - pos_[2];
        const double remaining = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The remaining time decides where the hold takes place. At 10 mm/s, 5 mm need 500 ms, so
        // the segment runs out and CompleteSegment sets the hold; 20 mm need 2000 ms, so motion
        // stops on the spot. A speed of zero also holds at once, and the test avoids dividing by
        // it.
        if (!held_ && speed > 0 && remaining / speed * 1000.0 <= kHoldFinishMs) {
            holdPending_ = true;  // decelerate to its end, then hold
        } else {
            held_ = true;  // hold on it; the rest of it runs after resume
            Event("hold");
        }
    } else if (!queue_.empty()) {
        // Segments can wait without one executing, for example behind a jog or a probe. The hold
        // keeps them from starting when that motion ends; the manual motion itself goes on.
        held_ = true;
        Event("hold");
    }
    // Idle: nothing to hold (bit 3 stays clear).
}

void BoardModel::HandleJog(const JogCommand& jog, PacketRecord& rec) {
    // A jog needs a still queue: an executing segment refuses it unless that segment is held.
    // Reported limits are not among the reasons, so an axis can still be jogged while its limit
    // input is active. A jog already running is replaced by the new one.
    const bool refused = jog.axis < kAxisX || jog.axis > kAxisA || !std::isfinite(jog.speed) ||
                         jog.speed <= 0 || EStopReported() || estopLatched_ || linkLost_ ||
                         (segment_ && !held_) || manual_.kind == ManualKind::Probe;
    const int axis = jog.axis - 1;
    const float spu = refused ? 0.0f : StepsPerUnit(axis);
    // The steps per unit matter only for a jog of a given length; a step count of 0 means a
    // continuous jog, which does without them.
    if (refused || (jog.stepCount > 0 && !(spu > 0 && std::isfinite(spu)))) {
        rec.fields += " refused";
        return;
    }
    ManualMotion motion;
    motion.kind = ManualKind::Jog;
    motion.axis = axis;
    motion.direction = jog.direction < 0 ? -1 : 1;
    motion.speed = jog.speed;
    motion.continuous = jog.stepCount == 0;
    // 400 steps at 200 steps per mm in the negative direction from 10 mm give 10 - 2 = 8 mm.
    // MoveFor does not read the target of a continuous jog.
    motion.target = pos_[axis] + motion.direction * (jog.stepCount / static_cast<double>(spu));
    manual_ = motion;
}

void BoardModel::HandleProbe(const ProbeMoveCommand& probe, std::uint32_t seq, Endpoint from,
                             PacketRecord& rec) {
    // 0xFF stands for "not refused". The first check that fails gives the reason, so bad arguments
    // are reported even during an alarm.
    std::uint8_t refusal = 0xFF;
    if (probe.axis < kAxisX || probe.axis > kAxisZ || !std::isfinite(probe.feed) || probe.feed <= 0 ||
        !std::isfinite(probe.maxTravel) || probe.maxTravel <= 0) {
        refusal = kProbeRefusedArguments;
    } else if (AlarmActive()) {
        refusal = kProbeRefusedAlarm;
    } else if (segment_ || !queue_.empty() || manual_.kind != ManualKind::None) {
        refusal = kProbeRefusedBusy;
    } else if (current_.probeEnabled == 0) {
        refusal = kProbeRefusedDisabled;
    }
    if (refusal != 0xFF) {
        // A refusal leaves whatever moves alone.
        rec.fields += " refused";
        // Answers the sender directly rather than through FinishProbe, which would answer and end
        // a probe that is already running.
        SendProbeReply(from, seq, refusal);
        return;
    }
    manual_ = ManualMotion{};
    // The answer comes later, from whatever ends the probe, so the sender and the sequence number
    // are kept with the motion.
    manual_.replyTo = from;
    manual_.probeSeq = seq;
    manual_.kind = ManualKind::Probe;
    manual_.axis = probe.axis - 1;
    manual_.direction = probe.direction < 0 ? -1 : 1;
    manual_.speed = probe.feed;
    manual_.target = pos_[manual_.axis] + manual_.direction * static_cast<double>(probe.maxTravel);
    // An input that is already tripped ends the probe before any movement.
    if (ProbeInputNow()) FinishProbe(kProbeTripped);
}

void BoardModel::SendProbeReply(Endpoint to, std::uint32_t seq, std::uint8_t result) {
    ProbeReply reply;
    reply.header = ReplyHeader(PacketType::ProbeReply, seq);
    reply.result = result;
    // The counters are taken at this moment, so callers must send the reply while the axes stand
    // where the probe ended.
    reply.stepsX = Counter(0);
    reply.stepsY = Counter(1);
    reply.stepsZ = Counter(2);
    const auto bytes = EncodeProbeReply(reply);
    Reply(to, PacketType::ProbeMove, bytes.data(), bytes.size());
    Event("probe result " + std::to_string(result));
}

void BoardModel::FinishProbe(std::uint8_t result) {
    // The reply comes first: clearing manual_ would lose the address and sequence number it needs.
    SendProbeReply(manual_.replyTo, manual_.probeSeq, result);
    manual_ = ManualMotion{};
}

void BoardModel::HandleGetConfig(std::uint32_t seq, Endpoint from) {
    // Encoded once for all modes, so a late reply shows the configuration as it was when asked
    // for.
    const auto bytes = EncodeGetConfigReply(ReplyHeader(PacketType::GetConfig, seq), ReportedConfig());
    switch (getConfig_.mode) {
        case GetConfigMode::Full:
            Reply(from, PacketType::GetConfig, bytes.data(), bytes.size());
            break;
        case GetConfigMode::Short:
            // Sends the header and the first shortPayload bytes, at most the whole configuration.
            Reply(from, PacketType::GetConfig, bytes.data(),
                  kHeaderSize + std::min(getConfig_.shortPayload, kControllerConfigSize));
            break;
        case GetConfigMode::HeaderOnly:
            Reply(from, PacketType::GetConfig, bytes.data(), kHeaderSize);
            break;
        case GetConfigMode::Late: {
            // Tick moves the reply to outbox_ once its time has come; the end of a restart
            // discards those still waiting.
            Delayed late{now_ + getConfig_.lateMs, {}};
            late.reply.to = from;
            late.reply.answers = PacketType::GetConfig;
            late.reply.bytes = bytes;
            late.reply.length = bytes.size();
            delayed_.push_back(late);
            break;
        }
        case GetConfigMode::Silent:
            break;
    }
}

void BoardModel::HandleFirmware(const PacketHeader& header, const std::uint8_t* data, std::size_t length,
                                Endpoint from, PacketRecord& rec) {
    FwAck ack;
    switch (static_cast<PacketType>(header.type)) {
        case PacketType::FwBegin: {
            FwBeginCommand begin;
            DecodeFwBegin(data, length, begin);
            FwMachineState machine;
            machine.moving = Moving();
            machine.torchOn = out_[0];
            // The executing segment has already left queue_, so it is counted here as well.
            machine.queueNotEmpty = !queue_.empty() || segment_.has_value();
            machine.alarm = AlarmActive();
            ack = firmware_.Begin(header.sequenceId, begin, machine);
            rec.fields = PrintfText("size=%u", begin.imageSize);
            break;
        }
        case PacketType::FwBlock: {
            FwBlockView block;
            DecodeFwBlock(data, length, block);
            ack = firmware_.Block(header.sequenceId, block);
            rec.fields = PrintfText("offset=%u n=%u", block.offset, unsigned{block.length});
            break;
        }
        case PacketType::FwFinish: {
            bool installed = false;
            ack = firmware_.Finish(header.sequenceId, installed);
            // The acknowledgement below still goes out, since it is put into outbox_ in this same
            // call. From the next packet on, Receive ignores everything until restartEndsMs_.
            if (installed && !restarting_) {
                restarting_ = true;
                restartEndsMs_ = now_ + restartSilenceMs_;
                Event("firmware installed, restarting");
            }
            break;
        }
        default:
            // Only FwAbort gets here: Handle passes on no other type beyond the three above.
            ack = firmware_.Abort(header.sequenceId);
            break;
    }
    rec.fields += (rec.fields.empty() ? "" : " ") + PrintfText("ack=%u", unsigned{ack.status});
    ack.header.version = replyVersion_;
    const auto bytes = EncodeFwAck(ack);
    Reply(from, static_cast<PacketType>(header.type), bytes.data(), bytes.size());
}

void BoardModel::FinishRestart() {
    restarting_ = false;
    if (nextFirmware_) {
        identity_.fwMajor = (*nextFirmware_)[0];
        identity_.fwMinor = (*nextFirmware_)[1];
        identity_.fwPatch = (*nextFirmware_)[2];
        nextFirmware_.reset();
    } else {
        // An 8-bit number: after 255 comes 0.
        identity_.fwPatch = static_cast<std::uint8_t>(identity_.fwPatch + 1);
    }
    // A fresh start: the stored configuration, nothing moving, outputs off, counters from zero.
    segment_.reset();
    // The probe is cleared without a reply, unlike in StopManual. Positions, simulated inputs and
    // scheduled inputs are left as they are.
    manual_ = ManualMotion{};
    queue_.clear();
    held_ = holdPending_ = false;
    out_ = {};
    currentSpeed_ = 0;
    estopLatched_ = false;
    linkLost_ = false;
    droppedChords_ = 0;
    droppedTotal_ = 0;
    rejected_ = 0;
    queueMax_ = 0;
    repeatedIds_ = skippedIds_ = 0;
    haveSegmentId_ = false;
    feedOverride_ = 100;
    delayed_.clear();
    current_ = stored_;
    // Must follow the copy from stored_, which still holds the old firmware version; copying back
    // then gives both configurations the new one.
    ApplyBoardBytes(current_);
    stored_ = current_;
    bootMs_ = now_;
    resetReason_ = kResetSoftware;
    Event("restarted");
}

// ---------------------------------------------------------------------------------------------
// Time

void BoardModel::Advance(std::uint32_t ms) {
    // One millisecond at a time, so that inputs, alarms and triggers are checked between small
    // moves: at 100 mm/s an axis moves 0.1 mm per tick.
    for (std::uint32_t i = 0; i < ms; ++i) Tick();
}

// One millisecond of the board's life. The order matters: timed inputs and alarms come before the
// motion, so an alarm due now stops it in time; position triggers come after it and see the new
// position. Late replies are delivered even during a restart.
void BoardModel::Tick() {
    ++now_;
    for (auto it = delayed_.begin(); it != delayed_.end();) {
        if (it->dueMs <= now_) {
            outbox_.push_back(it->reply);
            it = delayed_.erase(it);
        } else {
            ++it;
        }
    }
    if (restarting_) {
        // Nothing else happens during a restart. Timed inputs that fall due meanwhile are set in
        // the first tick after it.
        if (now_ >= restartEndsMs_) FinishRestart();
        return;
    }
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        if (it->atMs && *it->atMs <= now_) {
            // Copied because erase destroys the element that "it" points to.
            const ScheduledInput due = *it;
            it = scheduled_.erase(it);
            SetInput(due.input, due.active);
        } else {
            ++it;
        }
    }
    CheckAlarms();
    // Silence counts only while segments execute or wait; an idle or merely jogging board may stay
    // without packets. With watchdogMs_ at 500 the link is lost after 501 ms. linkLost_ then
    // refuses segments until a reset or a restart.
    if (watchdogMs_ > 0 && !linkLost_ && (segment_ || !queue_.empty()) &&
        now_ - lastPacketMs_ > watchdogMs_) {
        StopManual(true);
        StopSegments();
        DropQueue();
        held_ = holdPending_ = false;
        linkLost_ = true;
        Event("link lost");
    }
    MoveFor(1.0);
    CheckPositionTriggers();
}

void BoardModel::MoveFor(double ms) {
    currentSpeed_ = 0;
    // Manual motion takes the whole tick, so queued and held segments stand still until it ends.
    if (manual_.kind != ManualKind::None) {
        double& p = pos_[manual_.axis];
        const double step = manual_.speed * ms / 1000.0;
        currentSpeed_ = manual_.speed;
        if (manual_.continuous) {
            p += manual_.direction * step;
            return;
        }
        const double left = std::abs(manual_.target - p);
        // The last step lands exactly on the target instead of passing it: with 0.04 mm left and a
        // step of 0.1 mm, the axis moves 0.04 mm.
        if (step >= left) {
            p = manual_.target;
            if (manual_.kind == ManualKind::Probe) {
                // The input is asked at the final position, so a trip right at the end of the
                // travel still counts as tripped.
                FinishProbe(ProbeInputNow() ? kProbeTripped : kProbeTravelUsedUp);
            } else {
                manual_ = ManualMotion{};
            }
        } else {
            p += manual_.direction * step;
            if (manual_.kind == ManualKind::Probe && ProbeInputNow()) FinishProbe(kProbeTripped);
        }
        return;
    }
    // Time left over from a finished segment goes to the next. If two segments need 0.3 and 0.5
    // ms, both end in this tick and the third runs for 0.2 ms. The limit on rounds matters for
    // segments of no length, which use up no time.
    double budget = ms;
    for (int n = 0; n < kMaxSegmentsPerTick && budget > 0; ++n) {
        if (!segment_ && (held_ || !StartNextSegment())) break;
        // Needed besides the test above, which covers the hold only when no segment is loaded.
        if (held_) break;
        const SegmentRecord& r = segment_->record;
        const double speed = SegmentSpeed(r);
        // A feed override of 0 stops a cutting move here: the segment stays loaded and goes on
        // when the override rises. The test also keeps zero out of the division below.
        if (!(speed > 0)) break;
        currentSpeed_ = speed;
        const double dx = r.x1 - pos_[0], dy = r.y1 - pos_[1], dz = r.z1 - pos_[2];
        const double remaining = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double needMs = remaining / speed * 1000.0;
        if (needMs <= budget) {
            // Set to the exact end, so rounding errors from the single steps do not add up over
            // many segments.
            pos_[0] = r.x1;
            pos_[1] = r.y1;
            pos_[2] = r.z1;
            budget -= needMs;
            CompleteSegment();
        } else {
            // The share of the remaining way covered in this time: 10 mm/s for 1 ms is 0.01 mm,
            // which is 0.005 of 2 mm. The way is measured from the present position, so a segment
            // resumed after a jog heads straight for its end.
            const double f = speed * budget / 1000.0 / remaining;
            pos_[0] += dx * f;
            pos_[1] += dy * f;
            pos_[2] += dz * f;
            budget = 0;
        }
    }
}

// Loads the first usable segment and returns true, or returns false when something forbids a start
// or the queue runs out.
bool BoardModel::StartNextSegment() {
    if (segment_ || held_ || queue_.empty() || manual_.kind != ManualKind::None || AlarmActive())
        return false;
    SegmentRecord record = queue_.front();
    queue_.pop_front();
    if (!Finite(record)) {
        // Not a move anyone can make: count it done where the machine stands.
        Event("non-finite record " + std::to_string(record.segmentId));
        activeSeg_ = lastExecSeg_ = record.segmentId;
        // Goes on with the next record, so one unusable record does not hold up those behind it.
        return StartNextSegment();
    }
    const double dx = record.x0 - pos_[0], dy = record.y0 - pos_[1], dz = record.z0 - pos_[2];
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Noted but not corrected: the segment runs from the present position to its end point,
    // whatever start it names.
    if (distance > kStartTolerance) {
        StartMismatch mismatch;
        mismatch.segmentId = record.segmentId;
        mismatch.position = {pos_[0], pos_[1], pos_[2]};
        mismatch.start = {record.x0, record.y0, record.z0};
        mismatch.distance = distance;
        record_.AddMismatch(mismatch);
        Event("start mismatch " + std::to_string(record.segmentId));
    }
    if (resumeFromRest_) {
        resumeFromRest_ = false;
        Event("start from rest " + std::to_string(record.segmentId));
    }
    segment_ = SegmentMotion{record};
    activeSeg_ = record.segmentId;
    return true;
}

void BoardModel::CompleteSegment() {
    // Read before the reset below, which discards the record.
    lastExecSeg_ = segment_->record.segmentId;
    segment_.reset();
    if (holdPending_) {
        holdPending_ = false;
        // Set between two segments, so MoveFor does not start the next one in the rest of this
        // tick.
        held_ = true;
        Event("hold");
    }
}

// A segment cut short does not become lastExecSeg_, and the axes stay where they were.
void BoardModel::StopSegments() {
    segment_.reset();
    currentSpeed_ = 0;
}

void BoardModel::StopManual(bool includeJog) {
    if (manual_.kind == ManualKind::Probe) {
        // A probe is ended in any case and its sender gets an answer; includeJog decides about
        // jogs alone.
        FinishProbe(kProbeAborted);
    } else if (manual_.kind == ManualKind::Jog && includeJog) {
        manual_ = ManualMotion{};
    }
}

void BoardModel::DropQueue() {
    // lastSegmentIdIn_ is kept, so ids sent after a flush are still compared with the last one
    // received before it.
    queue_.clear();
}

// ---------------------------------------------------------------------------------------------
// Inputs and alarms

void BoardModel::SetInput(SimInput input, bool active) {
    // Setting an input to the state it already has leaves no event.
    if (inputs_[InputIndex(input)] != active) {
        Event(std::string(InputName(input)) + (active ? " on" : " off"));
    }
    inputs_[InputIndex(input)] = active;
    // Acts at once rather than at the next tick, so a packet handled right after this call already
    // meets the alarm.
    CheckAlarms();
    if (input == SimInput::Probe && active && manual_.kind == ManualKind::Probe && ProbeInputNow()) {
        FinishProbe(kProbeTripped);
    }
}

bool BoardModel::InputActive(SimInput input) const {
    return inputs_[InputIndex(input)];
}

void BoardModel::ScheduleInputAt(SimInput input, bool active, std::uint64_t atMs) {
    // A time already past takes effect in the next tick. The entry is removed when it is used.
    scheduled_.push_back(ScheduledInput{input, active, atMs, std::nullopt});
}

void BoardModel::ScheduleInputAtPosition(SimInput input, bool active, const PositionCondition& when) {
    // Checked at the end of each tick outside a restart, so a condition that already holds takes
    // effect in the next one.
    scheduled_.push_back(ScheduledInput{input, active, std::nullopt, when});
}

void BoardModel::CheckPositionTriggers() {
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        if (it->atPosition && ConditionHolds(*it->atPosition)) {
            const ScheduledInput due = *it;
            it = scheduled_.erase(it);
            SetInput(due.input, due.active);
        } else {
            ++it;
        }
    }
    // Catches a trip that came with this tick's position. If SetInput above has already finished
    // the probe, its kind is reset and no second reply is sent.
    if (manual_.kind == ManualKind::Probe && ProbeInputNow()) FinishProbe(kProbeTripped);
}

bool BoardModel::ConditionHolds(const PositionCondition& c) const {
    // An unknown axis makes the condition false, so such an entry waits without effect.
    if (c.axis < kAxisX || c.axis > kAxisA) return false;
    const double p = pos_[c.axis - 1];
    return c.below ? p <= c.value : p >= c.value;
}

bool BoardModel::ProbeInputNow() const {
    // The probe trips by its input or by a position set in probeTrigger_, which can stand for a
    // surface at a given height.
    return inputs_[InputIndex(SimInput::Probe)] || (probeTrigger_ && ConditionHolds(*probeTrigger_));
}

bool BoardModel::EStopReported() const {
    // An input disabled in the configuration raises no alarm, though its pin level still shows in
    // CurrentDiag.
    return current_.eStopEnabled != 0 && inputs_[InputIndex(SimInput::EStop)];
}

bool BoardModel::LimitReported(int axis) const {
    const std::uint8_t enabled = axis == 0   ? current_.xLimitEnabled
                                 : axis == 1 ? current_.yLimitEnabled
                                             : current_.zLimitEnabled;
    return enabled != 0 && inputs_[InputIndex(SimInput::LimitX) + static_cast<std::size_t>(axis)];
}

bool BoardModel::AlarmActive() const {
    // Wider than the inputs that CheckAlarms compares: the latch and the lost link last after
    // their cause has gone.
    return EStopReported() || estopLatched_ || linkLost_ || LimitReported(0) || LimitReported(1) ||
           LimitReported(2);
}

void BoardModel::CheckAlarms() {
    std::uint8_t bits = 0;
    if (EStopReported()) bits |= kLfEStop;
    for (int axis = 0; axis < 3; ++axis) {
        if (LimitReported(axis)) bits |= static_cast<std::uint8_t>(kLfLimitX << axis);
    }
    // Only newly reported alarms act. With the emergency stop already reported and limit X just
    // turned on, rising holds limit X alone. An alarm that merely continues does not stop motion
    // in each tick, so an axis can be jogged off its limit switch.
    const std::uint8_t rising = static_cast<std::uint8_t>(bits & ~reportedAlarms_);
    reportedAlarms_ = bits;
    if (rising == 0) return;
    // An alarm stops everything at once and drops the queue.
    StopManual(true);
    StopSegments();
    DropQueue();
    held_ = holdPending_ = false;
    // The emergency stop outlasts its input; a limit alarm ends when its input goes off.
    if (rising & kLfEStop) estopLatched_ = true;
    Event("alarm");
}

// ---------------------------------------------------------------------------------------------
// Reports

bool BoardModel::Moving() const {
    // A held segment does not count as moving, but a jog made during the hold does.
    return manual_.kind != ManualKind::None || (segment_ && !held_);
}

bool BoardModel::Finite(const SegmentRecord& r) {
    // The feed is left out because SegmentSpeed replaces an unusable one.
    return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.z0) && std::isfinite(r.x1) &&
           std::isfinite(r.y1) && std::isfinite(r.z1);
}

double BoardModel::SegmentSpeed(const SegmentRecord& record) const {
    double speed = record.feed;
    if (!std::isfinite(speed) || speed <= 0) {
        // No usable feed: the slower of the X and Y limits.
        speed = std::min(current_.xMaxSpeedMmMin, current_.yMaxSpeedMmMin) / 60.0;
        if (!std::isfinite(speed) || speed <= 0) speed = 10.0;
    }
    // Rapid moves ignore the override. A cutting feed of 50 mm/s at 40 percent runs at 20 mm/s.
    if (!record.IsRapid()) speed *= feedOverride_ / 100.0;
    return speed;
}

float BoardModel::StepsPerUnit(int axis) const {
    switch (axis) {
        case 0:
            return current_.xStepsPerMm;
        case 1:
            return current_.yStepsPerMm;
        case 2:
            return current_.zStepsPerMm;
        default:
            return current_.aStepsPerDeg;
    }
}

std::int32_t BoardModel::Counter(int axis) const {
    // A slaved A axis reports X's counter: its motor follows X step for step.
    if (axis == 3 && current_.aSlaveOf == 1) return Counter(0);
    // The position in whole steps: 12.345 mm at 200 steps per mm gives 2469.
    const double steps = std::round(pos_[axis] * static_cast<double>(StepsPerUnit(axis)));
    if (!std::isfinite(steps)) return 0;
    // Clamped first, because converting a double outside the 32-bit range is undefined.
    return static_cast<std::int32_t>(
        std::clamp(steps, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                   static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

StatusReply BoardModel::CurrentStatus(std::uint32_t sequenceId) const {
    StatusReply s;
    s.header = ReplyHeader(PacketType::StatusReply, sequenceId);
    s.stepsX = Counter(0);
    s.stepsY = Counter(1);
    s.stepsZ = Counter(2);
    s.stepsA = Counter(3);
    const bool moving = Moving();
    if (moving) s.mf |= kMfMotionActive;
    // Busy also covers a held segment and a waiting queue, while the motion bit needs actual
    // movement. During the last segment, busy and queue empty are both set.
    if (moving || segment_ || !queue_.empty()) s.mf |= kMfBusy;
    if (queue_.empty()) s.mf |= kMfQueueEmpty;
    if (held_) s.mf |= kMfMotionPaused;
    if (out_[0]) s.io |= kIoTorchOn;
    if (current_.probeEnabled != 0 && ProbeInputNow()) s.io |= kIoProbeActive;
    if (EStopReported()) s.lf |= kLfEStop;
    for (int axis = 0; axis < 3; ++axis) {
        if (LimitReported(axis)) s.lf |= static_cast<std::uint8_t>(kLfLimitX << axis);
    }
    if (estopLatched_) s.lf |= kLfEStopLatched;
    if (linkLost_) s.lf |= LF_LINK_LOST;
    s.droppedChords = droppedChords_;
    s.qFill = static_cast<std::uint16_t>(std::min<std::size_t>(queue_.size(), 0xFFFF));
    s.activeSeg = activeSeg_;
    s.lastExecSeg = lastExecSeg_;
    // From mm per second to mm per minute: 50 becomes 3000. The field has 16 bits, so higher
    // values stay at 65535.
    const double feed = moving ? currentSpeed_ * 60.0 : 0.0;
    s.feed = static_cast<std::uint16_t>(std::clamp(std::round(feed), 0.0, 65535.0));

    // Arc: fresh readings while the sensor is there; arc OK after the pierce delay with output 1 on.
    const bool sensor = !inputs_[InputIndex(SimInput::SensorLost)];
    const bool arc = out_[0] && !arcNeverFires_ && !inputs_[InputIndex(SimInput::ArcLost)] &&
                     now_ - torchOnAtMs_ >= current_.thcPierceDelayMs;
    if (sensor) s.thcFlags |= kThcVoltageFresh;
    // The configuration hides the arc OK bit alone; the voltage below is still reported.
    if (arc && current_.arcOkEnabled != 0) s.thcFlags |= kThcArcOk;
    if (arc && out_[1] && moving) s.thcFlags |= kThcCorrecting;
    if (sensor && arc) {
        // A small wave of 0.4 either way that repeats every 500 ms, at its peak after 125 ms. It
        // depends on now_, so equal times give equal readings.
        const double ripple =
            0.4 * std::sin(static_cast<double>(now_ % 500) * 2.0 * std::numbers::pi / 500.0);
        const double over = inputs_[InputIndex(SimInput::OverVoltage)] ? 60.0 : 0.0;
        s.Varc = static_cast<float>(current_.thcSetpointV + over + ripple);
    }

    // Applied last, so a test can override whatever was worked out above. A bit that is both set
    // and cleared ends up clear.
    s.mf = static_cast<std::uint8_t>((s.mf | forced_.mfSet) & ~forced_.mfClear);
    s.io = static_cast<std::uint8_t>((s.io | forced_.ioSet) & ~forced_.ioClear);
    s.lf = static_cast<std::uint8_t>((s.lf | forced_.lfSet) & ~forced_.lfClear);
    s.thcFlags = static_cast<std::uint8_t>((s.thcFlags | forced_.thcSet) & ~forced_.thcClear);
    return s;
}

DiagReply BoardModel::CurrentDiag(std::uint32_t sequenceId) const {
    DiagReply d;
    d.header = ReplyHeader(PacketType::DiagReply, sequenceId);
    // Counted from the last restart and cut to 32 bits.
    d.uptimeMs = static_cast<std::uint32_t>(now_ - bootMs_);
    d.heapA = kHeapA;
    d.heapB = kHeapB;
    d.resetReason = resetReason_;
    d.fwMajor = identity_.fwMajor;
    d.fwMinor = identity_.fwMinor;
    d.fwPatch = identity_.fwPatch;
    d.rejectedCount = rejected_;
    // The full count of dropped segments; the status reply carries the small counter that wraps.
    d.droppedCount = droppedTotal_;
    d.queueMax = queueMax_;
    // Pin levels: the logical input, inverted where the configuration says the signal is.
    auto pin = [&](SimInput input, std::uint8_t inverted) {
        return (inputs_[InputIndex(input)] ? 1 : 0) ^ (inverted != 0 ? 1 : 0);
    };
    // One bit per input, the emergency stop lowest. An inactive input marked as inverted reads 1,
    // an active one 0. The probe's bit follows ProbeInputNow, so a position trigger shows on the
    // pin as well.
    d.pinBits = static_cast<std::uint8_t>(
        pin(SimInput::EStop, current_.eStopInverted) | (pin(SimInput::LimitX, current_.xLimitInverted) << 1) |
        (pin(SimInput::LimitY, current_.yLimitInverted) << 2) |
        (pin(SimInput::LimitZ, current_.zLimitInverted) << 3) |
        (((ProbeInputNow() ? 1 : 0) ^ (current_.probeInverted != 0 ? 1 : 0)) << 4));
    d.repeatedCount = repeatedIds_;
    d.skippedCount = skippedIds_;
    return d;
}

ControllerConfig BoardModel::ReportedConfig() const {
    ControllerConfig config = current_;
    // The address is the one the board was given, even if SetConfig put another into current_.
    config.ipAddress = identity_.address.ip;
    config.port = identity_.address.port;
    ApplyBoardBytes(config);
    return config;
}

}  // namespace boardsim
