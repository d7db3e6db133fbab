// The simulated motion-controller board without any transport: it takes the datagrams the console
// sends, keeps a simple machine model on its own 1 ms clock, and produces the replies. Everything
// here is deterministic: time moves only through Advance().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "link/ControllerConfig.h"
#include "link/WireFormat.h"
#include "tools/boardsim/BoardRecord.h"
#include "tools/boardsim/FirmwareReceiver.h"

namespace boardsim {

// What the board reports about itself in GetConfig (bytes 0-5, 74-76, 110-115) and DiagReply.
struct BoardIdentity {
    Endpoint address{0x7F000001u, 2055};
    std::uint8_t fwMajor = 1, fwMinor = 4, fwPatch = 2;
    std::uint64_t serial = 0x00005A4C0001ull;  // 48 bits
};

// A reply waiting to leave, with the type of the packet it answers (faults are chosen by it).
struct OutgoingReply {
    Endpoint to;
    PacketType answers = PacketType::RequestStatus;
    std::array<std::uint8_t, kSetConfigSize> bytes{};
    std::size_t length = 0;
};

enum class GetConfigMode { Full, Short, HeaderOnly, Late, Silent };
struct GetConfigBehaviour {
    GetConfigMode mode = GetConfigMode::Full;
    std::size_t shortPayload = 52;  // Short: payload bytes after the header (52 gives a 60-byte reply)
    std::uint32_t lateMs = 600;     // Late: the reply leaves this long after the request
};

// Inputs a test can drive. Arc faults are inputs too: ArcLost drops arc OK and the voltage,
// OverVoltage raises the voltage far above the set point, SensorLost stops fresh readings.
enum class SimInput { EStop, LimitX, LimitY, LimitZ, Probe, ArcLost, OverVoltage, SensorLost };

// A condition on one axis position (1 X, 2 Y, 3 Z, 4 A): below means position <= value.
struct PositionCondition {
    std::uint8_t axis = kAxisZ;
    bool below = true;
    double value = 0;
};

// Bits forced into (set) or out of (clear) every status, applied after the model's own.
struct ForcedBits {
    std::uint8_t mfSet = 0, mfClear = 0;
    std::uint8_t ioSet = 0, ioClear = 0;
    std::uint8_t lfSet = 0, lfClear = 0;
    std::uint8_t thcSet = 0, thcClear = 0;
};

// Probe results.
inline constexpr std::uint8_t kProbeTravelUsedUp = 0;
inline constexpr std::uint8_t kProbeTripped = 1;
inline constexpr std::uint8_t kProbeRefusedBusy = 2;
inline constexpr std::uint8_t kProbeRefusedAlarm = 3;
inline constexpr std::uint8_t kProbeRefusedDisabled = 4;
inline constexpr std::uint8_t kProbeRefusedArguments = 5;
inline constexpr std::uint8_t kProbeAborted = 6;  // flush, stop, reset or an alarm

inline constexpr std::uint8_t kResetPowerOn = 1;
inline constexpr std::uint8_t kResetSoftware = 3;

class BoardModel {
public:
    explicit BoardModel(const BoardIdentity& identity = {});

    // One datagram, handled at the current model time, in arrival order.
    void Receive(const std::uint8_t* data, std::size_t length, Endpoint from);
    // Records a datagram an injected fault lost on the way in.
    void RecordDroppedByFault(const std::uint8_t* data, std::size_t length, Endpoint from);
    // Moves the clock on by whole milliseconds, one tick at a time.
    void Advance(std::uint32_t ms);
    std::uint64_t NowMs() const { return now_; }
    // The replies produced since the last call, in order.
    std::vector<OutgoingReply> TakeReplies();

    // The status a RequestStatus would get now.
    StatusReply CurrentStatus(std::uint32_t sequenceId = 0) const;
    DiagReply CurrentDiag(std::uint32_t sequenceId = 0) const;
    // The configuration as a GetConfig reply carries it (own address, firmware, serial).
    ControllerConfig ReportedConfig() const;

