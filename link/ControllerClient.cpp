/*
 * Sends commands to the board over UDP and sorts its datagrams into statuses, probe replies and
 * diagnostics. Segment records and header-only commands are sent and recorded under statusLock, so
 * a status cannot be judged between a send and its bookkeeping; SendPacket takes sendLock inside
 * that, and statusLock comes first wherever both are held. Open must succeed before anything is
 * sent. Connect and RequestDiag read the socket themselves and discard what they do not want, so
 * they must not run beside ReceiveStep or ReceiveStatus. An accepted status feeds AllSentDone and
 * Bookkeeping, and the caller hands it to ServiceCommandWatch, which repeats lost commands.
 */
#include "link/ControllerClient.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "core/LogChannels.h"
#include "link/Ipv4Text.h"

namespace {

constexpr const char* kConnTag = "CONN";

// Index 0 shifts by 24 and gives the top byte, index 3 shifts by 0 and gives the lowest, so
// indexes 0 to 3 print the dotted form from left to right.
unsigned Octet(std::uint32_t address, int index) {
    return (address >> (24 - 8 * index)) & 0xFFu;
}

// A value that goes out as f32 must stay finite there (a double beyond the float range would
// arrive as an infinity).
bool FitsWireFloat(double value) {
    return std::isfinite(static_cast<float>(value));
}

bool RecordIsFinite(const SegmentRecord& r) {
    for (float v : {r.x0, r.y0, r.z0, r.x1, r.y1, r.z1, r.vStart, r.vEnd, r.feed}) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// Walks the key table through member pointers, so a float field is checked just when the table
// lists it.
bool ConfigIsFinite(const ControllerConfig& config) {
    for (const ConfigFloatKey& key : kConfigFloatKeys) {
        if (!std::isfinite(config.*key.field)) return false;
    }
    return true;
}

// Once one of these has gone out, records sent before it may never run; SendSimpleCommandAs then
// stops waiting for the last of them.
bool IsMotionClearing(std::uint8_t type) {
    return type == TypeCode(PacketType::StopMotion) || type == TypeCode(PacketType::ResetController) ||
           type == TypeCode(PacketType::FlushQueue);
}

// Process-wide count of status replies accepted while DiagLog is on; every tenth is logged.
std::atomic<std::uint32_t> loggedStatusCount{0};

void LogAcceptedStatus(const StatusReply& s) {
    if (!DiagLog.IsEnabled()) return;
    // fetch_add returns the count before this reply, so the 1st, 11th and 21st are logged.
    if (loggedStatusCount.fetch_add(1, std::memory_order_relaxed) % 10 != 0) return;
    DiagLog.WriteFormat(kConnTag, "RX Status  X=%ld Y=%ld Z=%ld A=%ld  mf=0x%02X io=0x%02X qFill=%u feed=%u",
                        static_cast<long>(s.stepsX), static_cast<long>(s.stepsY), static_cast<long>(s.stepsZ),
                        static_cast<long>(s.stepsA), static_cast<unsigned>(s.mf), static_cast<unsigned>(s.io),
                        static_cast<unsigned>(s.qFill), static_cast<unsigned>(s.feed));
}

void LogConnectRaw(const std::uint8_t* data, std::size_t length, std::uint32_t fromIp,
                   std::uint16_t fromPort) {
    DiagLog.WriteFormat(kConnTag, "CONNECT <- RX %d bytes de %u.%u.%u.%u:%u", static_cast<int>(length),
                        Octet(fromIp, 0), Octet(fromIp, 1), Octet(fromIp, 2), Octet(fromIp, 3),
                        static_cast<unsigned>(fromPort));
    // The dump formats and appends text for each byte, so it is skipped when the log is off.
    if (!DiagLog.IsEnabled()) return;
    std::string line = "CONNECT <- RAW [" + std::to_string(length) + "B]:";
    // Room for a space, two hex digits and the terminating zero.
    char hex[4];
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned>(data[i]));
        line += hex;
    }
    DiagLog.Write(kConnTag, line);
}

}  // namespace

// nowMs bounds the connect and diagnostics exchanges and sleepMs spaces out sends; a different
// ClientClock given to the constructor replaces both.
ClientClock SystemClientClock() {
    return ClientClock{[] { return MonotonicMs(); },
                       [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }};
}

// SendSimpleCommandAs uses the name for its log line alone, so a type without a case is still sent
// and merely logged under the placeholder.
const char* CommandName(std::uint8_t type) {
    switch (type) {
        case 2:
            return "PauseMotion";
        case 3:
            return "ResumeMotion";
        case 4:
            return "StopMotion";
        case 5:
            return "ResetController";
        case 6:
            return "RequestStatus";
        case 8:
            return "StopJog";
        case 15:
            return "SaveConfig";
        case 22:
            return "HardwareReset";
        case 23:
            return "ArmResumeAccel";
        default:
            return "Simple?";
    }
}

// The name is printed by its length because a string_view need not end in a zero. A failed send
// arrives as sent = -1, which differs from size and so marks the line.
void LogTx(std::string_view name, int size, int sent) {
    if (!DiagLog.IsEnabled()) return;
    char line[120];  // the line is cut to 119 characters
    std::snprintf(line, sizeof line, "TX %-14.*s %dB  sent=%d%s", static_cast<int>(name.size()), name.data(),
                  size, sent, sent != size ? "  <-- ERROR" : "");
    DiagLog.Write(kConnTag, line);
}

