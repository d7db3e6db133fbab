// The console's UDP client of the motion-controller board: numbers every packet, assigns segment
// wire ids, keeps the latest accepted status and the last awaited probe reply, and remembers the
// last motion command and segment that went out so the feeder can tell when the board is done.
//
// Locks: `statusLock` before `sendLock`, never the reverse. Motion commands (simple commands,
// LoadSegment, SegmentBatch) hold `statusLock` across their send so their bookkeeping changes
// together with the send; every other send takes only `sendLock` (inside SendPacket).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "link/CommandWatch.h"
#include "link/ControllerConfig.h"
#include "link/WireFormat.h"
#include "platform/UdpSocket.h"

// Time source and sleep of the client, injectable so that pacing and the exchanges' wall-clock
// cap are testable without waiting.
struct ClientClock {
    std::function<std::int64_t()> nowMs;  // monotonic milliseconds
    std::function<void(int ms)> sleepMs;
};
ClientClock SystemClientClock();

// Progress of a firmware transfer (percent, text); returning false asks to cancel.
using FirmwareProgress = std::function<bool(int percent, const std::string& text)>;

// The waits of one firmware exchange attempt: up to `waitsPerAttempt` waits of `waitMs` for the
// acknowledgement (shortened by tests of a silent board).
struct FirmwareWaits {
    int waitMs = 40;
    int waitsPerAttempt = 10;
};

// Name of a header-only command in the TX log ("Simple?" for codes without one).
const char* CommandName(std::uint8_t type);

// "TX %-14s %dB  sent=%d%s" into DiagLog (tag "CONN") while it is on, cut to 119 characters.
void LogTx(std::string_view name, int size, int sent);

// The board has executed and drained everything sent: a status exists and answers a request sent
// after the last motion command, the last segment sent (0 = none since a stop, reset or flush) is
// the last executed one, the board is idle with its queue empty and the queue fill is 0.
bool AllSentDoneRule(bool haveStatus, const StatusReply& status, std::uint32_t lastMotionSeq,
                     std::uint32_t lastSegmentId);

// How Connect judges a datagram from the board, in the order of its tests.
enum class ConfigReplyVerdict {
    TooShort,           // shorter than a header
    BadMagicOrVersion,  // magic not 0x5A4C or version not 1
    WrongSequence,      // does not echo the GetConfig's sequence id
    WrongType,          // not a GetConfig reply
    HeaderOnly,         // a GetConfig reply without payload: the board has no configuration to give
    Accepted,
};
ConfigReplyVerdict ClassifyConfigReply(const std::uint8_t* data, std::size_t length,
                                       std::uint32_t expectedSequence);

// What one receive step found.
enum class ReceiveResult {
    Status,      // a new status reply was accepted
    ProbeReply,  // the awaited probe reply was stored
    Nothing,     // nothing (usable) is waiting, or the receive failed
};

// The client's view of the status ordering and of the motion sent (a copy, for callers and tests).
struct StatusBookkeeping {
    bool haveStatus = false;
    std::uint32_t lastStatusSeq = 0;   // last accepted status reply
    std::uint32_t lastRequestSeq = 0;  // last RequestStatus that went out
    std::uint32_t lastMotionSeq = 0;   // last LoadSegment, SegmentBatch, stop, reset or flush
    std::uint32_t lastRecordSeq = 0;   // last LoadSegment or SegmentBatch: a move that went out
    std::uint32_t lastSegmentId = 0;   // last segment that went out; 0 = none
    std::uint32_t lastClearSeq = 0;    // last stop, reset or flush that went out; 0 = none
    std::uint32_t clearedUpTo = 0;     // the last segment id taken before it
    std::uint32_t lastIdTaken = 0;     // the last segment id taken (sent or not)
};