    // --- machine state, for tests
    const ControllerConfig& CurrentConfig() const { return current_; }
    const ControllerConfig& StoredConfig() const { return stored_; }
    unsigned SetConfigCount() const { return setConfigCount_; }
    unsigned SaveConfigCount() const { return saveConfigCount_; }
    std::array<double, 4> Position() const { return pos_; }
    std::size_t QueueDepth() const { return queue_.size(); }
    bool Held() const { return held_; }
    bool Moving() const;
    bool Output(int index) const { return index >= 1 && index <= 3 && out_[index - 1]; }
    std::uint16_t FeedOverridePercent() const { return feedOverride_; }
    std::uint32_t RejectedCount() const { return rejected_; }
    std::uint32_t DroppedCount() const { return droppedTotal_; }
    std::uint32_t RefusedInAlarmCount() const { return refusedInAlarm_; }
    unsigned ArmResumeAccelCount() const { return armResumeAccel_; }
    bool Restarting() const { return restarting_; }
    const BoardIdentity& Identity() const { return identity_; }
    const FirmwareReceiver& Firmware() const { return firmware_; }
    const BoardRecord& Record() const { return record_; }
    BoardRecord& Record() { return record_; }

    // --- scripting
    // The address and port the board reports as its own (the simulator sets the bound ones).
    void SetOwnAddress(Endpoint address);
    void SetQueueCapacity(std::size_t capacity) { capacity_ = capacity; }
    std::size_t QueueCapacity() const { return capacity_; }
    void SetForcedBits(const ForcedBits& bits) { forced_ = bits; }
    void SetGetConfigBehaviour(const GetConfigBehaviour& behaviour) { getConfig_ = behaviour; }
    // The version byte of every reply (2 makes the board look like another product).
    void SetReplyVersion(std::uint8_t version) { replyVersion_ = version; }
    void SetInput(SimInput input, bool active);
    bool InputActive(SimInput input) const;
    void ScheduleInputAt(SimInput input, bool active, std::uint64_t atMs);
    void ScheduleInputAtPosition(SimInput input, bool active, const PositionCondition& when);
    // The probe input goes active while this condition holds (for example Z <= surface).
    void SetProbeTrigger(std::optional<PositionCondition> trigger) { probeTrigger_ = trigger; }
    void SetArcNeverFires(bool never) { arcNeverFires_ = never; }
    // No packet for this long while executing stops the machine with link lost (0: off).
    void SetLinkWatchdogMs(std::uint32_t ms) { watchdogMs_ = ms; }
    void InjectFwBeginRefusal(std::uint8_t reason) { firmware_.InjectBeginRefusal(reason); }
    // The firmware version the board comes back with after an update (default: patch + 1).
    void SetNextFirmwareVersion(std::uint8_t major, std::uint8_t minor, std::uint8_t patch);
    void SetRestartSilenceMs(std::uint32_t ms) { restartSilenceMs_ = ms; }
    // SetAxisPosition puts the axis this far (mm or degrees) from the value asked for, as a board
    // whose counter does not take the value exactly.
    void SetAxisPositionOffset(double offset) { axisPositionOffset_ = offset; }
    // Off: the board counts no holes and no repeats in the segment ids (the diagnostics reply's
    // skipped and repeated counts stay 0), as a board that does not look; it still runs what it
    // gets as it gets it.
    void SetCountsHolesAndRepeats(bool counts) { countsHolesAndRepeats_ = counts; }

private:
    enum class ManualKind { None, Jog, Probe };
    struct SegmentMotion {
        SegmentRecord record;
    };
    struct ManualMotion {
        ManualKind kind = ManualKind::None;
        int axis = 0;  // 0..3
        int direction = 1;
        bool continuous = false;
        double target = 0;  // position of `axis` where the move ends
        double speed = 0;   // mm/s (deg/s)
        Endpoint replyTo;   // probe
        std::uint32_t probeSeq = 0;
    };
    struct ScheduledInput {
        SimInput input;
        bool active;
        std::optional<std::uint64_t> atMs;
        std::optional<PositionCondition> atPosition;
    };

