/*
 * Runs a motion session against a simulated board on loopback and lets a test decide when a poll
 * cycle runs and when simulated time moves. The constructor hands the session its sleeps and clock
 * as lambdas, so the session's own threads call back into the rig. With a stepped poll, the poll
 * thread parks in PollStepper::Sleep until Poll grants it a permit, so Start has to come before
 * Poll. Call lists, notes and dwell slices are guarded by mutexes and handed out as copies. The
 * free functions at the end build the segments a test feeds in.
 */
#include "SessionRig.h"

#include <cmath>
#include <thread>

#include "core/LogChannels.h"

using boardsim::BoardModel;
using boardsim::BoardSimulator;
using boardsim::PacketRecord;

namespace {

boardsim::SimulatorOptions SimOptions(const RigOptions& options) {
    boardsim::SimulatorOptions o;
    o.manualClock = options.manualBoardClock;
    return o;
}

}  // namespace

void RecordingHost::Note(std::string call) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(std::move(call));
}

std::vector<std::string> RecordingHost::Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
}

bool RecordingHost::HandleProgramMcode(int code) {
    Note("mcode " + std::to_string(code));
    if (torch != nullptr && (code == 3 || code == 4)) return torch->SendSetOut1(true);
    if (torch != nullptr && (code == 5 || code == 30)) return torch->SendSetOut1(false);
    return mcodeResult;
}

// An unknown code returns false and leaves `failed` untouched. The generation is compared again
// after duringMacro, so a hook that aborts makes the run fail: entered with 0, moved to 1 by the
// hook, it counts in macrosStarted yet ends as failed.
bool RecordingHost::RunMcodeMacro(int code, bool& failed, std::uint64_t abortGeneration) {
    Note("macro " + std::to_string(code));
    if (macros.count(code) == 0) return false;
    if (abortGeneration == generation.load()) ++macrosStarted;
    if (duringMacro) duringMacro(code);
    failed = failing.count(code) != 0 || abortGeneration != generation.load();
    return true;
}

void RecordingHost::AbortMcodeMacro() {
    Note("abort macro");
    ++abortRequests;
    ++generation;
}

void RecordingHost::MacroFallida(int code) {
    Note("fallida " + std::to_string(code));
}

void RecordingHost::OnCommandSendAbort() {
    Note("send abort");
}

void RecordingHost::OnReverseBatchFailed() {
    Note("reverse failed");
}

// Compares request ids, not counts: with 7 sent last, a board that has read up to 6 keeps Sleep
// waiting and 7 releases it.
bool PollStepper::BoardAnsweredAll() {
    const std::uint32_t last = session->client.Bookkeeping().lastRequestSeq;
    // Read off the socket, whether the link then loses, delays or hands it to the board.
    const std::optional<std::uint32_t> read = sim->LastSequenceRead(PacketType::RequestStatus);
    if (!read) return last == 0;  // none sent yet (the client's first id is 1)
    return SequenceDiff(*read, last) >= 0;
}

// Stands in for the poll thread's sleep between cycles; the length is ignored because a permit
// ends it, not time. It frees the board, waits for it to read the request, then reports the cycle
// as finished and parks.
void PollStepper::Sleep(int) {
    {
        // The mutex is let go before the wait below: the holder thread in Poll needs it to wake
        // and release the board, which could not read the request otherwise.
        std::lock_guard<std::mutex> lock(mutex);
        cycleDone = true;
        changed.notify_all();
    }
    // The reply to the request just sent is in the socket before the next cycle reads it.
    for (int i = 0; i < 20000 && session->pollRun && !BoardAnsweredAll(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::unique_lock<std::mutex> lock(mutex);
    ++finished;
    sleeping = true;
    changed.notify_all();
    while (permits == 0 && session->pollRun) changed.wait_for(lock, std::chrono::milliseconds(5));
    // The wait also ends, within about 5 ms, when pollRun is cleared. No permit may be there then,
    // and taking one from an unsigned 0 would wrap.
    if (permits > 0) --permits;
    sleeping = false;
}

void PollStepper::Poll() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, kRigBound, [&] { return sleeping; });
    // Still true from the previous cycle's Sleep; left so, the holder would release the board at
    // once.
    cycleDone = false;
    // Holds the board's lock until the cycle is over.
    std::thread holder([this] {
        sim->WithModel([this](BoardModel&) {
            std::unique_lock<std::mutex> inner(mutex);
            boardHeld = true;
            changed.notify_all();
            changed.wait_for(inner, kRigBound, [&] { return cycleDone || !session->pollRun; });
        });
    });
    changed.wait_for(lock, kRigBound, [&] { return boardHeld; });
    // Taken before the permit is granted, while the poll thread is parked: with 4 cycles finished,
    // Poll waits for the fifth.
    const std::uint64_t target = finished + 1;
    ++permits;
    changed.notify_all();
    changed.wait_for(lock, kRigBound, [&] { return finished >= target; });
    boardHeld = false;
    // The holder may still need the mutex to leave its wait, so joining with it held would
    // deadlock.
    lock.unlock();
    holder.join();
}