// The sequence test comes from the request a status answers: with the last motion packet at 50, a
// drained board in reply 49 proves nothing, since it may have been asked before the packet
// arrived, while reply 51 counts. The segment test then makes sure the last record really ran;
// lastSegmentId 0, as after a stop or flush, means there is no record to wait for.
bool AllSentDoneRule(bool haveStatus, const StatusReply& status, std::uint32_t lastMotionSeq,
                     std::uint32_t lastSegmentId) {
    return haveStatus && SequenceDiff(status.header.sequenceId, lastMotionSeq) >= 0 &&
           (lastSegmentId == 0 || lastSegmentId == status.lastExecSeg) && status.BoardDrained() &&
           status.qFill == 0;
}

ConfigReplyVerdict ClassifyConfigReply(const std::uint8_t* data, std::size_t length,
                                       std::uint32_t expectedSequence) {
    PacketHeader header;
    if (!DecodeHeader(data, length, header)) return ConfigReplyVerdict::TooShort;
    if (header.magic != kPacketMagic || header.version != kPacketVersion) {
        return ConfigReplyVerdict::BadMagicOrVersion;
    }
    // The id is tested before the type, so a late answer to an earlier connect is reported as
    // WrongSequence even though its type fits.
    if (header.sequenceId != expectedSequence) return ConfigReplyVerdict::WrongSequence;
    if (header.type != TypeCode(PacketType::GetConfig)) return ConfigReplyVerdict::WrongType;
    // Tested last, so it means the right reply came but carried no config; Connect fails on it at
    // once, while it waits past the other refusals.
    if (length == kHeaderSize) return ConfigReplyVerdict::HeaderOnly;
    return ConfigReplyVerdict::Accepted;
}

ControllerClient::ControllerClient(ClientClock clock_) : clock(std::move(clock_)) {}

ControllerClient::~ControllerClient() {
    // Close locks members of this object, so threads that use the client must have ended before it
    // is destroyed.
    Close();
}

bool ControllerClient::Open(std::string_view ipText, std::uint16_t port) {
    // Close clears the old connection's statuses, ids and watches. It takes both locks itself, so
    // it has to run before they are taken below.
    if (IsOpen()) Close();
    // Parse first, so a refused address never leaves a socket behind. 0.0.0.0 would reach this
    // host itself.
    if (!IsValidIPv4(ipText)) return false;
    const std::uint32_t ip = ParseIPv4(ipText);
    if (ip == 0 || port == 0) return false;

    // Same order as a send, which holds statusLock when SendPacket takes sendLock; the reverse
    // order here could deadlock with it.
    std::lock_guard<std::mutex> status(statusLock);
    std::lock_guard<std::mutex> send(sendLock);
    if (!socket.Open()) {
        socket.Close();
        return false;
    }
    // Address and port are stored before the release store of isOpen, so a thread that sees isOpen
    // set through an acquire load also sees the new address.
    boardIp.store(ip, std::memory_order_relaxed);
    boardPort.store(port, std::memory_order_relaxed);
    // Only replies to requests sent from now on can be statuses of this connection.
    openSequenceMark = nextSequence.load(std::memory_order_relaxed) - 1;
    // An empty window until the first request: if the next id is 101, both ends are 100 and no
    // status fits; once request 101 has gone out, its reply does.
    lastRequestSeq = openSequenceMark;
    isOpen.store(true, std::memory_order_release);
    return true;
}

void ControllerClient::Close() {
    std::lock_guard<std::mutex> status(statusLock);
    std::lock_guard<std::mutex> send(sendLock);
    isOpen.store(false, std::memory_order_release);
    // sendLock is held, so no SendPacket can be halfway through when the socket goes away.
    socket.Close();
    haveStatus = false;
    cachedStatus = StatusReply{};
    lastStatusSeq = 0;
    lastMotionSeq = 0;
    lastRecordSeq = 0;
    lastSegmentId = 0;
    lastClearSeq = 0;
    clearedUpTo = 0;
    // Lets the first status of the next connection raise the segment ids again. The id counters
    // themselves are not reset, so ids go on rising across connections.
    idsBased = false;
    lastRequestSeq = 0;
    openSequenceMark = 0;
    commandWatch.Reset();
    // Publishes the cleared watches; the atomic copies would otherwise go on showing a torch or
    // stop awaited on the closed connection.
    NoteWatches();
    diagReady = false;
}

// Returns the first of count consecutive ids: with 40 next and count 2, the caller owns 40 and 41.
// Relaxed order is enough for unique ids; where send order matters, statusLock provides it.
std::uint32_t ControllerClient::TakeSequenceIds(std::uint32_t count) {
    return nextSequence.fetch_add(count, std::memory_order_relaxed);
}