    void Handle(const PacketHeader& header, const std::uint8_t* data, std::size_t length, Endpoint from,
                PacketRecord& rec);
    void HandleSegments(const SegmentRecord* records, std::size_t count, PacketRecord& rec);
    // The skipped and repeated counts for one record's id.
    void CountIdOrder(std::uint32_t id);
    void HandleJog(const JogCommand& jog, PacketRecord& rec);
    void HandleProbe(const ProbeMoveCommand& probe, std::uint32_t seq, Endpoint from, PacketRecord& rec);
    void HandlePause();
    void HandleGetConfig(std::uint32_t seq, Endpoint from);
    void HandleFirmware(const PacketHeader& header, const std::uint8_t* data, std::size_t length,
                        Endpoint from, PacketRecord& rec);
    void Reply(Endpoint to, PacketType answers, const std::uint8_t* bytes, std::size_t length);
    PacketHeader ReplyHeader(PacketType type, std::uint32_t seq) const;

    void Tick();
    void MoveFor(double ms);
    bool StartNextSegment();
    void CompleteSegment();
    void FinishProbe(std::uint8_t result);
    void SendProbeReply(Endpoint to, std::uint32_t seq, std::uint8_t result);
    void StopSegments();
    void StopManual(bool includeJog);
    void DropQueue();
    void Event(std::string text);
    void CheckAlarms();
    void CheckPositionTriggers();
    void FinishRestart();

    bool ProbeInputNow() const;
    bool AlarmActive() const;  // segments and probing are refused
    bool EStopReported() const;
    bool LimitReported(int axis) const;
    double SegmentSpeed(const SegmentRecord& record) const;
    float StepsPerUnit(int axis) const;
    std::int32_t Counter(int axis) const;
    bool ConditionHolds(const PositionCondition& c) const;
    static bool Finite(const SegmentRecord& r);
    void ApplyBoardBytes(ControllerConfig& config) const;

    BoardIdentity identity_;
    std::uint64_t now_ = 0;
    std::uint64_t bootMs_ = 0;
    std::uint8_t resetReason_ = kResetPowerOn;
    ControllerConfig current_{};
    ControllerConfig stored_{};
    unsigned setConfigCount_ = 0;
    unsigned saveConfigCount_ = 0;

    std::array<double, 4> pos_{};
    std::deque<SegmentRecord> queue_;
    std::size_t capacity_ = 255;
    std::optional<SegmentMotion> segment_;
    ManualMotion manual_;
    double currentSpeed_ = 0;  // mm/s of the last tick's move
    bool held_ = false;
    bool holdPending_ = false;  // finish the executing segment, then hold
    unsigned armResumeAccel_ = 0;
    bool resumeFromRest_ = false;
    std::uint32_t activeSeg_ = 0;
    std::uint32_t lastExecSeg_ = 0;
    std::uint16_t feedOverride_ = 100;
    std::array<bool, 3> out_{};
    std::uint64_t torchOnAtMs_ = 0;

    std::uint8_t droppedChords_ = 0;
    std::uint32_t droppedTotal_ = 0;
    std::uint32_t rejected_ = 0;
    std::uint32_t refusedInAlarm_ = 0;
    std::uint16_t queueMax_ = 0;
    std::uint16_t repeatedIds_ = 0;
    std::uint16_t skippedIds_ = 0;
    bool haveSegmentId_ = false;
    bool countsHolesAndRepeats_ = true;
    std::uint32_t lastSegmentIdIn_ = 0;

    std::array<bool, 8> inputs_{};  // indexed by SimInput
    bool estopLatched_ = false;
    bool linkLost_ = false;
    std::uint8_t reportedAlarms_ = 0;  // lf bits 0-3 seen at the last check (for edges)
    std::optional<PositionCondition> probeTrigger_;
    std::vector<ScheduledInput> scheduled_;
    bool arcNeverFires_ = false;
    ForcedBits forced_;
    std::uint32_t watchdogMs_ = 0;
    std::uint64_t lastPacketMs_ = 0;
    GetConfigBehaviour getConfig_;
    std::uint8_t replyVersion_ = kPacketVersion;

    FirmwareReceiver firmware_;
    bool restarting_ = false;
    std::uint64_t restartEndsMs_ = 0;
    std::uint32_t restartSilenceMs_ = 1200;
    double axisPositionOffset_ = 0;
    std::optional<std::array<std::uint8_t, 3>> nextFirmware_;

    struct Delayed {
        std::uint64_t dueMs;
        OutgoingReply reply;
    };
    std::vector<Delayed> delayed_;  // model-side delays (the late GetConfig)
    std::vector<OutgoingReply> outbox_;
    BoardRecord record_;
};

}  // namespace boardsim