class ControllerClient {
public:
    // The sleep after each paced send and the exchanges' waits.
    static constexpr int kPaceMs = 20;
    static constexpr int kExchangeSliceMs = 50;
    static constexpr int kExchangeSilenceMs = 500;
    // Bound on one exchange however many unusable datagrams keep arriving.
    static constexpr std::int64_t kExchangeCapMs = 2000;
    // Datagrams read by one receive step or one ReceiveStatus at most, so a flood cannot hold the
    // status-poll thread.
    static constexpr int kMaxDatagramsPerReceive = 256;

    explicit ControllerClient(ClientClock clock = SystemClientClock());
    ~ControllerClient();
    ControllerClient(const ControllerClient&) = delete;
    ControllerClient& operator=(const ControllerClient&) = delete;

    // Aims a fresh non-blocking socket at the board. False, with nothing left open, when the text is
    // not a dotted-decimal IPv4 address, the address is 0.0.0.0, the port is 0 or the socket cannot
    // be made. An open client is closed first.
    bool Open(std::string_view ipText, std::uint16_t port);
    // Closes the socket and forgets the status and the motion bookkeeping; the sequence and segment
    // counters and the probe fields keep their values.
    void Close();
    bool IsOpen() const { return isOpen.load(std::memory_order_acquire); }
    std::uint32_t BoardIp() const { return boardIp.load(std::memory_order_relaxed); }
    std::uint16_t BoardPort() const { return boardPort.load(std::memory_order_relaxed); }

    // Takes `count` consecutive sequence ids and returns the first (the counter's value before).
    std::uint32_t TakeSequenceIds(std::uint32_t count = 1);
    // The last sequence id taken (sent or not).
    std::uint32_t LastSequenceTaken() const { return nextSequence.load(std::memory_order_relaxed) - 1; }

    // One datagram to the board: the byte count sent, or -1 (closed, shorter than a header, error).
    int SendPacket(const std::uint8_t* bytes, std::size_t length);

    // Header-only commands. Stop, reset and flush clear the last segment sent. Status requests go
    // through here (not SendPacket): the last one sent bounds the status ids accepted.
    bool SendSimpleCommand(std::uint8_t type);
    bool SendSimpleCommand(PacketType type) { return SendSimpleCommand(TypeCode(type)); }
    // A status request and a diagnostics request under consecutive sequence ids (the status poll's
    // look at the board's skip and drop counts during a job).
    bool RequestStatusAndDiag();
    bool SendResumeMotion() { return SendSimpleCommand(PacketType::ResumeMotion); }
    bool SendArmResumeAccel() { return SendSimpleCommand(PacketType::ArmResumeAccel); }

    // Segment ids continue across reconnects; those of a connection also go on above the
    // `activeSeg` and `lastExecSeg` of its first status when that comes before its first record:
    // a board keeps the counts of an earlier run of the console (another process that took ids
    // from 1 too) over a reset, until it finishes a record of this one.
    //
    // One segment (mm, mm/s); its wire id goes to `segmentIdOut` when given, even if the send fails
    // (0 when a value is not a finite 32-bit float and nothing is sent). `sequenceOut` gets the
    // packet's sequence id when it went out whole. Paced.
    bool SendLoadSegment(std::uint16_t flags, std::uint32_t* segmentIdOut, double x0, double y0, double z0,
                         double x1, double y1, double z1, double vStart, double vEnd, double feed,
                         std::uint32_t* sequenceOut = nullptr);
    // The first min(count, 16) records in one batch; their consecutive wire ids are written into
    // the caller's records. Records past the 16th are left untouched. Paced when it went out whole.
    bool SendSegmentBatch(SegmentRecord* records, std::size_t count);
    // The same, but `gate` is asked under the status lock right before the ids are taken: a caller
    // that must not send after another thread's stop command checks its stop state there, since
    // every motion command takes that lock for its send. Refused: nothing sent, no id taken.
    // `sequenceOut` gets the batch's sequence id when it went out whole.
    enum class GatedSend { Sent, Refused, Failed };
    GatedSend SendSegmentBatchGated(SegmentRecord* records, std::size_t count,
                                    const std::function<bool()>& gate, std::uint32_t* sequenceOut);