int ControllerClient::SendPacket(const std::uint8_t* bytes, std::size_t length) {
    std::lock_guard<std::mutex> send(sendLock);
    // The length check also keeps the read of the type at bytes[3] below inside the buffer.
    if (!socket.IsOpen() || bytes == nullptr || length < kHeaderSize) return -1;
    if (!socket.SendTo(BoardIp(), BoardPort(), bytes, length)) return -1;
    // A jog (the step jog builds its own) moves the board on purpose: noted for the command watch,
    // which cannot be locked here; a continuous one is what a stop-jog stops.
    if (bytes[3] == TypeCode(PacketType::Jog)) {
        JogCommand jog;
        // The continuous count rises before the jog count and NoteJogsSent reads them the other
        // way round, so whoever sees the new jog count also sees that the jog was continuous.
        if (DecodeJog(bytes, length, jog) && jog.stepCount == 0) continuousJogsSent.fetch_add(1);
        jogsSent.fetch_add(1);
    }
    return static_cast<int>(length);
}

// Callers sleep here after releasing statusLock, so spacing out sends does not hold up the
// handling of statuses.
void ControllerClient::Pace() {
    clock.sleepMs(kPaceMs);
}

bool ControllerClient::SendSimpleCommand(std::uint8_t type) {
    // Zero asks for a fresh id, which is then taken under statusLock.
    return SendSimpleCommandAs(type, 0);
}

bool ControllerClient::RequestStatusAndDiag() {
    // Consecutive ids: the diagnostics request is told by the one of the status request before it.
    const std::uint32_t seq = TakeSequenceIds(2);
    const bool status = SendSimpleCommandAs(TypeCode(PacketType::RequestStatus), seq);
    // The send stands left of &&, so the diagnostics request goes out even when the status request
    // failed; the result is true just when both left.
    return SendSimpleCommandAs(TypeCode(PacketType::DiagRequest), seq + 1) && status;
}

bool ControllerClient::SendSimpleCommandAs(std::uint8_t type, std::uint32_t givenSeq) {
    if (!IsOpen()) return false;
    int sent;
    {
        std::lock_guard<std::mutex> status(statusLock);
        // Taken under the lock, so sequence order is send order: a status that answers a later
        // request really was asked for after this command went out.
        const std::uint32_t seq = givenSeq != 0 ? givenSeq : TakeSequenceIds(1);
        const auto packet = EncodeSimpleCommand(type, seq);
        sent = SendPacket(packet.data(), packet.size());
        // A command that did not leave whole changes no bookkeeping, or later statuses would be
        // judged against something the board never received.
        if (sent == static_cast<int>(kHeaderSize)) {
            if (IsMotionClearing(type)) {
                // The clearing command becomes the latest motion command, with no segment to wait
                // for: AllSentDone then needs a status requested after it that shows an empty
                // board.
                lastMotionSeq = seq;
                lastSegmentId = 0;
                // Ids are taken under this lock: those taken before may never run.
                lastClearSeq = seq;
                // With 31 as the next free id, ids up to 30 count as cleared. Records take their
                // ids under this same lock, so none can fall between the send and this mark.
                clearedUpTo = nextSegmentId.load(std::memory_order_relaxed) - 1;
            }
            // Upper end of the window in which Classify accepts statuses. It is set before the
            // lock is released, so even an immediate reply finds its request recorded.
            if (type == TypeCode(PacketType::RequestStatus)) lastRequestSeq = seq;
            // Earlier jogs must be reported before the command. In the other order a jog sent
            // before a stop would end the new stop's watch, and the stop-jog of a continuous jog
            // would not be watched at all.
            NoteJogsSent();
            commandWatch.OnCommandSent(static_cast<PacketType>(type), seq);
            NoteWatches();
        }
    }
    // Status requests are kept out of the log because they go out with each poll.
    if (type != TypeCode(PacketType::RequestStatus))
        LogTx(CommandName(type), static_cast<int>(kHeaderSize), sent);
    return sent == static_cast<int>(kHeaderSize);
}

bool ControllerClient::SendLoadSegment(std::uint16_t flags, std::uint32_t* segmentIdOut, double x0, double y0,
                                       double z0, double x1, double y1, double z1, double vStart, double vEnd,
                                       double feed, std::uint32_t* sequenceOut) {
    if (!IsOpen()) return false;
    // Tests the narrowed value: 1e39 is finite as a double but infinite as a float, so the record
    // is refused before an id is used and the caller gets segment id 0.
    for (double v : {x0, y0, z0, x1, y1, z1, vStart, vEnd, feed}) {
        if (!FitsWireFloat(v)) {
            if (segmentIdOut != nullptr) *segmentIdOut = 0;
            return false;
        }
    }
    SegmentRecord record;
    record.x0 = static_cast<float>(x0);
    record.y0 = static_cast<float>(y0);
    record.z0 = static_cast<float>(z0);
    record.x1 = static_cast<float>(x1);
    record.y1 = static_cast<float>(y1);
    record.z1 = static_cast<float>(z1);
    record.vStart = static_cast<float>(vStart);
    record.vEnd = static_cast<float>(vEnd);
    record.feed = static_cast<float>(feed);
    record.flags = flags;
    bool whole;
    {
        std::lock_guard<std::mutex> status(statusLock);
        const std::uint32_t seq = TakeSequenceIds(1);
        // From here on the first status must not rebase the counter, since ids of this connection
        // are already in use.
        idsBased = true;
        // The id is spent even if the send fails, and the caller still receives it, so a failure
        // leaves a gap in the ids rather than a reused one.
        record.segmentId = nextSegmentId.fetch_add(1, std::memory_order_relaxed);
        if (segmentIdOut != nullptr) *segmentIdOut = record.segmentId;
        const auto packet = EncodeLoadSegment(seq, record);
        whole = SendPacket(packet.data(), packet.size()) == static_cast<int>(packet.size());
        // Recorded just for a whole send; otherwise AllSentDone would wait for a record the board
        // never got.
        if (whole) {
            lastMotionSeq = seq;
            lastRecordSeq = seq;
            lastSegmentId = record.segmentId;
            commandWatch.OnMotionSent(seq);
            if (sequenceOut != nullptr) *sequenceOut = seq;
        }
    }
    // This path pauses after a failed send too, whereas a batch pauses just after a whole one.
    Pace();
    return whole;
}

