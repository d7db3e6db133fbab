#include "motion/MotionSession.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <exception>
#include <string>

#include "core/LogChannels.h"

namespace {

void SleepFor(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The program's torch commands (built in, or the macros that stand in for M3 to M5).
bool SwitchesTorch(int code) {
    return code == 3 || code == 4 || code == 5 || code == 30;
}

}  // namespace

SessionTiming SystemSessionTiming() {
    return SessionTiming{SleepFor, SleepFor, nullptr, MonotonicMs};
}

void LogReverse(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    DiagLog.WriteFormatV("REVERSE", format, args);
    va_end(args);
}

MotionSession::MotionSession(ClientClock clientClock, SessionTiming timing_)
    : client(std::move(clientClock)), timing(std::move(timing_)) {
    if (!timing.pollSleep) timing.pollSleep = SleepFor;
    if (!timing.dwellSleep) timing.dwellSleep = SleepFor;
    if (!timing.nowMs) timing.nowMs = MonotonicMs;
}

MotionSession::~MotionSession() {
    // Threads must have been joined by Stop.
    if (pollThread.joinable() || feedThread.joinable()) std::terminate();
}

void MotionSession::Start() {
    if (pollThread.joinable() || feedThread.joinable()) std::terminate();
    {
        std::lock_guard<std::mutex> lock(flightMutex);
        ledger.Reset();
        orderWatch.Reset();
    }
    // The poll thread's own. Counts seen over an earlier connection are no baseline of this one
    // (the board may have counted on meanwhile): its first reply is.
    holeWatch = HoleWatch{};
    pollSawRunning = false;
    pollsToDiag = 0;
    damageTold = false;
    clearAtDamage = 0;
    freeSlots = 0;
    pendingSent = 0;
    pollMisses = 0;
    pollRun = true;
    pollThread = std::thread([this] { StatusPollThread(); });
    feedRun = true;
    feedThread = std::thread([this] { FeedThread(); });
}

void MotionSession::Stop() {
    feedRun = false;
    // After feedRun is cleared: a macro the feed thread had not yet decided on fails its last
    // check; one it had decided on is aborted here, so the join below cannot wait on an operator.
    if (feedMacroPending && host != nullptr) host->AbortMcodeMacro();
    { std::lock_guard<std::mutex> lock(feedWaitMutex); }
    feedCv.notify_all();
    if (feedThread.joinable()) feedThread.join();
    pollRun = false;
    if (pollThread.joinable()) pollThread.join();
}

void MotionSession::HaltFeeding() {
    std::lock_guard<std::mutex> lock(haltMutex);
    feedEnable = false;
    reverseRunning = false;
    stopEpoch.fetch_add(1);
}

void MotionSession::HaltFeedingAndMacro() {
    HaltFeeding();
    // Read after the epoch moved: when it still reads false, the feed thread has not yet announced
    // a macro, and its last check will see the new epoch.
    if (feedMacroPending && host != nullptr) host->AbortMcodeMacro();
}

ReverseCarry MotionSession::PrevReverse() const {
    std::lock_guard<std::mutex> lock(reverseMutex);
    return prevReverse;
}

void MotionSession::SetPrevReverse(const ReverseCarry& carry) {
    std::lock_guard<std::mutex> lock(reverseMutex);
    prevReverse = carry;
}

bool MotionSession::SendStopCommand(PacketType type) {
    HaltFeeding();
    return client.SendSimpleCommand(type);
}

void MotionSession::InstallProgram(std::vector<MotionSegment> program) {
    std::lock_guard<std::mutex> lock(segMutex);
    ReplaceProgram(std::move(program));
}

void MotionSession::ReplaceProgram(std::vector<MotionSegment> program) {
    segments = std::move(program);
    nextIndex = 0;
    lastSentId = 0;
    recordsSkipped = false;
    seqToIndex.clear();
    sentIndex.clear();
    MarkBufferChanged();
}

void MotionSession::ClearProgram() {
    InstallProgram({});
}

std::uint64_t MotionSession::BumpJobGeneration() {
    std::lock_guard<std::mutex> lock(segMutex);
    return jobGeneration.fetch_add(1) + 1;
}

bool MotionSession::InstallJobProgram(std::vector<MotionSegment> program, std::uint64_t generation) {
    std::lock_guard<std::mutex> lock(segMutex);
    if (jobGeneration.load() != generation) return false;
    ReplaceProgram(std::move(program));
    // Under the lock: a stop path that moves the generation on comes wholly before or after this.
    feedEnable = true;
    return true;
}

bool MotionSession::InstallJobProgramFrom(std::vector<MotionSegment> program, std::uint64_t generation,
                                          std::uint32_t startIndex) {
    std::lock_guard<std::mutex> lock(segMutex);
    if (jobGeneration.load() != generation) return false;
    ReplaceProgram(std::move(program));
    nextIndex = std::min<std::uint32_t>(startIndex, static_cast<std::uint32_t>(segments.size()));
    return true;
}

bool MotionSession::SendSingleSegment(std::uint16_t flags, std::uint32_t* segmentIdOut, double x0, double y0,
                                      double z0, double x1, double y1, double z1, double vStart, double vEnd,
                                      double feed) {
    std::uint32_t sequence = 0;
    std::uint32_t id = 0;
    if (segmentIdOut != nullptr) *segmentIdOut = 0;
    if (!AwaitFirstStatus()) return false;
    const std::int64_t sentAt = timing.nowMs();
    const bool sent =
        client.SendLoadSegment(flags, &id, x0, y0, z0, x1, y1, z1, vStart, vEnd, feed, &sequence);
    if (segmentIdOut != nullptr) *segmentIdOut = id;
    if (!sent) return false;
    std::lock_guard<std::mutex> lock(flightMutex);
    ledger.OnBatchSent(sequence, 1, sentAt, id);
    orderWatch.OnSent(id, 1, sentAt);
    pendingSent = ledger.InFlight();
    return true;
}

bool MotionSession::AwaitFirstStatus() {
    const auto have = [this] { return client.Bookkeeping().haveStatus; };
    if (have()) return true;
    // Right after a connect the poll may not have one yet; it wakes every waiter of feedCv.
    std::unique_lock<std::mutex> lock(feedWaitMutex);
    return feedCv.wait_for(lock, std::chrono::milliseconds(kFirstStatusWaitMs), [&] {
        return !connected || !pollRun || have();
    }) && have();
}

void MotionSession::SetFeedIndex(std::uint32_t index) {
    std::lock_guard<std::mutex> lock(segMutex);
    nextIndex = std::min<std::uint32_t>(index, static_cast<std::uint32_t>(segments.size()));
    lastSentId = 0;
    seqToIndex.clear();
    MarkBufferChanged();
}

bool MotionSession::FindSentSegment(std::uint32_t wireId, std::uint32_t& index) const {
    if (wireId == 0) return false;
    const auto hit = sentIndex.find(wireId);
    // Ids are never reused, so a segment that still carries the id is the only one that can.
    if (hit == sentIndex.end() || hit->second >= segments.size() || segments[hit->second].wireId != wireId)
        return false;
    index = hit->second;
    return true;
}

void MotionSession::WakeFeeder() {
    {
        std::lock_guard<std::mutex> lock(feedWaitMutex);
        ++wakeCount;
    }
    feedCv.notify_all();
}

std::uint64_t MotionSession::StatusesAccepted() {
    std::lock_guard<std::mutex> lock(feedWaitMutex);
    return statusCount;
}

int MotionSession::RecordsInFlight() const {
    std::lock_guard<std::mutex> lock(flightMutex);
    return ledger.InFlight();
}

// ---------------------------------------------------------------------------------------------
// Status poll

void MotionSession::StatusPollThread() {
    if (!pollRun) return;
    for (;;) {
        timing.pollSleep(kPollPeriodMs);
        if (!pollRun) return;
        if (closing || !connected) continue;
        // Taken before the send: the request went out no earlier than this.
        const std::int64_t requestedAt = timing.nowMs();
        if (DiagDueDuringJob()) {
            client.RequestStatusAndDiag();
            // The diagnostics request takes the id after the status request's.
            const StatusBookkeeping book = client.Bookkeeping();
            holeWatch.DiagRequested(book.lastRequestSeq + 1, lastExecSeg.load(), book.lastMotionSeq);
        } else {
            client.SendSimpleCommand(PacketType::RequestStatus);
        }
        {
            const std::uint32_t request = client.Bookkeeping().lastRequestSeq;
            std::lock_guard<std::mutex> lock(flightMutex);
            ledger.OnStatusRequested(request, requestedAt);
        }
        StatusReply status;
        if (client.ReceiveStatus(status)) {
            // ReceiveStatus drains what is waiting; read once more in case a reply just landed.
            while (client.ReceiveStatus(status)) {
            }
            pollMisses = 0;
            activeSeg = status.activeSeg;
            lastExecSeg = status.lastExecSeg;
            // Read after the status: no record on the board carries a later id than taken here.
            const StatusBookkeeping book = client.Bookkeeping();
            const OrderLink link{book.lastIdTaken, book.lastClearSeq, book.clearedUpTo};
            const bool running = isRunning.load();
            OrderVerdict order;
            {
                std::lock_guard<std::mutex> lock(flightMutex);
                ledger.OnStatus(status.header.sequenceId, status.qFill, status.activeSeg, status.lastExecSeg);
                freeSlots = ledger.FreeSlots();
                pendingSent = ledger.InFlight();
                order = orderWatch.OnStatus(OrderViewOf(status), link, running);
            }
            WatchCommands(status);
            WatchHoles(status, order);
            {
                std::lock_guard<std::mutex> lock(feedWaitMutex);
                ++statusCount;
            }
            feedCv.notify_all();
            if (notify) notify(kNotifyStatus);
        } else if (pollMisses.fetch_add(1) + 1 >= kMissesBeforeLoss) {
            pollMisses = 0;
            // Once the loss is raised nothing more is fed, even when the board answers again,
            // until an operator enables feeding (Run, Resume, a reconnect).
            HaltFeeding();
            if (notify) notify(kNotifyConnectionLost);
        }
    }
}

void MotionSession::WatchCommands(const StatusReply& status) {
    // The board switches the torch off itself under an alarm or its own link loss.
    const bool onMayRepeat = !stop && !isPaused && !pausePend && !stopPend && !resetPend && status.lf == 0;
    const CommandCheck check = client.ServiceCommandWatch(status, onMayRepeat);
    std::uint32_t failed = 0;
    for (std::size_t k = 0; k < kWatchedCommands; ++k) {
        if (check.gaveUp[k]) failed |= 1u << k;
    }
    if (failed == 0) return;
    failedCommands.fetch_or(failed);
    // A torch that does not follow, or a flush that may leave records behind the new ones, ends
    // the job; a stop, pause or resume that never took effect is reported.
    constexpr std::uint32_t kJobEnding = (1u << static_cast<unsigned>(WatchedCommand::SetOut1)) |
                                         (1u << static_cast<unsigned>(WatchedCommand::FlushQueue));
    if ((failed & kJobEnding) != 0) StopFromFeedThread();
    if (notify) notify(kNotifyCommandFailed);
}

bool MotionSession::DiagDueDuringJob() {
    const bool running = isRunning.load();
    const StatusBookkeeping book = client.Bookkeeping();
    if (running && !pollSawRunning) {
        holeWatch.JobStarted(book.lastMotionSeq);
        pollsToDiag = 0;
    } else if (running && damageTold && book.lastClearSeq != clearAtDamage) {
        // What runs after the stop that ended a damaged run (a run from a line) is a run of its
        // own: the board's counts of that damage, however late they come, are not its.
        holeWatch.RunRestarted(book.lastMotionSeq);
        pollsToDiag = 0;
    }
    if (!running || book.lastClearSeq != clearAtDamage) damageTold = false;
    pollSawRunning = running;
    if (!running) return false;
    if (pollsToDiag > 0) {
        --pollsToDiag;
        return false;
    }
    pollsToDiag = kDiagEveryPolls - 1;
    return true;
}

OrderStatus MotionSession::OrderViewOf(const StatusReply& status) const {
    OrderStatus view;
    view.sequenceId = status.header.sequenceId;
    view.requestKnown = ledger.RequestedAt(view.sequenceId, view.requestedMs);
    view.moving = status.MotionActive();
    view.alarm =
        (status.lf & (kLfEStop | kLfLimitX | kLfLimitY | kLfLimitZ | kLfEStopLatched | LF_LINK_LOST)) != 0;
    view.activeSeg = status.activeSeg;
    view.lastExecSeg = status.lastExecSeg;
    view.qFill = status.qFill;
    return view;
}

void MotionSession::WatchHoles(const StatusReply& status, const OrderVerdict& order) {
    const bool running = isRunning.load();
    bool rose = holeWatch.OnStatus(status.droppedChords, status.lastExecSeg, running);
    DiagReply diag;
    if (client.TakeDiagReply(diag)) {
        rose = holeWatch.OnDiag(diag.header.sequenceId, diag.skippedCount, diag.repeatedCount,
                                diag.droppedCount, running) ||
               rose;
    }
    const bool misordered = order.fault != OrderFault::None;
    // Once per pause: a job already pausing or stopping has had its packets sent.
    if ((!rose && !misordered) || pausePend || isPaused || stopPend || resetPend || stop) return;
    std::uint32_t soundUpTo = holeWatch.SoundUpTo();
    if (misordered) {
        // What the board's own counts last vouched for bounds it too: the earlier, the safer.
        const std::uint32_t seen = EarlierId(order.soundUpTo, holeWatch.VouchedUpTo());
        soundUpTo = rose ? EarlierId(soundUpTo, seen) : seen;
        DiagLog.WriteFormat("HOLE", "%s: activeSeg=%u lastExecSeg=%u qFill=%u -> pausa, antorcha OFF",
                            OrderFaultName(order.fault), static_cast<unsigned>(status.activeSeg),
                            static_cast<unsigned>(status.lastExecSeg), static_cast<unsigned>(status.qFill));
    }
    damagedFromLine = FirstLineAfter(soundUpTo);
    damageTold = true;
    clearAtDamage = client.Bookkeeping().lastClearSeq;
    recordsSkipped = true;
    pausePend = true;
    HaltFeeding();
    client.SendSimpleCommand(PacketType::PauseMotion);
    client.SendSetOut1(false);
    if (notify) notify(kNotifyRecordsSkipped);
}

std::int32_t MotionSession::FirstLineAfter(std::uint32_t wireId) {
    std::lock_guard<std::mutex> lock(segMutex);
    std::uint32_t index = 0;
    if (FindSentSegment(wireId, index)) {
        ++index;
    } else {
        // Nothing known executed: from the first record sent of this program.
        bool any = false;
        for (const auto& [id, at] : sentIndex) {
            if (at >= segments.size() || segments[at].wireId != id) continue;
            index = any ? std::min(index, at) : at;
            any = true;
        }
        if (!any) return -1;
    }
    return index < segments.size() ? segments[index].sourceIndex : -1;
}

std::uint32_t MotionSession::TakeFailedCommands() {
    return failedCommands.exchange(0);
}

// ---------------------------------------------------------------------------------------------
// Feed thread

void MotionSession::FeedThread() {
    std::uint64_t usedStatuses = 0;
    std::uint64_t usedWakes = 0;
    while (feedRun) {
        if (!WaitForFeedWork(usedStatuses, usedWakes)) return;
        const int budget = FeedGateOpen() ? FeedBudget() : 0;
        if (budget > 0) {
            try {
                FeedSome(budget);
            } catch (const std::exception& e) {
                LogCrashLine(std::string("FeedThread exception: ") + e.what());
                StopFromFeedThread();
            } catch (...) {
                LogCrashLine("FeedThread unknown exception");
                StopFromFeedThread();
            }
        }
        statusesFed = usedStatuses;
    }
}

bool MotionSession::WaitForFeedWork(std::uint64_t& usedStatuses, std::uint64_t& usedWakes) {
    std::unique_lock<std::mutex> lock(feedWaitMutex);
    // A status that came while the last pass ran is work at once, not a wait for the next poll.
    feedCv.wait_for(lock, std::chrono::milliseconds(kFeedWaitMs),
                    [&] { return !feedRun || statusCount != usedStatuses || wakeCount != usedWakes; });
    usedStatuses = statusCount;
    usedWakes = wakeCount;
    return feedRun;
}

bool MotionSession::FeedGateOpen() const {
    if (!connected || pausePend || stopPend || resetPend || closing || stop) return false;
    if (client.FlushUnconfirmed()) return false;
    return reverseRunning || (feedEnable && !isPaused);
}

bool MotionSession::ForwardGateOpen() const {
    return feedEnable && !isPaused && !pausePend && !stopPend && !resetPend && !closing && !stop &&
           !reverseRunning;
}

bool MotionSession::PassValid(const Pass& pass) const {
    if (stopEpoch.load() != pass.epoch || bufferGeneration.load() != pass.generation) return false;
    if (!connected || !feedRun || client.FlushUnconfirmed()) return false;
    if (pass.reverse) return reverseRunning && !stopPend && !resetPend && !closing && !stop && !pausePend;
    return ForwardGateOpen();
}

int MotionSession::FeedBudget() {
    std::lock_guard<std::mutex> lock(flightMutex);
    return ledger.FreeSlots();
}

void MotionSession::FeedSome(int budget) {
    Pass pass;
    // The epoch first: a stop after this load is seen by every later check of the pass.
    pass.epoch = stopEpoch.load();
    pass.generation = bufferGeneration.load();
    pass.reverse = reverseRunning;
    if (pass.reverse) {
        if (budget > 0 && PassValid(pass)) FeedReverse(budget, pass);
        return;
    }
    if (budget <= 0 || !PassValid(pass)) return;
    FeedForward(budget, pass);
}

void MotionSession::FeedForward(int budget, const Pass& pass) {
    FeedBatch batch;
    std::uint32_t cursor;
    std::uint32_t expectedNext;
    {
        std::lock_guard<std::mutex> lock(segMutex);
        if (bufferGeneration.load() != pass.generation) return;
        cursor = expectedNext = nextIndex;
    }
    bool haveAxisMax = false;
    AxisMaxSpeeds axisMax;
    bool resumeUsed = false;
    for (;;) {
        if (!PassValid(pass)) return;
        // Nothing follows a program's torch command before a status shows it taken effect (the
        // command watch repeats a lost one, and its giving up stops the job): checked once per
        // pass, as the barrier is, with no lock held. The batch is empty here, the barrier having
        // flushed it before the M code.
        if (torchWait.armed) {
            if (torchWait.generation == pass.generation && client.TorchUnconfirmed()) return;
            torchWait.armed = false;
        }
        MotionSegment s;
        {
            std::lock_guard<std::mutex> lock(segMutex);
            if (bufferGeneration.load() != pass.generation || nextIndex != expectedNext) return;
            if (cursor >= segments.size()) break;
            s = segments[cursor];
        }
        if (s.isDwell) {
            if (!Barrier(batch, pass, cursor, expectedNext, resumeUsed)) return;
            resumeUsed = false;
            Dwell(s.dwellSeconds, pass);
            if (!Advance(pass, cursor, expectedNext)) return;
            ++cursor;
            continue;
        }
        if (s.isMcode) {
            if (!Barrier(batch, pass, cursor, expectedNext, resumeUsed)) return;
            resumeUsed = false;
            const int c = s.code;
            if (c >= 100 || (c >= 3 && c <= 9)) {
                // Announced first, then the generation, then the last check: a stop path moves the
                // epoch (or clears feedRun) before it looks at the announcement, so either this
                // check sees the stop or the stop sees the announcement and requests the abort,
                // which the generation taken here then carries into the macro's start. Nothing is
                // held across the macro, which may wait for the operator.
                struct Announcement {
                    std::atomic<bool>& flag;
                    explicit Announcement(std::atomic<bool>& f) : flag(f) { flag = true; }
                    ~Announcement() { flag = false; }
                    Announcement(const Announcement&) = delete;
                    Announcement& operator=(const Announcement&) = delete;
                };
                bool failed = false;
                bool ran = false;
                {
                    const Announcement announced(feedMacroPending);
                    const std::uint64_t generation = host->MacroAbortGeneration();
                    if (!PassValid(pass)) return;
                    if (timing.beforeMacro) timing.beforeMacro(c);
                    ran = host->RunMcodeMacro(c, failed, generation);
                }
                if (ran) {
                    {
                        // The macro may have queued moves of its own.
                        const std::uint32_t motion = client.Bookkeeping().lastMotionSeq;
                        std::lock_guard<std::mutex> lock(flightMutex);
                        ledger.RequireStatusAfter(motion, timing.nowMs());
                    }
                    if (failed) {
                        MacroFailure(c);
                        return;
                    }
                    if (!Advance(pass, cursor, expectedNext)) return;
                    if (SwitchesTorch(c)) torchWait = {true, pass.generation};
                    // Its slots are unknown until the next status.
                    return;
                }
            }
            if (c < 100) {
                bool ok;
                {
                    std::lock_guard<std::mutex> lock(haltMutex);
                    if (!PassValid(pass)) return;
                    ok = host->HandleProgramMcode(c);
                }
                if (!ok) {
                    SendFailure();
                    return;
                }
            }
            if (!Advance(pass, cursor, expectedNext)) return;
            if (SwitchesTorch(c)) torchWait = {true, pass.generation};
            ++cursor;
            continue;
        }
        if (s.kind == 1) {
            if (!haveAxisMax && s.code == 0) {
                axisMax = host->GetAxisMaxSpeeds();
                haveAxisMax = true;
            }
            ForwardFeedState feed;
            feed.feedMode = feedMode.load();
            feed.defaultFeed = defaultFeed.load();
            feed.feedFactor = feedFactor.load();
            if (feed.feedMode != 0) feed.cutFeed = host->GetCutFeed();
            const double fallback = ForwardFallbackSpeed(s, axisMax, feed);
            std::array<double, 3> start{};
            const bool fromResume = batch.count == 0 && !resumeUsed && useResumePos.load();
            if (fromResume) {
                start = resumePos;
                resumeUsed = true;
            }
            batch.records[batch.count] = BuildForwardRecord(s, fallback, fromResume ? &start : nullptr);
            batch.indices[batch.count] = cursor;
            ++batch.count;
            ++cursor;
            --budget;
            if (batch.count == kMaxBatchRecords || budget == 0) {
                if (FlushBatch(batch, pass, cursor, expectedNext, resumeUsed) != Flush::Sent) return;
                resumeUsed = false;
                // A status that came during the batch's pause may have freed slots; the ledger
                // still counts every record in flight.
                budget = FeedBudget();
            }
            if (budget <= 0) return;
            continue;
        }
        // Nothing to send for anything else.
        if (batch.count == 0) {
            if (!Advance(pass, cursor, expectedNext)) return;
        }
        ++cursor;
    }
    // The end of the program: no barrier follows, so the watch for records that never arrived
    // looks here.
    if (FlushBatch(batch, pass, cursor, expectedNext, resumeUsed) == Flush::Sent) WatchForLostRecords();
}

bool MotionSession::WatchForLostRecords() {
    const std::uint32_t last = lastSentId.load();
    if ((last != 0 && SequenceDiff(lastExecSeg.load(), last) < 0) || !client.AllSentDone()) {
        // The status before the bookkeeping and the send times: a motion command sent in between
        // makes the status count as older than it, or too soon after it, and resets the watch.
        const StatusReply status = client.CachedStatus();
        LostRecordsWatch::Times times;
        {
            std::lock_guard<std::mutex> lock(flightMutex);
            times.requestKnown = ledger.RequestedAt(status.header.sequenceId, times.requestedMs);
            ledger.LastBatchAt(times.lastBatchMs);
        }
        if (lostWatch.Observe(client.Bookkeeping(), status, last, times))
            RecordsLost(last, status.lastExecSeg);
        return true;
    }
    lostWatch.Reset();
    return false;
}

bool MotionSession::Barrier(FeedBatch& batch, const Pass& pass, std::uint32_t cursor,
                            std::uint32_t& expectedNext, bool resumeUsed) {
    if (FlushBatch(batch, pass, cursor, expectedNext, resumeUsed) != Flush::Sent) return false;
    if (WatchForLostRecords()) return false;
    std::lock_guard<std::mutex> lock(segMutex);
    if (bufferGeneration.load() != pass.generation) return false;
    seqToIndex.clear();
    return true;
}

void MotionSession::Dwell(double seconds, const Pass& pass) {
    const double totalMs = seconds * 1000.0;
    // Rounding beyond what the count holds has no defined result (a huge P skipped the dwell);
    // such a dwell lasts until something interrupts it.
    constexpr double kLongestDwellMs = 9.0e18;
    long long remaining =
        std::isfinite(totalMs) && totalMs > 0 ? std::llround(std::min(totalMs, kLongestDwellMs)) : 0;
    while (remaining > 0) {
        // A pause, stop, reset, close or cleared feeding ends the dwell; the rest is dropped.
        if (!PassValid(pass)) return;
        const int slice = static_cast<int>(std::min<long long>(remaining, kDwellSliceMs));
        timing.dwellSleep(slice);
        remaining -= slice;
    }
}

bool MotionSession::Advance(const Pass& pass, std::uint32_t cursor, std::uint32_t& expectedNext) {
    std::lock_guard<std::mutex> lock(segMutex);
    if (bufferGeneration.load() != pass.generation || nextIndex != expectedNext) return false;
    nextIndex = cursor + 1;
    expectedNext = nextIndex;
    return true;
}

void MotionSession::MacroFailure(int code) {
    client.SendSetOut1(false);
    feedEnable.exchange(false);
    if (!macroAbort) host->MacroFallida(code);
}

void MotionSession::SendFailure() {
    host->OnCommandSendAbort();
    StopFromFeedThread();
}

bool MotionSession::StopFromFeedThread() {
    // A stop already in force (alarm, flush, confirmed stop) had its packets sent by its own path.
    if (stop.exchange(true)) return false;
    BumpJobGeneration();
    HaltFeeding();
    // What was sent before the failure must not run on, nor the torch stay lit over it.
    client.SendSimpleCommand(PacketType::StopMotion);
    client.SendSetOut1(false);
    return true;
}

void MotionSession::RecordsLost(std::uint32_t lastSent, std::uint32_t lastExec) {
    lostWatch.Reset();
    std::int32_t first = -1;
    std::int32_t lastLine = -1;
    {
        std::lock_guard<std::mutex> lock(segMutex);
        std::uint32_t lowIndex = 0;
        std::uint32_t highIndex = 0;
        bool any = false;
        for (const auto& [id, index] : sentIndex) {
            if (SequenceDiff(id, lastExec) <= 0 || SequenceDiff(id, lastSent) > 0) continue;
            if (index >= segments.size() || segments[index].wireId != id) continue;
            lowIndex = any ? std::min(lowIndex, index) : index;
            highIndex = any ? std::max(highIndex, index) : index;
            any = true;
        }
        if (any) {
            first = segments[lowIndex].sourceIndex;
            lastLine = segments[highIndex].sourceIndex;
        }
    }
    lostFirstLine = first;
    lostLastLine = lastLine;
    if (StopFromFeedThread() && notify) notify(kNotifyRecordsLost);
}

MotionSession::LostLineRange MotionSession::LostLines() const {
    return LostLineRange{lostFirstLine.load(), lostLastLine.load()};
}

MotionSession::Flush MotionSession::SendGated(FeedBatch& batch, const Pass& pass, std::uint32_t& sequence) {
    // Checked under the client's status lock, which every stop command's send takes too: a stop
    // that moved the epoch before its packet went out is always seen here.
    // The time is taken there too: the batch goes out right after it, before any later request.
    std::int64_t sentAt = 0;
    const auto gate = [this, &pass, &sentAt] {
        sentAt = timing.nowMs();
        return PassValid(pass);
    };
    switch (client.SendSegmentBatchGated(batch.records.data(), batch.count, gate, &sequence)) {
        case ControllerClient::GatedSend::Sent: {
            std::lock_guard<std::mutex> lock(flightMutex);
            ledger.OnBatchSent(sequence, batch.count, sentAt, batch.records[0].segmentId);
            orderWatch.OnSent(batch.records[0].segmentId, batch.count, sentAt);
            pendingSent = ledger.InFlight();
            return Flush::Sent;
        }
        case ControllerClient::GatedSend::Refused:
            return Flush::Refused;
        case ControllerClient::GatedSend::Failed:
            break;
    }
    return Flush::Failed;
}

MotionSession::Flush MotionSession::FlushBatch(FeedBatch& batch, const Pass& pass, std::uint32_t cursor,
                                               std::uint32_t& expectedNext, bool resumeUsed) {
    if (batch.count == 0) return Flush::Sent;
    std::uint32_t sequence = 0;
    const Flush result = SendGated(batch, pass, sequence);
    if (result == Flush::Sent) {
        std::lock_guard<std::mutex> lock(segMutex);
        // A buffer replaced since the pass began keeps its own map and index.
        if (bufferGeneration.load() == pass.generation && nextIndex == expectedNext) {
            std::uint32_t last = 0;
            for (std::uint8_t k = 0; k < batch.count; ++k) {
                const std::uint32_t index = batch.indices[k];
                if (index >= segments.size()) continue;
                const std::uint32_t id = batch.records[k].segmentId;
                seqToIndex[id] = index;
                sentIndex[id] = index;
                segments[index].wireId = id;
                last = id;
            }
            if (last != 0) lastSentId = last;
            nextIndex = cursor;
            expectedNext = cursor;
            if (resumeUsed) useResumePos = false;
        }
    } else if (result == Flush::Failed) {
        SendFailure();
    }
    batch.count = 0;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Reverse

MotionSession::Flush MotionSession::FlushReverseBatch(FeedBatch& batch, const Pass& pass) {
    if (batch.count == 0) return Flush::Sent;
    std::uint32_t sequence = 0;
    const Flush result = SendGated(batch, pass, sequence);
    if (result == Flush::Sent) {
        std::lock_guard<std::mutex> lock(segMutex);
        if (bufferGeneration.load() == pass.generation) {
            for (std::uint8_t k = 0; k < batch.count; ++k) {
                if (batch.indices[k] < segments.size())
                    seqToIndex[batch.records[k].segmentId] = batch.indices[k];
            }
        }
    } else if (result == Flush::Failed) {
        host->OnReverseBatchFailed();
        reverseRunning = false;
    }
    batch.count = 0;
    return result;
}

void MotionSession::FinishReverseAtStart(FeedBatch& batch, const Pass& pass) {
    if (FlushReverseBatch(batch, pass) != Flush::Sent) return;
    reverseRunning = false;
    reverseAtStart = true;
}

namespace {

bool IsPlainLine(const MotionSegment& s) {
    return s.kind == 1 && !s.isMcode;
}

ReverseLine Reversed(const MotionSegment& s) {
    return ReverseLine{{s.x1, s.y1, s.z1}, {s.x0, s.y0, s.z0}, s.code == 0};
}

}  // namespace

void MotionSession::FeedReverse(int budget, const Pass& pass) {
    const double revFeed = std::max(defaultFeed.load(), 1.0) / 60.0;
    const PlannerConfig limits = host->GetPlannerLimits();
    std::size_t size;
    {
        std::lock_guard<std::mutex> lock(segMutex);
        size = segments.size();
    }
    LogReverse("FeedReverse: free=%d revIdx=%zu bufSize=%zu partialFirst=%d", budget,
               static_cast<std::size_t>(revIdx.load()), size, partialFirst.load() ? 1 : 0);
    FeedBatch batch;
    std::vector<ReverseLine> ahead;
    ahead.reserve(kReverseLookahead);
    ReverseCarry carry = PrevReverse();
    while (budget > 0 && reverseRunning) {
        if (!PassValid(pass)) return;
        const std::uint32_t idx = revIdx.load();
        const std::uint32_t lowest = floor.load();
        if (idx < lowest) {
            LogReverse("FeedReverse: idx=%zu < floor=%zu -> suelo del Recut (at-start)",
                       static_cast<std::size_t>(idx), static_cast<std::size_t>(lowest));
            FinishReverseAtStart(batch, pass);
            return;
        }
        MotionSegment s;
        ahead.clear();
        {
            std::lock_guard<std::mutex> lock(segMutex);
            if (bufferGeneration.load() != pass.generation) return;
            if (idx >= segments.size()) {
                LogReverse("FeedReverse ABORT: idx=%zu >= bufSize=%zu", static_cast<std::size_t>(idx),
                           segments.size());
                reverseRunning = false;
                break;
            }
            s = segments[idx];
            // The lines reverse feeding runs next, down to the floor.
            for (std::uint32_t k = idx; k > lowest && ahead.size() < kReverseLookahead;) {
                --k;
                if (IsPlainLine(segments[k])) ahead.push_back(Reversed(segments[k]));
            }
        }
        const bool plain = IsPlainLine(s);
        if (plain) {
            ReverseLine line = Reversed(s);
            if (partialFirst.exchange(false)) {
                line.from = resumePos;
                if (std::fabs(s.z1 - s.z0) < 1e-9) line.to[2] = resumePos[2];
            }
            const ReverseSpeeds v = PlanReverseRecord(line, ahead, limits, revFeed, carry);
            SetPrevReverse(carry);
            SegmentRecord& r = batch.records[batch.count];
            r = SegmentRecord{};
            r.x0 = static_cast<float>(line.from[0]);
            r.y0 = static_cast<float>(line.from[1]);
            r.z0 = static_cast<float>(line.from[2]);
            r.x1 = static_cast<float>(line.to[0]);
            r.y1 = static_cast<float>(line.to[1]);
            r.z1 = static_cast<float>(line.to[2]);
            r.vStart = static_cast<float>(v.vStart);
            r.vEnd = static_cast<float>(v.vEnd);
            r.feed = static_cast<float>(v.feed);
            r.flags = s.code == 0 ? kSegmentFlagRapid : 0;
            batch.indices[batch.count] = idx;
            ++batch.count;
            --budget;
            if (batch.count == kMaxBatchRecords) {
                if (FlushReverseBatch(batch, pass) != Flush::Sent) return;
                budget = FeedBudget();
            }
        }
        if (idx == 0) {
            if (plain) LogReverse("FeedReverse: idx=0 -> reverse-at-start");
            FinishReverseAtStart(batch, pass);
            return;
        }
        // Only from the value read above: an index the UI thread wrote meanwhile stands.
        std::uint32_t expected = idx;
        if (!revIdx.compare_exchange_strong(expected, idx - 1)) break;
    }
    if (FlushReverseBatch(batch, pass) == Flush::Refused) return;
    LogReverse("FeedReverse: fin normal (free=%d revRun=%d)", budget, reverseRunning.load() ? 1 : 0);
}