    bool SendJog(std::uint8_t axis, std::int8_t direction, double feedMmMin);
    bool SendSetAxisPosition(std::uint8_t axis, double position);
    bool SendSetOut1(bool on) { return SendSetOut(PacketType::SetOut1, on); }
    bool SendSetOut2(bool on) { return SendSetOut(PacketType::SetOut2, on); }
    bool SendSetOut3(bool on) { return SendSetOut(PacketType::SetOut3, on); }
    bool SendFeedOverride(std::uint16_t percent);
    bool SendSetConfig(const ControllerConfig& config);
    // SetConfig, then SaveConfig when the SetConfig went out whole.
    bool WriteConfig(const ControllerConfig& config);

    // The GetConfig exchange: the board's block (or its first bytes) over `configOut`, which the
    // caller zeroes first; `bytesCopied`, when given, gets how many bytes the reply carried. Run
    // only while no other thread receives on the client.
    bool Connect(ControllerConfig& configOut, std::size_t* bytesCopied = nullptr);
    // The DiagRequest exchange. Same conditions as Connect. The reply is also kept for
    // TakeDiagReply.
    bool RequestDiag(DiagReply& diagOut);

    // Sends a firmware image file to the board and has it verified and installed, on a socket of
    // its own (the status poll goes on meanwhile). False with one reason in `errorText` (cleared
    // first). Run on one thread at a time, while the link is open and the machine idle.
    bool UpdateFirmware(const std::string& path, const FirmwareProgress& progress, std::string& errorText);
    // Sends one firmware packet and waits for the board's acknowledgement of `sequenceId`; up to
    // `attempts` sends of the same bytes.
    bool FirmwareExchange(UdpSocket& transferSocket, std::uint32_t ip, std::uint16_t port,
                          const std::uint8_t* packet, std::size_t length, std::uint32_t sequenceId,
                          FwAck& ackOut, int attempts);
    void SetFirmwareWaits(const FirmwareWaits& waits) { firmwareWaits = waits; }

    // Reads waiting datagrams, dropping unusable ones, until one is accepted as a status (copied to
    // `statusOut`) or as the awaited probe reply, or nothing is waiting.
    ReceiveResult ReceiveStep(StatusReply& statusOut);
    // Drains what is waiting; true when at least one new status was accepted, the newest of them
    // then in `statusOut`. Probe replies met on the way are stored.
    bool ReceiveStatus(StatusReply& statusOut);

    bool AllSentDone() const;
    // After an accepted status (the poll thread): sends again the stop, stop-jog, pause, resume,
    // flush or SetOut1 whose effect the status still does not show, and tells which never took
    // effect (CommandWatch). `onMayRepeat`: no alarm, pause or stop is in force.
    CommandCheck ServiceCommandWatch(const StatusReply& status, bool onMayRepeat);
    // A FlushQueue went out and no status has shown its effect yet; no record may follow it.
    bool FlushUnconfirmed() const { return flushUnconfirmed.load(); }
    // A StopJog went out after a continuous jog and no status has shown the board stopped yet.
    bool JogStopUnconfirmed() const { return jogStopUnconfirmed.load(); }
    // A SetOut1 went out and no status has shown the torch in its state yet (also one whose
    // re-sends gave up, until the next SetOut1).
    bool TorchUnconfirmed() const { return torchUnconfirmed.load(); }
    // The state of the SetOut1 still awaited, if any (CommandWatch::AwaitedTorch).
    std::optional<bool> AwaitedTorch() const;
    StatusReply CachedStatus() const;
    StatusBookkeeping Bookkeeping() const;