bool ControllerClient::SendSegmentBatch(SegmentRecord* records, std::size_t count) {
    return SendSegmentBatchGated(records, count, {}, nullptr) == GatedSend::Sent;
}

// The gate runs with statusLock held, so its answer still stands when the batch goes out: no
// status is accepted and no stop or flush slips in between. For the same reason it must not call
// anything here that takes statusLock, such as CachedStatus or AllSentDone, or the thread
// deadlocks. A refusal uses up no ids.
ControllerClient::GatedSend ControllerClient::SendSegmentBatchGated(SegmentRecord* records, std::size_t count,
                                                                    const std::function<bool()>& gate,
                                                                    std::uint32_t* sequenceOut) {
    if (records == nullptr || count == 0 || !IsOpen()) return GatedSend::Failed;
    // Sent speaks for the first n records alone; a caller with more than kMaxBatchRecords has to
    // split them.
    const std::size_t n = std::min(count, kMaxBatchRecords);
    // One value that is not finite refuses the whole batch, before the gate is asked or an id is
    // taken.
    if (!std::all_of(records, records + n, RecordIsFinite)) return GatedSend::Failed;
    SegmentBatchBuffer buffer;
    std::size_t length;
    int sent;
    {
        std::lock_guard<std::mutex> status(statusLock);
        if (gate && !gate()) return GatedSend::Refused;
        const std::uint32_t seq = TakeSequenceIds(1);
        idsBased = true;
        // All n ids in one step: a batch's ids are consecutive whatever other threads send.
        const std::uint32_t first =
            nextSegmentId.fetch_add(static_cast<std::uint32_t>(n), std::memory_order_relaxed);
        // The ids are written into the caller's own records and stay there even if the send fails.
        // With first = 100 and n = 3 they become 100, 101 and 102, and 102 is then the id
        // AllSentDone waits for.
        for (std::size_t i = 0; i < n; ++i) records[i].segmentId = first + static_cast<std::uint32_t>(i);
        length = EncodeSegmentBatch(seq, records, n, buffer);
        sent = SendPacket(buffer.data(), length);
        if (sent == static_cast<int>(length)) {
            lastMotionSeq = seq;
            lastRecordSeq = seq;
            lastSegmentId = records[n - 1].segmentId;
            commandWatch.OnMotionSent(seq);
            if (sequenceOut != nullptr) *sequenceOut = seq;
        }
    }
    const bool whole = sent == static_cast<int>(length);
    DiagLog.WriteFormat(kConnTag, "TX SegmentBatch  %u cuerdas  %dB  sent=%d%s", static_cast<unsigned>(n),
                        static_cast<int>(length), sent, whole ? "" : "  <-- ERROR");
    if (whole) Pace();
    return whole ? GatedSend::Sent : GatedSend::Failed;
}

bool ControllerClient::SendJog(std::uint8_t axis, std::int8_t direction, double feedMmMin) {
    if (!IsOpen()) return false;
    // The feed is per minute and the board's speed per second: 1200 mm/min goes out as 20 mm/s.
    const double speed = feedMmMin / 60.0;
    if (!std::isfinite(speed)) return false;
    JogCommand jog;
    jog.axis = axis;
    // Just the sign counts, and 0 is taken as the positive direction.
    jog.direction = direction < 0 ? -1 : 1;
    // Zero steps marks a continuous jog. SendPacket recognises it by this and counts it, which is
    // how the command watch learns that the next stop-jog has a jog to stop.
    jog.stepCount = 0;
    jog.speed = speed;
    const auto packet = EncodeJog(TakeSequenceIds(1), jog);
    const int sent = SendPacket(packet.data(), packet.size());
    DiagLog.WriteFormat(kConnTag, "TX Jog  eje=%u dir=%+d  %dB  sent=%d", static_cast<unsigned>(axis),
                        static_cast<int>(jog.direction), static_cast<int>(packet.size()), sent);
    return sent == static_cast<int>(packet.size());
}

bool ControllerClient::SendSetAxisPosition(std::uint8_t axis, double position) {
    if (!IsOpen() || !std::isfinite(position)) return false;
    const auto packet = EncodeSetAxisPosition(TakeSequenceIds(1), SetAxisPositionCommand{axis, position});
    const int sent = SendPacket(packet.data(), packet.size());
    LogTx("SetAxisPosition", static_cast<int>(packet.size()), sent);
    return sent == static_cast<int>(packet.size());
}

