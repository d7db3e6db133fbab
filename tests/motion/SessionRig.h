// A motion session wired to the board simulator on loopback, with a recording session host and,
// when asked, a poll that runs one cycle at a time on the test's word.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "motion/MotionSession.h"
#include "tools/boardsim/BoardSimulator.h"

// How long a rig waits for what a passing run brings about: a bound against a hang, with room
// for a sanitizer build on a loaded machine, never a measure of speed.
inline constexpr std::chrono::seconds kRigBound{30};

// Records every call; macros "exist" for the codes in `macros` and fail for those in `failing`.
class RecordingHost : public ISessionHost {
public:
    bool HandleProgramMcode(int code) override;
    bool RunMcodeMacro(int code, bool& failed, std::uint64_t abortGeneration) override;
    void MacroFallida(int code) override;
    void OnCommandSendAbort() override;
    void OnReverseBatchFailed() override;
    AxisMaxSpeeds GetAxisMaxSpeeds() override {
        if (axisMaxFails) axisMaxFails();
        return axisMax;
    }
    PlannerConfig GetPlannerLimits() override { return limits; }
    double GetCutFeed() override { return 0.0; }
    std::uint64_t MacroAbortGeneration() override { return generation.load(); }
    // As MacroEngine::RequestAbort: the generation moves on (the call is noted).
    void AbortMcodeMacro() override;

    std::vector<std::string> Calls();

    // When set, M3 and M4 switch the torch on and M5 and M30 off through it, as the main window
    // does; the result is the send's.
    ControllerClient* torch = nullptr;
    std::set<int> macros;
    std::set<int> failing;
    bool mcodeResult = true;
    std::function<void(int)> duringMacro;  // runs inside RunMcodeMacro when the macro exists
    std::function<void()> axisMaxFails;    // may throw from GetAxisMaxSpeeds
    AxisMaxSpeeds axisMax{6000, 6000, 3000};
    PlannerConfig limits{12000, 12000, 6000, 500, 500, 250, 0.05, 0, 0};
    std::atomic<std::uint64_t> generation{0};
    // Macros that reached the machine: RunMcodeMacro called with the current generation (as the
    // engine starts a run only then).
    std::atomic<int> macrosStarted{0};
    std::atomic<int> abortRequests{0};

private:
    void Note(std::string call);
    std::mutex mutex;
    std::vector<std::string> calls;
};

// Lets the poll thread run one cycle per Poll(). The board is held still while a cycle runs, and
// the next cycle waits until it has read the request (and answered, unless a fault or the link
// holds either back), so each cycle reads exactly the reply to the previous cycle's request (as
// with a real board, whose reply comes after the receive).
class PollStepper {
public:
    void Bind(MotionSession* s, boardsim::BoardSimulator* b) {
        session = s;
        sim = b;
    }
    void Sleep(int ms);
    // Runs one cycle and returns when the poll thread is back in its sleep.
    void Poll();
    // Poll, then wait until the feed thread has finished its pass for every accepted status.
    void PollAndFeed();

private:
    bool BoardAnsweredAll();
    MotionSession* session = nullptr;
    boardsim::BoardSimulator* sim = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t permits = 0;
    std::uint64_t finished = 0;
    bool sleeping = false;
    bool boardHeld = false;
    bool cycleDone = false;
};

struct RigOptions {
    bool manualBoardClock = true;
    bool steppedPoll = true;
    bool instantDwell = true;
    bool instantPace = false;  // the client's 20 ms pause after each batch
    // The session's clock: with a stepped poll it moves on by the poll period with each cycle, or,
    // when it follows the board, only with AdvanceTime (the board's manual clock); otherwise it is
    // the system's.
    bool sessionClockFollowsBoard = false;
    // Start reads the board's diagnostics before the threads start, as the connect does.
    bool readDiagnostics = false;
};

class SessionRig {
public:
    explicit SessionRig(const RigOptions& options = {});
    ~SessionRig();

    // Opens the client, marks the session connected and starts its threads (reading the board's
    // diagnostics first when asked).
    void Start();
    void Poll() { stepper.Poll(); }
    // Moves the board's manual clock on, and the session's when it follows the board.
    void AdvanceTime(std::uint32_t ms);
    // Waits (bounded) until the simulator has read every datagram the client sent, so that the
    // next AdvanceTime finds each where it was sent.
    void AwaitBoardRead();
    void PollAndFeed() { stepper.PollAndFeed(); }
    // Waits (bounded) until the board has received `records` segment records in all.
    bool WaitForRecords(std::size_t records, std::chrono::milliseconds bound = kRigBound);
    std::vector<int> BatchSizes();
    std::vector<SegmentRecord> ReceivedRecords();
    std::vector<int> Notes();
    // Dwell slices slept so far.
    std::vector<int> DwellSlices();
    // Adds `count` records to the board's queue from another sender (they sit there while the
    // board's clock stands still).
    void PreloadQueue(std::size_t count);
    // Before Start: an earlier run of the console (another process) sent `moves` single moves
    // along X from where the head stands, with ids 1 to `moves`, and ended once the board had run
    // them all: the board reports the last id as executing and executed, and remembers it.
    void EarlierConsoleRan(std::uint32_t moves);

    RigOptions options;
    boardsim::BoardSimulator sim;
    RecordingHost host;
    PollStepper stepper;
    std::function<void(int)> onDwellSlice;
    // Runs in the client's pause after each batch (and output command), on the sending thread.
    std::function<void()> onPace;
    // Whether the caller is the session's poll thread (once it has polled).
    bool OnPollThread() const { return pollThread.load() == std::this_thread::get_id(); }
    // Runs on the feed thread between a pass's last check and an M-code macro's start.
    std::function<void(int)> beforeMacro;
    // The session's clock in ms (unless it is the system's).
    std::atomic<std::int64_t> sessionMs{0};
    std::atomic<std::thread::id> pollThread{};
    MotionSession session;

private:
    std::mutex mutex;
    std::vector<int> notes;
    std::vector<int> dwellSlices;
};

// A straight cutting line with planned speeds (mm, mm/s).
MotionSegment Line(double x0, double y0, double x1, double y1, double feed = 20, double z = 0);
MotionSegment Rapid(double x0, double y0, double x1, double y1, double z = 0);
MotionSegment Dwell(double seconds, double x, double y);
MotionSegment Mcode(int code, double x, double y);
// n touching lines along X, each `length` long, from x = 0 at height y.
std::vector<MotionSegment> Chords(std::size_t n, double length, double feed, double y = 0);