// The accepted count is read once, after the cycle, and the feed thread gets about 30 s to catch
// up; running out is not reported.
void PollStepper::PollAndFeed() {
    Poll();
    const std::uint64_t accepted = session->StatusesAccepted();
    for (int i = 0; i < 30000 && session->StatusesFed() < accepted; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

SessionRig::SessionRig(const RigOptions& options_)
    : options(options_),
      sim(SimOptions(options_)),
      session(
          [&] {
              ClientClock clock = SystemClientClock();
              clock.sleepMs = [this](int ms) {
                  if (onPace) onPace();
                  if (!options.instantPace) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
              };
              return clock;
          }(),
          SessionTiming{[this](int ms) {
                            pollThread = std::this_thread::get_id();
                            if (options.steppedPoll) {
                                stepper.Sleep(ms);
                                // Once the cycle may run: what the feeder sent after the last
                                // status went out before this cycle's request.
                                if (!options.sessionClockFollowsBoard) sessionMs += ms;
                            } else {
                                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                            }
                        },
                        [this](int ms) {
                            {
                                // The lock ends before the hook runs, so onDwellSlice may itself
                                // call DwellSlices.
                                std::lock_guard<std::mutex> lock(mutex);
                                dwellSlices.push_back(ms);
                            }
                            if (onDwellSlice) onDwellSlice(ms);
                            if (!options.instantDwell)
                                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                        },
                        [this](int code) {
                            if (beforeMacro) beforeMacro(code);
                        },
                        [this]() -> std::int64_t {
                            // The system's clock is used just when both options are off; a
                            // free-running poll that follows the board still reads sessionMs.
                            if (!options.steppedPoll && !options.sessionClockFollowsBoard)
                                return MonotonicMs();
                            return sessionMs.load();
                        }}) {
    stepper.Bind(&session, &sim);
}

SessionRig::~SessionRig() {
    // Stopped here, while all members exist: the mutex and lists are declared after the session,
    // so they are destroyed before it, yet its callbacks use them.
    session.Stop();
    sim.Stop();
}

void SessionRig::Start() {
    sim.Start();
    session.client.Open("127.0.0.1", sim.Port());
    if (options.readDiagnostics) {
        DiagReply diag;
        session.client.RequestDiag(diag);
    }
    // Host, notify and connected are set before the session starts, so its threads find them in
    // place.
    session.host = &host;
    session.notify = [this](int code) {
        std::lock_guard<std::mutex> lock(mutex);
        notes.push_back(code);
    };
    session.connected = true;
    session.Start();
}

void SessionRig::AdvanceTime(std::uint32_t ms) {
    sim.AdvanceTime(ms);
    if (options.sessionClockFollowsBoard) sessionMs += ms;
}

// The newest id is sampled once, so datagrams sent during the wait are not covered. It gives up
// after about 5 s without saying so.
void SessionRig::AwaitBoardRead() {
    const std::uint32_t taken = session.client.LastSequenceTaken();
    for (int i = 0; i < 5000; ++i) {
        const std::optional<std::uint32_t> read = sim.NewestSequenceRead();
        if (read && SequenceDiff(*read, taken) >= 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Counts segments, not packets, from the start of the record: batches of 8 and 5 satisfy 13.
// Records from PreloadQueue count too.
bool SessionRig::WaitForRecords(std::size_t records, std::chrono::milliseconds bound) {
    return sim.WaitUntil(
        [records](const BoardModel& m) {
            std::size_t n = 0;
            for (const PacketRecord& p : m.Record().Packets()) {
                if (p.Is(PacketType::SegmentBatch)) n += p.segments.size();
            }
            return n >= records;
        },
        bound);
}

std::vector<int> SessionRig::BatchSizes() {
    std::vector<int> sizes;
    for (const PacketRecord& p : sim.Record().PacketsOfType(PacketType::SegmentBatch)) {
        // Port 0xFFFF marks PreloadQueue's batches, which the session did not send.
        if (p.from.port != 0xFFFF) sizes.push_back(static_cast<int>(p.segments.size()));
    }
    return sizes;
}

std::vector<SegmentRecord> SessionRig::ReceivedRecords() {
    std::vector<SegmentRecord> out;
    for (const PacketRecord& p : sim.Record().PacketsOfType(PacketType::SegmentBatch)) {
        if (p.from.port == 0xFFFF) continue;
        out.insert(out.end(), p.segments.begin(), p.segments.end());
    }
    return out;
}

std::vector<int> SessionRig::Notes() {
    std::lock_guard<std::mutex> lock(mutex);
    return notes;
}

std::vector<int> SessionRig::DwellSlices() {
    std::lock_guard<std::mutex> lock(mutex);
    return dwellSlices;
}

// Splits the count into full batches and a remainder: with a limit of 8, 20 records would go as 8,
// 8 and 4. Segment ids run on across batches.
void SessionRig::PreloadQueue(std::size_t count) {
    // From a made-up sender (port 0xFFFF), straight into the model.
    sim.WithModel([count](BoardModel& m) {
        std::uint32_t id = 0x70000000u;
        for (std::size_t done = 0; done < count;) {
            const std::size_t n = std::min<std::size_t>(kMaxBatchRecords, count - done);
            std::array<SegmentRecord, kMaxBatchRecords> records{};
            for (std::size_t k = 0; k < n; ++k) {
                records[k].segmentId = id++;
                records[k].x1 = 0.001f;
                records[k].feed = 10;
            }
            SegmentBatchBuffer buffer;
            const std::size_t length = EncodeSegmentBatch(0x7FFF0000u, records.data(), n, buffer);
            m.Receive(buffer.data(), length, boardsim::Endpoint{0x7F000001u, 0xFFFF});
            done += n;
        }
    });
}

void SessionRig::EarlierConsoleRan(std::uint32_t moves) {
    sim.WithModel([moves](BoardModel& m) {
        for (std::uint32_t id = 1; id <= moves; ++id) {
            SegmentRecord r;
            r.segmentId = id;
            r.x0 = static_cast<float>(m.Position()[0]);
            r.x1 = r.x0 + 0.1f;
            r.feed = r.vStart = r.vEnd = 10;
            const auto packet = EncodeLoadSegment(id, r);
            m.Receive(packet.data(), packet.size(), boardsim::Endpoint{0x7F000001u, 0xFFFE});
            // Each move is run out, for at most 1000 simulated ms, before the next reads its start
            // from the board's position.
            for (int ms = 0; ms < 1000 && (m.Moving() || m.QueueDepth() > 0); ++ms) m.Advance(1);
        }
    });
}

MotionSegment Line(double x0, double y0, double x1, double y1, double feed, double z) {
    MotionSegment s;
    s.x0 = x0;
    s.y0 = y0;
    s.x1 = x1;
    s.y1 = y1;
    s.z0 = s.z1 = z;
    s.kind = 1;
    s.code = 1;
    s.feed = feed;
    s.vStart = feed;
    s.vEnd = feed;
    // Z is the same at both ends, so the XY distance is the whole length: (0,0) to (3,4) gives 5.
    s.length = std::hypot(x1 - x0, y1 - y0);
    return s;
}

MotionSegment Rapid(double x0, double y0, double x1, double y1, double z) {
    MotionSegment s = Line(x0, y0, x1, y1, 0, z);
    s.code = 0;
    s.feed = s.vStart = s.vEnd = 0;
    return s;
}

MotionSegment Dwell(double seconds, double x, double y) {
    MotionSegment s;
    s.x0 = s.x1 = x;
    s.y0 = s.y1 = y;
    s.kind = 0;
    s.isDwell = 1;
    s.dwellSeconds = seconds;
    s.code = 4;
    return s;
}

// Shares kind 0 with Dwell, so the flags tell them apart: code 4 with isMcode is M4, with isDwell
// it is the pause.
MotionSegment Mcode(int code, double x, double y) {
    MotionSegment s;
    s.x0 = s.x1 = x;
    s.y0 = s.y1 = y;
    s.kind = 0;
    s.isMcode = 1;
    s.code = code;
    return s;
}

std::vector<MotionSegment> Chords(std::size_t n, double length, double feed, double y) {
    std::vector<MotionSegment> out;
    out.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        // Ends are computed from the index, not summed up, so a chord's end and the next one's
        // start are the same value and no gap builds up from rounding.
        out.push_back(Line(static_cast<double>(k) * length, y, static_cast<double>(k + 1) * length, y, feed));
    }
    return out;
}