bool ControllerClient::SendSetOut(PacketType type, bool on) {
    if (!IsOpen()) return false;
    const std::uint32_t seq = TakeSequenceIds(1);
    const auto packet = EncodeSetOut(type, seq, on);
    const int sent = SendPacket(packet.data(), packet.size());
    // The other outputs have no entry in WatchedCommand, so no status is checked for them. The
    // watch hears of the torch after the send, but with the id taken before it, so replies to
    // older requests still cannot confirm or contradict it.
    if (type == PacketType::SetOut1 && sent == static_cast<int>(packet.size())) {
        std::lock_guard<std::mutex> status(statusLock);
        NoteJogsSent();
        commandWatch.OnCommandSent(type, seq, on);
        NoteWatches();
    }
    const char* name = nullptr;
    switch (type) {
        case PacketType::SetOut1:
            name = on ? "SetOut1 ON" : "SetOut1 OFF";
            break;
        case PacketType::SetOut2:
            name = on ? "SetOut2 ON" : "SetOut2 OFF";
            break;
        default:
            name = on ? "SetOut3 ON" : "SetOut3 OFF";
            break;
    }
    LogTx(name, static_cast<int>(packet.size()), sent);
    const bool whole = sent == static_cast<int>(packet.size());
    if (whole) Pace();
    return whole;
}

bool ControllerClient::SendFeedOverride(std::uint16_t percent) {
    if (!IsOpen()) return false;
    const auto packet = EncodeFeedOverride(TakeSequenceIds(1), percent);
    const int sent = SendPacket(packet.data(), packet.size());
    LogTx("FeedOverride", static_cast<int>(packet.size()), sent);
    return sent == static_cast<int>(packet.size());
}

bool ControllerClient::SendSetConfig(const ControllerConfig& config) {
    if (!IsOpen() || !ConfigIsFinite(config)) return false;
    const auto packet = EncodeSetConfig(TakeSequenceIds(1), config);
    const int sent = SendPacket(packet.data(), packet.size());
    LogTx("SetConfig", static_cast<int>(packet.size()), sent);
    return sent == static_cast<int>(packet.size());
}

// The save is sent just after a config that left whole; otherwise the board would be told to save
// values it had not been given. True means both datagrams went out, not that the board acted on
// them.
bool ControllerClient::WriteConfig(const ControllerConfig& config) {
    if (!SendSetConfig(config)) return false;
    return SendSimpleCommand(PacketType::SaveConfig);
}

// configOut and bytesCopied are written just when a fitting reply arrives; on the failing paths
// both keep what the caller had in them.
bool ControllerClient::Connect(ControllerConfig& configOut, std::size_t* bytesCopied) {
    if (!IsOpen()) return false;
    const std::uint32_t seq = TakeSequenceIds(1);
    const auto request = EncodeSimpleCommand(PacketType::GetConfig, seq);
    const int sent = SendPacket(request.data(), request.size());
    const std::uint32_t ip = BoardIp();
    const std::uint16_t port = BoardPort();
    DiagLog.WriteFormat(
        kConnTag,
        "CONNECT -> GetConfig a %u.%u.%u.%u:%u  seq=%u  sent=%d/%d  espera reply de %u bytes (hdr %u + cfg "
        "%u)",
        Octet(ip, 0), Octet(ip, 1), Octet(ip, 2), Octet(ip, 3), static_cast<unsigned>(port),
        static_cast<unsigned>(seq), sent, static_cast<int>(kHeaderSize),
        static_cast<unsigned>(kSetConfigSize), static_cast<unsigned>(kHeaderSize),
        static_cast<unsigned>(kControllerConfigSize));
    if (sent != static_cast<int>(kHeaderSize)) {
        DiagLog.WriteFormat(kConnTag, "CONNECT FALLO: sendto de GetConfig no envio el header completo");
        return false;
    }

    std::array<std::uint8_t, 512> buffer;
    const std::int64_t start = clock.nowMs();
    // Kept outside the loop and not reset by a datagram, so the silence adds up over the whole
    // exchange, discarded replies included.
    int silentMs = 0;
    for (;;) {
        std::size_t length = 0;
        switch (WaitForBoardDatagram(start, silentMs, buffer.data(), buffer.size(), length)) {
            case ExchangeWait::Failed:
                return false;
            case ExchangeWait::Silence:
                DiagLog.WriteFormat(kConnTag,
                                    "CONNECT FALLO: timeout (500 ms sin reply valido del firmware)");
                return false;
            case ExchangeWait::Cap:
                DiagLog.WriteFormat(kConnTag, "CONNECT FALLO: timeout (%d ms sin reply valido del firmware)",
                                    static_cast<int>(kExchangeCapMs));
                return false;
            case ExchangeWait::Datagram:
                break;
        }
        LogConnectRaw(buffer.data(), length, ip, port);
        const ConfigReplyVerdict verdict = ClassifyConfigReply(buffer.data(), length, seq);
        if (verdict == ConfigReplyVerdict::TooShort) {
            DiagLog.WriteFormat(kConnTag, "CONNECT: descartado (mas corto que PacketHeader)");
            continue;
        }
        PacketHeader header;
        // Decoded again for the log and cannot fail here, as ClassifyConfigReply has already
        // decoded the same bytes.
        DecodeHeader(buffer.data(), length, header);
        DiagLog.WriteFormat(
            kConnTag,
            "CONNECT <- HDR  magic=0x%04X ver=%u type=%u seq=%u   (esperado magic=0x%04X ver=1 type=%u "
            "seq=%u)",
            static_cast<unsigned>(header.magic), static_cast<unsigned>(header.version),
            static_cast<unsigned>(header.type), static_cast<unsigned>(header.sequenceId),
            static_cast<unsigned>(kPacketMagic), static_cast<unsigned>(TypeCode(PacketType::GetConfig)),
            static_cast<unsigned>(seq));
        // A continue in this switch goes back to the wait with the same start and silence count,
        // so a stream of unfitting replies still ends at the cap.
        switch (verdict) {
            case ConfigReplyVerdict::BadMagicOrVersion:
                DiagLog.WriteFormat(kConnTag, "CONNECT: descartado (magic/version no coinciden)");
                continue;
            case ConfigReplyVerdict::WrongSequence:
                DiagLog.WriteFormat(kConnTag, "CONNECT: descartado (sequenceId distinto del enviado)");
                continue;
            case ConfigReplyVerdict::WrongType:
                DiagLog.WriteFormat(kConnTag, "CONNECT: descartado (type no es GetConfig)");
                continue;
            case ConfigReplyVerdict::HeaderOnly:
                return false;
            default:
                break;
        }
        // The count may be below the struct's size for a short reply; it is passed on so the
        // caller can tell how much of configOut came from the board.
        const std::size_t copied =
            OverlayControllerConfig(buffer.data() + kHeaderSize, length - kHeaderSize, configOut);
        DiagLog.WriteFormat(kConnTag, "CONNECT OK: config copiada (%d de %u bytes del struct)",
                            static_cast<int>(copied), static_cast<unsigned>(kControllerConfigSize));
        if (bytesCopied) *bytesCopied = copied;
        return true;
    }
}

