// The running link to the board while a connection is open: the status poll (every 50 ms: keeps
// the free queue slots, wakes the feeder, notifies the main window) and the feed thread (streams
// the planned program in batches of at most 16 records, stops at every dwell and M code until the
// board has executed everything sent, holds the motion after a torch command until a status shows
// the torch in its commanded state, and streams the cut path backwards while reversing).
//
// Stop paths (pause, cancel, reset, alarm, the remote's e-stop, a new load) call HaltFeeding (or
// SendStopCommand) before their packet goes out: no batch reaches the board after that packet.
// Those that end the job (alarm, flush, load, disconnect, close, the remote's e-stop) call
// BumpJobGeneration before anything else, so a plan still being computed is never installed.
// Whoever replaces the buffer or moves `nextIndex` does it through the calls below (or calls
// MarkBufferChanged under `segMutex`), so a feeding pass in progress is dropped.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "link/ControllerClient.h"
#include "motion/FeedRecords.h"
#include "motion/HoleWatch.h"
#include "motion/ISessionHost.h"
#include "motion/InFlightLedger.h"
#include "motion/LostRecordsWatch.h"
#include "motion/MotionSegment.h"
#include "motion/MotionState.h"
#include "motion/RecordOrderWatch.h"

// The session's own waits, injectable so that tests can pace the poll and the dwell.
struct SessionTiming {
    std::function<void(int ms)> pollSleep;   // the pause before each status request
    std::function<void(int ms)> dwellSleep;  // one slice of a dwell
    // Test seam, empty in the console: runs on the feed thread between the last check of a pass
    // and the start of an M-code macro (the code's number).
    std::function<void(int code)> beforeMacro;
    // The session's monotonic clock in ms: when status requests and batches went out.
    std::function<std::int64_t()> nowMs;
};
SessionTiming SystemSessionTiming();

// Scratch of one feeding pass.
struct FeedBatch {
    std::uint8_t count = 0;
    std::array<SegmentRecord, kMaxBatchRecords> records{};
    std::array<std::uint32_t, kMaxBatchRecords> indices{};
};

class MotionSession {
public:
    static constexpr int kPollPeriodMs = 50;
    static constexpr int kFeedWaitMs = 100;
    static constexpr int kDwellSliceMs = 20;
    static constexpr int kMissesBeforeLoss = 10;
    // As long as the poll goes without a status before it calls the link lost.
    static constexpr int kFirstStatusWaitMs = kMissesBeforeLoss * kPollPeriodMs;
    // What `notify` receives: a status was accepted; ten polls in a row went unanswered.
    static constexpr int kNotifyStatus = 100;
    static constexpr int kNotifyConnectionLost = 101;
    // Records sent before a dwell or M code never reached the board: the feed thread stopped the
    // job, the board and the torch (LostLines() names what was lost).
    static constexpr int kNotifyRecordsLost = 102;
    // A stop, stop-jog, pause, resume, flush or SetOut1 never took effect, re-sent or not
    // (TakeFailedCommands names them). A SetOut1 or flush that failed also stopped the job.
    static constexpr int kNotifyCommandFailed = 103;
    // The board reported a hole in the segment ids or discarded records during a job, or its
    // statuses showed records run out of order, twice or not at all: the poll thread paused it and
    // switched the torch off. A plain resume would leave the hole uncut.
    static constexpr int kNotifyRecordsSkipped = 104;
    // During a job the poll asks for the board's diagnostics every this many polls (and at once
    // when the job starts, for the baseline).
    static constexpr int kDiagEveryPolls = 10;

    explicit MotionSession(ClientClock clientClock = SystemClientClock(),
                           SessionTiming timing = SystemSessionTiming());
    ~MotionSession();
    MotionSession(const MotionSession&) = delete;
    MotionSession& operator=(const MotionSession&) = delete;

    // Poll thread first, then the feed thread. Starting while a thread is held ends the process.
    void Start();
    // Feed thread first, then the poll thread; both joined. Not from either thread. An M-code
    // macro the feed thread runs, or has decided to run, is aborted (ISessionHost::AbortMcodeMacro)
    // before the join, so a macro waiting for the operator or for a move cannot hold the caller.
    void Stop();