    // The macro host's probe: ArmProbe before sending the ProbeMove with `sequenceId`; only the
    // reply echoing it is kept. TakeProbeReply copies and consumes a stored reply.
    void ArmProbe(std::uint32_t sequenceId);
    bool ProbeReady() const { return probeReady.load(std::memory_order_acquire); }
    std::uint32_t ProbeSeq() const { return probeSeq.load(std::memory_order_acquire); }
    bool TakeProbeReply(ProbeReply& out);
    // The last diagnostics reply the status poll met (the session asks for one during a job), or
    // that of RequestDiag; consumed.
    bool TakeDiagReply(DiagReply& out);

private:
    enum class Datagram { Status, ProbeReply, Dropped };
    enum class ExchangeWait { Datagram, Silence, Cap, Failed };

    bool SendSetOut(PacketType type, bool on);
    // SendSimpleCommand under the sequence id `givenSeq`, or a fresh one when it is 0.
    bool SendSimpleCommandAs(std::uint8_t type, std::uint32_t givenSeq);
    // The first status of a connection, before any record of it: its ids go on above the ids the
    // board reports (caller holds statusLock).
    void BaseSegmentIds(const StatusReply& status);
    void NoteJogsSent();  // caller holds statusLock
    void NoteWatches();   // caller holds statusLock
    ReceiveResult ReceiveWithin(StatusReply& statusOut, int& budget);
    // One wait of the GetConfig and DiagRequest exchanges, in 50 ms slices: a datagram from the
    // board, 500 ms of silence, the wall-clock cap since `start`, or a failed wait.
    ExchangeWait WaitForBoardDatagram(std::int64_t start, int& silentMs, std::uint8_t* buffer,
                                      std::size_t capacity, std::size_t& length);
    Datagram Classify(const std::uint8_t* data, std::size_t length, StatusReply& statusOut);
    void Pace();

    ClientClock clock;
    FirmwareWaits firmwareWaits;  // used by the firmware transfer's thread only

    UdpSocket socket;
    std::atomic<bool> isOpen{false};
    std::atomic<std::uint32_t> boardIp{0};
    std::atomic<std::uint16_t> boardPort{0};
    std::atomic<std::uint32_t> nextSequence{1};
    std::atomic<std::uint32_t> nextSegmentId{1};

    mutable std::mutex statusLock;  // guards the fields below up to sendLock
    StatusReply cachedStatus;
    std::uint32_t lastStatusSeq = 0;
    bool haveStatus = false;
    std::uint32_t lastMotionSeq = 0;
    std::uint32_t lastRecordSeq = 0;
    std::uint32_t lastSegmentId = 0;
    std::uint32_t lastClearSeq = 0;
    std::uint32_t clearedUpTo = 0;
    // The segment ids of this connection are settled: a status or a record came.
    bool idsBased = false;
    // Status window: a reply is accepted only when newer than the last accepted one (or than the
    // last id issued before Open, while none was accepted) and not newer than the last request.
    std::uint32_t lastRequestSeq = 0;
    std::uint32_t openSequenceMark = 0;
    CommandWatch commandWatch;
    DiagReply diagReply;
    bool diagReady = false;
    std::uint32_t jogsSeen = 0;
    std::uint32_t continuousJogsSeen = 0;
    // commandWatch's, readable without the lock; set by NoteWatches.
    std::atomic<bool> flushUnconfirmed{false};
    std::atomic<bool> jogStopUnconfirmed{false};
    std::atomic<bool> torchUnconfirmed{false};
    std::atomic<std::int8_t> awaitedTorch{-1};         // -1 none, else the awaited state
    std::atomic<std::uint32_t> jogsSent{0};            // written under sendLock
    std::atomic<std::uint32_t> continuousJogsSent{0};  // of those, without a step count

    std::mutex probeLock;  // guards probeReply and the match against probeSeq
    ProbeReply probeReply;
    std::atomic<bool> probeReady{false};
    std::atomic<std::uint32_t> probeSeq{0};

    std::mutex sendLock;  // held around every socket send
};