// Blocks until a diagnostics reply comes or one of the wait limits is reached. Other datagrams
// from the board, statuses among them, are read and lost here.
bool ControllerClient::RequestDiag(DiagReply& diagOut) {
    if (!IsOpen()) return false;
    const auto request = EncodeSimpleCommand(PacketType::DiagRequest, TakeSequenceIds(1));
    if (SendPacket(request.data(), request.size()) != static_cast<int>(request.size())) return false;
    std::array<std::uint8_t, 256> buffer;
    const std::int64_t start = clock.nowMs();
    int silentMs = 0;
    for (;;) {
        std::size_t length = 0;
        if (WaitForBoardDatagram(start, silentMs, buffer.data(), buffer.size(), length) !=
            ExchangeWait::Datagram) {
            return false;
        }
        PacketHeader header;
        if (length != kDiagReplySize || !DecodeHeader(buffer.data(), length, header) ||
            header.magic != kPacketMagic || header.type != TypeCode(PacketType::DiagReply)) {
            continue;
        }
        if (!DecodeDiagReply(buffer.data(), length, diagOut)) return false;
        // The status poll's watch of the board's skip and drop counts starts from these.
        std::lock_guard<std::mutex> lock(statusLock);
        // Stored as well as returned, so the next TakeDiagReply hands out this same reply once
        // more.
        diagReply = diagOut;
        diagReady = true;
        return true;
    }
}

ControllerClient::ExchangeWait ControllerClient::WaitForBoardDatagram(std::int64_t start, int& silentMs,
                                                                      std::uint8_t* buffer,
                                                                      std::size_t capacity,
                                                                      std::size_t& length) {
    const std::uint32_t ip = BoardIp();
    const std::uint16_t port = BoardPort();
    for (;;) {
        // Tested on each pass, also after a skipped datagram, so steady traffic from elsewhere
        // cannot keep the wait going.
        if (clock.nowMs() - start >= kExchangeCapMs) return ExchangeWait::Cap;
        std::uint32_t fromIp = 0;
        std::uint16_t fromPort = 0;
        const auto got = socket.Receive(buffer, capacity, length, fromIp, fromPort, kExchangeSliceMs);
        if (got == UdpSocket::RecvResult::Error) return ExchangeWait::Failed;
        if (got == UdpSocket::RecvResult::Nothing) {
            // Silence is counted in empty slices, not by the clock, and the caller's counter
            // carries it from one call to the next.
            silentMs += kExchangeSliceMs;
            if (silentMs >= kExchangeSilenceMs) return ExchangeWait::Silence;
            continue;
        }
        // Only the board's own address and port count; anything else is skipped uncounted.
        if (length != 0 && fromIp == ip && fromPort == port) return ExchangeWait::Datagram;
    }
}