    // Clears feeding (forward and reverse) and moves the stop epoch on: a pass in progress sends
    // nothing more. Call before the packet of any stop path, and before any request to abort a
    // macro: the feed thread takes the macro engine's abort generation before its last check, so
    // an abort requested after this call keeps a macro that passed that check from starting.
    void HaltFeeding();
    // HaltFeeding, then ISessionHost::AbortMcodeMacro when the feed thread runs an M-code macro or
    // has decided to run one (from just before it takes the abort generation to the macro's end).
    // The stop paths that end an M-code macro (pause, cancel, alarm, close) call this instead of
    // testing `macroRunning` themselves, which leaves a macro about to start out of their reach.
    void HaltFeedingAndMacro();
    // HaltFeeding, then the header-only command (PauseMotion, StopMotion, ResetController, FlushQueue).
    bool SendStopCommand(PacketType type);
    std::uint32_t StopEpoch() const { return stopEpoch.load(); }

    // Buffer changes, each under `segMutex` and each dropping a pass in progress.
    // A new plan: the buffer replaced, feeding from its start, the id map and last id cleared.
    void InstallProgram(std::vector<MotionSegment> program);
    void ClearProgram();
    // Forward feeding continues at `index` (at most the buffer size); the id map and last id cleared.
    void SetFeedIndex(std::uint32_t index);
    // For code that changes `segments` or `nextIndex` itself: call while holding `segMutex`.
    void MarkBufferChanged() { bufferGeneration.fetch_add(1); }
    std::uint64_t BufferGeneration() const { return bufferGeneration.load(); }

    // Wakes the feed thread outside a status (run from line, reverse).
    void WakeFeeder();

    // The job generation: every path that ends a job moves it on (under `segMutex`) before its
    // stop packet; a plan is tagged with the generation that stood when it was asked for.
    std::uint64_t BumpJobGeneration();
    std::uint64_t JobGeneration() const { return jobGeneration.load(); }
    // A plan of the job `generation`: installed as InstallProgram does and forward feeding enabled,
    // both under `segMutex`, only while that generation still stands. False, with nothing changed,
    // when a stop path came first.
    bool InstallJobProgram(std::vector<MotionSegment> program, std::uint64_t generation);
    // The same for a run from a line: feeding is to start at `startIndex` (clamped to the buffer)
    // and stays shut; the caller opens it once the tool stands at the start.
    bool InstallJobProgramFrom(std::vector<MotionSegment> program, std::uint64_t generation,
                               std::uint32_t startIndex);

    // One segment the UI thread sends outside the feed (the safe-height rise, a direct move, an MDI
    // line while paused, a step jog; mm, mm/s). It takes a slot of the board's queue as a batch
    // record does, so the feeder's budget counts it until a status holds it. The UI thread sends
    // these only while forward feeding is shut or has nothing to send. It goes out only after the
    // connection's first status, which settles the ids of the connection (the feeder never sends
    // before one): right after a connect it waits for that status, and without one in
    // kFirstStatusWaitMs it is false, with nothing sent.
    bool SendSingleSegment(std::uint16_t flags, std::uint32_t* segmentIdOut, double x0, double y0, double z0,
                           double x1, double y1, double z1, double vStart, double vEnd, double feed);

    // Records in batches the board may not have received when it answered the last status: none
    // of their records seen reached, and sent less than a hold before the request of a status.
    int RecordsInFlight() const;
    // Statuses the poll accepted, and those the feed thread has finished a pass for (tests wait on
    // the second reaching the first).
    std::uint64_t StatusesAccepted();
    std::uint64_t StatusesFed() const { return statusesFed.load(); }

    // The source blocks (0-based, first and last) of the records the board never received, from
    // the last kNotifyRecordsLost; -1 when unknown (a record without a source block).
    struct LostLineRange {
        std::int32_t first = -1;
        std::int32_t last = -1;
    };
    LostLineRange LostLines() const;
    // Bit k for WatchedCommand k, of every kNotifyCommandFailed since the last call; cleared.
    std::uint32_t TakeFailedCommands();
    // The source block (0-based) from which the path may have been cut wrong, from the last
    // kNotifyRecordsSkipped: a run from there cuts it again; -1 when unknown.
    std::int32_t DamagedFromLine() const { return damagedFromLine.load(); }