ControllerClient::Datagram ControllerClient::Classify(const std::uint8_t* data, std::size_t length,
                                                      StatusReply& statusOut) {
    PacketHeader header;
    // Just the magic is common to all replies; the version is tested below for statuses alone.
    if (!DecodeHeader(data, length, header) || header.magic != kPacketMagic) return Datagram::Dropped;

    if (header.type == TypeCode(PacketType::ProbeReply)) {
        ProbeReply reply;
        if (!DecodeProbeReply(data, length, reply)) return Datagram::Dropped;
        // Matched and stored in one step, so an ArmProbe for a new probe cannot slip in between.
        std::lock_guard<std::mutex> probe(probeLock);
        if (header.sequenceId != probeSeq.load(std::memory_order_relaxed)) return Datagram::Dropped;
        // The reply is stored before the flag is raised, and TakeProbeReply copies it under the
        // same lock.
        probeReply = reply;
        probeReady.store(true, std::memory_order_release);
        return Datagram::ProbeReply;
    }

    if (header.type == TypeCode(PacketType::DiagReply)) {
        // Only while the threads run: the connect's own exchange reads the socket itself.
        DiagReply reply;
        if (!DecodeDiagReply(data, length, reply)) return Datagram::Dropped;
        std::lock_guard<std::mutex> lock(statusLock);
        diagReply = reply;
        diagReady = true;
        // Dropped here just tells the receive loop to read on; the reply itself is kept for
        // TakeDiagReply.
        return Datagram::Dropped;
    }

    if (header.type == TypeCode(PacketType::StatusReply) && header.version == kPacketVersion) {
        StatusReply status;
        if (!DecodeStatusReply(data, length, status)) return Datagram::Dropped;
        {
            std::lock_guard<std::mutex> lock(statusLock);
            // Until the first status the mark from Open stands in, which shuts out replies to an
            // earlier connection's requests. With 120 accepted last and 125 requested last, 121 to
            // 125 pass; once 123 is in, a late 122 is dropped.
            const std::uint32_t after = haveStatus ? lastStatusSeq : openSequenceMark;
            // Duplicates, older replies and replies to requests never sent (a forged far-future
            // id would otherwise lock out every real reply) are dropped.
            if (!SequenceInWindow(header.sequenceId, after, lastRequestSeq)) return Datagram::Dropped;
            lastStatusSeq = header.sequenceId;
            cachedStatus = status;
            haveStatus = true;
            // Must happen before the first record of the connection takes an id, hence within the
            // same locked step that accepts the status.
            if (!idsBased) BaseSegmentIds(status);
        }
        statusOut = status;
        LogAcceptedStatus(status);
        return Datagram::Status;
    }
    return Datagram::Dropped;
}

ReceiveResult ControllerClient::ReceiveWithin(StatusReply& statusOut, int& budget) {
    if (!IsOpen()) return ReceiveResult::Nothing;
    std::array<std::uint8_t, 512> buffer;
    const std::uint32_t ip = BoardIp();
    const std::uint16_t port = BoardPort();
    while (budget > 0) {
        // Each read costs one, foreign and dropped datagrams included, so a flood cannot hold the
        // thread; what is left waits in the socket for the next call. The caller owns the budget,
        // so several calls can share one.
        --budget;
        std::size_t length = 0;
        std::uint32_t fromIp = 0;
        std::uint16_t fromPort = 0;
        const auto got = socket.Receive(buffer.data(), buffer.size(), length, fromIp, fromPort, 0);
        if (got == UdpSocket::RecvResult::Nothing) return ReceiveResult::Nothing;
        if (got == UdpSocket::RecvResult::Error) {
            // errno is read before logging, because the log call may change it.
            const int code = errno;
            DiagLog.WriteFormat(kConnTag, "RX error UDP %d (status no recibido)", code);
            return ReceiveResult::Nothing;
        }
        if (fromIp != ip || fromPort != port) continue;
        switch (Classify(buffer.data(), length, statusOut)) {
            case Datagram::Status:
                return ReceiveResult::Status;
            case Datagram::ProbeReply:
                return ReceiveResult::ProbeReply;
            case Datagram::Dropped:
                break;
        }
    }
    return ReceiveResult::Nothing;
}

// Stops at the first status or probe reply; statusOut has a meaning just when the result is
// Status.
ReceiveResult ControllerClient::ReceiveStep(StatusReply& statusOut) {
    int budget = kMaxDatagramsPerReceive;
    return ReceiveWithin(statusOut, budget);
}

// Reads until nothing is left or the shared budget is spent. Classify accepts rising ids alone, so
// the last status kept is also the newest. Probe replies met on the way are not lost: Classify has
// stored them for TakeProbeReply.
bool ControllerClient::ReceiveStatus(StatusReply& statusOut) {
    int budget = kMaxDatagramsPerReceive;
    bool accepted = false;
    StatusReply status;
    for (;;) {
        const ReceiveResult result = ReceiveWithin(status, budget);
        if (result == ReceiveResult::Nothing) break;
        if (result == ReceiveResult::Status) {
            accepted = true;
            statusOut = status;
        }
    }
    return accepted;
}

bool ControllerClient::AllSentDone() const {
    // One lock for all the values, so the status is compared with the ids that were current
    // together with it.
    std::lock_guard<std::mutex> lock(statusLock);
    return AllSentDoneRule(haveStatus, cachedStatus, lastMotionSeq, lastSegmentId);
}