    // --- job flags (shared without a lock)
    std::atomic<bool> isRunning{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> isPaused{false};
    std::atomic<bool> connected{false};
    std::atomic<bool> connecting{false};
    std::atomic<bool> feedEnable{true};
    std::atomic<bool> pausePend{false};
    std::atomic<bool> resumePend{false};
    std::atomic<bool> stopPend{false};
    std::atomic<bool> resetPend{false};
    std::atomic<bool> jobCancelled{false};
    std::atomic<bool> reverseRunning{false};
    std::atomic<bool> fromRev{false};
    std::atomic<bool> reverseAtStart{false};
    std::atomic<bool> pausedByDrain{false};
    std::atomic<bool> movedInPause{false};
    // Set with kNotifyRecordsSkipped, cleared by a new plan: the job may go on only from a line.
    std::atomic<bool> recordsSkipped{false};

    // --- the planned program (under segMutex)
    std::vector<MotionSegment> segments;
    std::uint32_t nextIndex = 0;
    std::mutex segMutex;
    std::unordered_map<std::uint32_t, std::uint32_t> seqToIndex;
    std::atomic<std::uint32_t> lastSentId{0};
    // The buffer index holding a forward record's wire id (`wireId`), from every batch sent since
    // the buffer was installed, not only since the last dwell or M code as `seqToIndex`; without
    // a scan of the buffer. Caller holds `segMutex`.
    bool FindSentSegment(std::uint32_t wireId, std::uint32_t& index) const;

    std::atomic<std::int32_t> freeSlots{0};
    // Records sent but not yet in a status's queue fill.
    std::atomic<std::int32_t> pendingSent{0};
    std::atomic<std::int32_t> pollMisses{0};

    // Reverse feeding: set by the UI thread before it sets reverseRunning, then moved on by the
    // feed thread; atomic, since the UI thread may write them again while a pass still runs (the
    // disconnect path before its join). The feed thread moves `revIdx` on only from the value its
    // pass read, so such a write is not undone.
    std::atomic<std::uint32_t> revIdx{0};
    std::atomic<std::uint32_t> floor{0};
    std::uint32_t boundarySeg = 0;

    std::atomic<bool> pollRun{false};
    std::atomic<bool> feedRun{false};
    // Every accepted status wakes its waiters: the feed thread, and a single segment waiting for
    // the connection's first status.
    std::condition_variable feedCv;
    std::mutex feedWaitMutex;

    ControllerClient client;
    std::atomic<bool> closing{false};
    std::function<void(int)> notify;
    ISessionHost* host = nullptr;

    std::atomic<std::int32_t> feedMode{0};
    std::atomic<double> defaultFeed{10.0};
    std::atomic<double> feedFactor{1.0};
    std::atomic<std::uint32_t> activeSeg{0};
    std::atomic<std::uint32_t> lastExecSeg{0};
    std::array<double, 3> resumePos{};
    std::atomic<bool> useResumePos{false};
    std::atomic<bool> partialFirst{false};
    // The previous reversed line (the Part's prevRevValid, prevRevDir, prevRevEnd), under a lock of
    // its own: the UI thread clears it at reverse start, the feed thread reads and writes it.
    ReverseCarry PrevReverse() const;
    void SetPrevReverse(const ReverseCarry& carry);
    std::atomic<bool> macroRunning{false};
    std::atomic<bool> macroAbort{false};

private:
    // What a pass checks again before each send and host call.
    struct Pass {
        std::uint32_t epoch = 0;
        std::uint64_t generation = 0;
        bool reverse = false;
    };
    enum class Flush { Sent, Refused, Failed };

    // The buffer replaced, feeding from its start; caller holds segMutex.
    void ReplaceProgram(std::vector<MotionSegment> program);
    // Whether the client accepted a status of this connection, waiting for the poll's first one
    // (at most kFirstStatusWaitMs; not while disconnected or stopped).
    bool AwaitFirstStatus();
    void StatusPollThread();
    void WatchCommands(const StatusReply& status);
    // Poll thread: whether this cycle asks for the diagnostics too, and the counts of the replies.
    bool DiagDueDuringJob();
    // The status as the record order watch reads it (caller holds flightMutex).
    OrderStatus OrderViewOf(const StatusReply& status) const;
    void WatchHoles(const StatusReply& status, const OrderVerdict& order);
    // The source block of the forward record after `wireId` (or of the first one sent, when it is
    // not one of them); -1 when none.
    std::int32_t FirstLineAfter(std::uint32_t wireId);
    void FeedThread();
    bool WaitForFeedWork(std::uint64_t& usedStatuses, std::uint64_t& usedWakes);
    bool FeedGateOpen() const;
    bool ForwardGateOpen() const;
    bool PassValid(const Pass& pass) const;
    int FeedBudget();
    void FeedSome(int budget);
    void FeedForward(int budget, const Pass& pass);
    // Flushes the batch and waits (by returning false) until the board drained all of it.
    bool Barrier(FeedBatch& batch, const Pass& pass, std::uint32_t cursor, std::uint32_t& expectedNext,
                 bool resumeUsed);
    void Dwell(double seconds, const Pass& pass);
    bool Advance(const Pass& pass, std::uint32_t cursor, std::uint32_t& expectedNext);
    void MacroFailure(int code);
    void SendFailure();
    // A stop the feed thread raises (a failed send or built-in M code, an exception): the board
    // stopped and the torch off from here, once per stop.
    // False when a stop was already in force.
    bool StopFromFeedThread();
    // While the board has not executed and drained everything sent (true), watches for the records
    // that never reached it, and stops the job when they count as lost.
    bool WatchForLostRecords();
    // The barrier found the records up to `lastSent` lost after `lastExec`.
    void RecordsLost(std::uint32_t lastSent, std::uint32_t lastExec);
    Flush SendGated(FeedBatch& batch, const Pass& pass, std::uint32_t& sequence);
    // Sends the batch; on success maps its ids and moves `nextIndex` to `cursor`.
    Flush FlushBatch(FeedBatch& batch, const Pass& pass, std::uint32_t cursor, std::uint32_t& expectedNext,
                     bool resumeUsed);
    void FeedReverse(int budget, const Pass& pass);
    Flush FlushReverseBatch(FeedBatch& batch, const Pass& pass);
    void FinishReverseAtStart(FeedBatch& batch, const Pass& pass);

    SessionTiming timing;
    std::thread pollThread;
    std::thread feedThread;

    std::atomic<std::uint32_t> stopEpoch{0};
    // From just before the feed thread takes the macro abort generation to the macro's end.
    std::atomic<bool> feedMacroPending{false};
    mutable std::mutex reverseMutex;  // a leaf lock, for prevReverse
    ReverseCarry prevReverse;
    std::atomic<std::uint64_t> bufferGeneration{0};  // changed only under segMutex
    std::atomic<std::uint64_t> jobGeneration{0};     // changed only under segMutex
    // Wire id to buffer index of every forward record sent (under segMutex); an entry is trusted
    // only while the segment still carries that id.
    std::unordered_map<std::uint32_t, std::uint32_t> sentIndex;
    std::mutex haltMutex;  // a built-in M code and HaltFeeding exclude each other

    std::uint64_t statusCount = 0;  // under feedWaitMutex
    std::uint64_t wakeCount = 0;    // under feedWaitMutex
    std::atomic<std::uint64_t> statusesFed{0};

    // Feed thread only: the motion after a torch command of the buffer `generation` waits for it.
    struct TorchWait {
        bool armed = false;
        std::uint64_t generation = 0;
    };
    TorchWait torchWait;
    LostRecordsWatch lostWatch;  // feed thread only
    std::atomic<std::int32_t> lostFirstLine{-1};
    std::atomic<std::int32_t> lostLastLine{-1};
    std::atomic<std::uint32_t> failedCommands{0};
    std::atomic<std::int32_t> damagedFromLine{-1};
    HoleWatch holeWatch;  // poll thread only, like the four below
    bool pollSawRunning = false;
    int pollsToDiag = 0;
    // Damage told during this job, and the last stop, reset or flush sent when it was.
    bool damageTold = false;
    std::uint32_t clearAtDamage = 0;

    mutable std::mutex flightMutex;  // a leaf lock
    InFlightLedger ledger;
    RecordOrderWatch orderWatch;  // under flightMutex: the sends register, the poll judges
};

// printf-style "REVERSE" line into DiagLog, cut to 255 characters (formatted only while DiagLog is on).
__attribute__((format(printf, 1, 2))) void LogReverse(const char* format, ...);