// The board may still report segments from before this connection. New records must get ids beyond
// those, or an old lastExecSeg could match a new record and make it look finished.
void ControllerClient::BaseSegmentIds(const StatusReply& status) {
    idsBased = true;
    // Compared as every watch compares ids, across the wrap; 0 is no id.
    const std::uint32_t reported =
        SequenceDiff(status.activeSeg, status.lastExecSeg) >= 0 ? status.activeSeg : status.lastExecSeg;
    // With 57 active and 56 last executed the next id is 58; a report of 0xFFFFFFFF wraps to 0,
    // which is skipped in favour of 1.
    const std::uint32_t next = reported + 1 != 0 ? reported + 1 : 1;
    // Ids are taken under statusLock, which the caller holds.
    if (SequenceDiff(next, nextSegmentId.load(std::memory_order_relaxed)) > 0)
        nextSegmentId.store(next, std::memory_order_relaxed);
}

// The caller must hold statusLock, which guards the seen counts and the watch. Jogs are picked up
// here because SendPacket can just count them.
void ControllerClient::NoteJogsSent() {
    // Jogs that went out before what the caller is about to note.
    const std::uint32_t jogs = jogsSent.load();
    const std::uint32_t continuous = continuousJogsSent.load();
    // Any difference counts, so several jogs since the last look are reported as one and a wrapped
    // counter still works.
    if (jogs != jogsSeen) {
        jogsSeen = jogs;
        commandWatch.OnMotionSent(0);
    }
    // Comes after OnMotionSent, so the watch of an earlier stop-jog has ended before the new jog
    // is noted as one to stop.
    if (continuous != continuousJogsSeen) {
        continuousJogsSeen = continuous;
        commandWatch.OnContinuousJogSent();
    }
}

// Copies the watch's answers into atomics so they can be read without statusLock; the caller holds
// that lock while they are taken.
void ControllerClient::NoteWatches() {
    flushUnconfirmed.store(commandWatch.FlushUnconfirmed());
    jogStopUnconfirmed.store(commandWatch.JogStopUnconfirmed());
    torchUnconfirmed.store(commandWatch.TorchUnconfirmed());
    const std::optional<bool> awaited = commandWatch.AwaitedTorch();
    // Three states in one atomic: -1 for nothing awaited, 0 for OFF, 1 for ON, so a reader cannot
    // catch a flag and a value that do not belong together.
    awaitedTorch.store(static_cast<std::int8_t>(awaited ? (*awaited ? 1 : 0) : -1));
}

std::optional<bool> ControllerClient::AwaitedTorch() const {
    const std::int8_t awaited = awaitedTorch.load();
    if (awaited < 0) return std::nullopt;
    return awaited == 1;
}

// Give-ups are not acted on here; they go back to the caller in the result.
CommandCheck ControllerClient::ServiceCommandWatch(const StatusReply& status, bool onMayRepeat) {
    CommandCheck check;
    {
        std::lock_guard<std::mutex> lock(statusLock);
        NoteJogsSent();
        check = commandWatch.OnStatus(status, onMayRepeat);
        NoteWatches();
    }
    // Runs after the lock is released, because SendSimpleCommand takes statusLock itself and would
    // deadlock. A re-send that fails needs no handling: its watch is still armed under the old id,
    // so further wrong statuses lead to the next attempt or the give-up.
    for (std::size_t k = 0; k < kWatchedCommands; ++k) {
        if (!check.resend[k]) continue;
        const auto command = static_cast<WatchedCommand>(k);
        if (command == WatchedCommand::SetOut1) {
            SendSetOut1(check.out1On);
        } else {
            SendSimpleCommand(WatchedPacket(command));
        }
    }
    return check;
}

// Hands out a reply once; false leaves out untouched. A newer reply overwrites one that was not
// fetched in time.
bool ControllerClient::TakeDiagReply(DiagReply& out) {
    std::lock_guard<std::mutex> lock(statusLock);
    if (!diagReady) return false;
    out = diagReply;
    diagReady = false;
    return true;
}

// Before the first accepted status, and again after Close, this is a default StatusReply;
// haveStatus in Bookkeeping tells the two apart from a real one.
StatusReply ControllerClient::CachedStatus() const {
    std::lock_guard<std::mutex> lock(statusLock);
    return cachedStatus;
}

StatusBookkeeping ControllerClient::Bookkeeping() const {
    std::lock_guard<std::mutex> lock(statusLock);
    StatusBookkeeping book{haveStatus,    lastStatusSeq, lastRequestSeq,
                           lastMotionSeq, lastRecordSeq, lastSegmentId};
    book.lastClearSeq = lastClearSeq;
    book.clearedUpTo = clearedUpTo;
    // The counter holds the next free id, so the last one taken is one less; it includes ids of
    // records whose send failed.
    book.lastIdTaken = nextSegmentId.load(std::memory_order_relaxed) - 1;
    return book;
}

// Call it before the probe goes out: a reply that arrives while another id is armed is dropped.
// Clearing the flag discards an earlier probe's reply that nobody fetched.
void ControllerClient::ArmProbe(std::uint32_t sequenceId) {
    std::lock_guard<std::mutex> probe(probeLock);
    probeSeq.store(sequenceId, std::memory_order_release);
    probeReady.store(false, std::memory_order_release);
}

bool ControllerClient::TakeProbeReply(ProbeReply& out) {
    std::lock_guard<std::mutex> probe(probeLock);
    if (!probeReady.load(std::memory_order_acquire)) return false;
    out = probeReply;
    probeReady.store(false, std::memory_order_release);
    return true;
}
