// The status tick as the operator meets it: the main window shown at 1280 x 800 with a 1M-line
// program loaded through its own load (the program list filled, the preview drawn), connected to
// the board simulator and mid-cut: a job streamed for real by the feed thread, the torch lit on an
// established arc, every log channel on. Each status the poll thread accepts is taken from the
// window's queue and handed to the window's own handler (MyFrame::OnControllerNotify), and the
// event loop then runs to idle, so the paints, deferred calls and idle work the tick caused are
// timed with it. Statuses come at the poll's own pace: the position and the executing line change
// on every one, the blinking Run button every 400 ms, the lamps on their own timers. Printed: the
// median and the 99th percentile of the per-tick times and their ratios to the goals (1 ms and
// 3 ms), and the same of the UI thread's CPU time per tick (a busy machine stretches the wall
// clock, not that). Also the segment lookup by wire id for a segment sent before the last barrier, through
// the index against the buffer scan it replaces. Needs a display and loopback only:
//   unshare -rn bash -c 'ip link set lo up; xvfb-run -a -s "-screen 0 1920x1080x24"
//   build/bench/bench_StatusTick'
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/window_support/BenchToolkit.h"
#include "core/LogChannels.h"
#include "core/window/UiTextControls.h"
#include "job/FrameEvents.h"
#include "job/MyFrame.h"
#include "tools/boardsim/BoardSimulator.h"
#include "ui/GcodeListBox.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kProgramLines = 1000000;
constexpr std::uint32_t kSentBeforeBarrier = 400;
constexpr std::size_t kCutSegments = 100000;
constexpr double kCutSegmentMm = 1.0;
constexpr double kCutFeedMmS = 20.0;  // one segment, and so one program line, a poll (50 ms)
constexpr int kWarmUpTicks = 20;
constexpr double kGoalMedianUs = 1000;
constexpr double kGoalP99Us = 3000;

// Holds back the statuses the poll thread queues for the window, so that the benchmark hands each
// to the window's handler itself and times it.
class StatusCatcher : public wxEventFilter {
public:
    StatusCatcher() { wxEvtHandler::AddFilter(this); }
    ~StatusCatcher() override { wxEvtHandler::RemoveFilter(this); }
    StatusCatcher(const StatusCatcher&) = delete;
    StatusCatcher& operator=(const StatusCatcher&) = delete;

    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() != EVT_CONTROLLER_NOTIFY ||
            static_cast<wxCommandEvent&>(event).GetInt() != StatusReceived)
            return Event_Skip;
        caught_ = true;
        return Event_Processed;
    }
    // Whether a status came since the last call.
    bool Take() { return std::exchange(caught_, false); }

private:
    bool caught_ = false;
};

struct TickRig {
    std::filesystem::path dir;
    std::unique_ptr<boardsim::BoardSimulator> sim;
    MyFrame* frame = nullptr;
    std::unique_ptr<StatusCatcher> catcher;
    std::uint32_t earlyId = 0;  // wire id of segment 0, sent before the barrier
    std::string error;

    bool Prepare();
    void End();
};

// Everything the event loop has, as the toolkit's loop runs it: events, paints and timers that are
// due, then deferred calls and the idle handlers (again while they ask for more and no event
// waits), until none is left. An idle pass runs only after work, as the loop's idle source does.
int RunToIdle() {
    int idlePasses = 0;
    bool idleDue = true;  // the caller's own work, which the idle handlers have not seen
    for (int round = 0; round < 100; ++round) {
        for (int n = 0; n < 1000 && wxTheApp->Pending(); ++n) {
            wxTheApp->Dispatch();
            idleDue = true;
        }
        if (!idleDue && !wxTheApp->HasPendingEvents()) break;
        bool more = false;
        do {
            wxTheApp->ProcessPendingEvents();
            more = wxTheApp->ProcessIdle();
            ++idlePasses;
        } while (more && !wxTheApp->Pending() && idlePasses < 100);
        idleDue = more;
    }
    return idlePasses;
}

template <class Done>
bool PumpUntil(Done done, int seconds = 60) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (Clock::now() > end) return false;
        RunToIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs the loop until it has stayed idle for a while (a picture drawn in slices, a layout).
void Settle() {
    const auto end = Clock::now() + std::chrono::seconds(120);
    auto quietSince = Clock::now();
    while (Clock::now() < end && Clock::now() - quietSince < std::chrono::milliseconds(300)) {
        if (wxTheApp->Pending() || wxTheApp->HasPendingEvents()) quietSince = Clock::now();
        RunToIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

MotionSegment Line(std::size_t k, double x0, double y0, double x1, double y1, double feed) {
    MotionSegment s;
    s.kind = 1;
    s.code = 1;
    s.x0 = x0;
    s.y0 = y0;
    s.x1 = x1;
    s.y1 = y1;
    s.length = std::hypot(x1 - x0, y1 - y0);
    s.feed = s.vStart = s.vEnd = feed;
    s.sourceIndex = static_cast<std::int32_t>(k);
    return s;
}

// The k-th millimetre round a 100 mm square, from (0, 0).
MotionSegment SquareStep(std::size_t k, std::int32_t line) {
    const auto corner = [](std::size_t n, double& x, double& y) {
        const double along = static_cast<double>(n % 100) * kCutSegmentMm;
        switch (n / 100 % 4) {
            case 0:
                x = along, y = 0;
                break;
            case 1:
                x = 100, y = along;
                break;
            case 2:
                x = 100 - along, y = 100;
                break;
            default:
                x = 0, y = 100 - along;
                break;
        }
    };
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    corner(k, x0, y0);
    corner(k + 1, x1, y1);
    MotionSegment s = Line(0, x0, y0, x1, y1, kCutFeedMmS);
    s.sourceIndex = line;
    return s;
}

// A plain program of cut lines, one move a line, on a 3 x 1.5 m table.
bool WriteProgram(const std::filesystem::path& path) {
    std::ofstream out(path);
    out << "G21\nG90\nG0 X0 Y0\nM3\n";
    char line[64];
    for (std::size_t k = 4; k < kProgramLines - 2; ++k) {
        const double x = static_cast<double>(k % 3000);
        const double y = static_cast<double>(k / 3000) * 4.5;
        std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f F1200\n", x, y);
        out << line;
    }
    out << "M5\nM30\n";
    return static_cast<bool>(out);
}

bool TickRig::Prepare() {
    char pattern[] = "/tmp/zelka-bench-tick-XXXXXX";
    if (!mkdtemp(pattern)) return (error = "no temporary folder", false);
    dir = pattern;
    std::filesystem::current_path(dir);
    sim = std::make_unique<boardsim::BoardSimulator>();
    if (!sim->Start()) return (error = "the simulator could not bind a loopback port", false);
    std::ofstream(dir / "settings.ini") << "[Connectivity]\nIP=127.0.0.1\nPort=" << sim->Port()
                                        << "\n[Motion]\nXStepsPerMm=80\nYStepsPerMm=80\n";
    if (!WriteProgram(dir / "job.nc")) return (error = "the program could not be written", false);
    frame = new MyFrame(wxT("Zelka bench"), wxPoint(0, 0), wxSize(1280, 800));
    // Should the simulator not answer, the connect's discovery must find nothing and ask nobody:
    // no adapter of this machine, no serial port, no dialog.
    frame->discoverySources.adapters = [] { return std::vector<AdapterEntry>{}; };
    frame->discoverySources.usbProbe = [](std::string&, std::uint16_t&, std::string&, std::string&) {
        return false;
    };
    SetMessageBoxHook([](const wxString&, const wxString&, long style, wxWindow*) {
        return (style & wxYES_NO) ? wxNO : wxOK;
    });
    frame->Show();
    if (!PumpUntil([&] { return frame->IsShownOnScreen(); }))
        return (error = "the frame was not shown", false);

    // The program through the window's own load; the list filled and the picture drawn.
    frame->LoadGcodeFile(wxString::FromUTF8((dir / "job.nc").string()));
    if (!PumpUntil([&] { return frame->gcodeList && frame->gcodeList->GetItemCount() == kProgramLines; },
                   300))
        return (error = "the program was not loaded", false);
    Settle();

    MotionSession& session = frame->session;
    wxCommandEvent click(wxEVT_BUTTON, 0);
    frame->OnBtnConnect(click);
    if (!session.connected.load()) return (error = "no connect to the simulator", false);
    catcher = std::make_unique<StatusCatcher>();

    // The torch lit, then a short job and a barrier (its ids then leave the id map), then the
    // cut: one program line a millimetre round a square, fed for real by the feed thread.
    session.client.SendSetOut1(true);
    std::vector<MotionSegment> program;
    for (std::uint32_t k = 0; k < kSentBeforeBarrier; ++k)
        program.push_back(Line(k, k * 0.01, 0, (k + 1) * 0.01, 0, 200));
    MotionSegment m;
    m.isMcode = 1;
    m.code = 150;
    program.push_back(m);
    const double back = kSentBeforeBarrier * 0.01;
    program.push_back(Line(kSentBeforeBarrier, back, 0, 0, 0, 200));
    for (std::size_t k = 0; k < kCutSegments; ++k)
        program.push_back(SquareStep(k, static_cast<std::int32_t>(kSentBeforeBarrier + 1 + k)));
    session.InstallProgram(program);
    session.feedEnable = true;
    session.WakeFeeder();
    if (!PumpUntil([&] {
            const std::lock_guard lock(session.segMutex);
            return session.nextIndex > kSentBeforeBarrier + 2;
        }))
        return (error = "the job did not pass its barrier", false);
    {
        const std::lock_guard lock(session.segMutex);
        earlyId = session.segments[0].wireId;
    }
    // Past the pierce: the arc established on the cut.
    if (!PumpUntil([&] {
            const StatusReply status = session.client.CachedStatus();
            return status.MotionActive() && status.ArcOk() && status.ArcVoltageFresh() &&
                   status.lastExecSeg != 0 && status.TorchOutputOn();
        }))
        return (error = "no mid-cut status", false);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));

    for (LogChannel* channel : {&DiagLog, &ArcLog, &PauseLog, &MandoLog, &CrashLog, &CommandLog})
        channel->SetOption(true);
    return true;
}

void TickRig::End() {
    for (LogChannel* channel : {&DiagLog, &ArcLog, &PauseLog, &MandoLog, &CrashLog, &CommandLog})
        channel->SetOption(false);
    catcher.reset();
    if (frame) {
        frame->session.feedEnable = false;
        frame->session.Stop();
        frame->session.connected = false;
        frame->Destroy();
        RunToIdle();
    }
    if (sim) sim->Stop();
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
}

TickRig* rig = nullptr;

bool RigReady(benchmark::State& state) {
    if (rig->error.empty()) return true;
    state.SkipWithError(rig->error.c_str());
    return false;
}

// The UI thread's own CPU time: what the tick cost it, whatever else the machine runs.
double ThreadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct TickTimes {
    double us = 0;
    double handlerUs = 0;  // the window's handler alone, before the loop runs what it caused
    double cpuUs = 0;
    int idlePasses = 0;
};

// The next status the poll thread accepted, handed to the window's handler; the time from the
// handler's start until the event loop is idle again.
bool TimedTick(TickTimes& t) {
    if (!PumpUntil([] { return rig->catcher->Take(); }, 5)) return false;
    wxCommandEvent notify(EVT_CONTROLLER_NOTIFY, 0);
    notify.SetInt(StatusReceived);
    const double cpuStart = ThreadCpuUs();
    const auto start = Clock::now();
    rig->frame->OnControllerNotify(notify);
    t.handlerUs = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    t.idlePasses = RunToIdle();
    t.us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    t.cpuUs = ThreadCpuUs() - cpuStart;
    return true;
}

double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size()))) - 1;
    return values[std::min(at, values.size() - 1)];
}

void BM_StatusTick(benchmark::State& state) {
    if (!RigReady(state)) return;
    MyFrame& frame = *rig->frame;
    TickTimes t;
    for (int k = 0; k < kWarmUpTicks; ++k)
        if (!TimedTick(t)) return state.SkipWithError("no status from the poll thread");
    std::vector<double> ticks, handler, cpu;
    double idlePasses = 0;
    for (auto _ : state) {
        if (!TimedTick(t)) return state.SkipWithError("no status from the poll thread");
        ticks.push_back(t.us);
        handler.push_back(t.handlerUs);
        cpu.push_back(t.cpuUs);
        idlePasses += t.idlePasses;
        state.SetIterationTime(t.us / 1e6);
    }
    if (!frame.session.isRunning.load() || frame.eventCode != JobEvent::None || frame.session.stop.load())
        return state.SkipWithError("the tick left the mid-cut state");
    const double median = Percentile(ticks, 0.5);
    const double p99 = Percentile(ticks, 0.99);
    state.counters["median_us"] = median;
    state.counters["p99_us"] = p99;
    state.counters["max_us"] = Percentile(ticks, 1.0);
    state.counters["handler_median_us"] = Percentile(handler, 0.5);
    state.counters["handler_p99_us"] = Percentile(handler, 0.99);
    state.counters["cpu_median_us"] = Percentile(cpu, 0.5);
    state.counters["cpu_p99_us"] = Percentile(cpu, 0.99);
    state.counters["x_goal_median"] = median / kGoalMedianUs;
    state.counters["x_goal_p99"] = p99 / kGoalP99Us;
    state.counters["idle_passes"] = idlePasses / static_cast<double>(ticks.size());
}
BENCHMARK(BM_StatusTick)->Iterations(400)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The lookup of segment 0's id, `find` in a loop under segMutex, then checked.
template <class Find>
void LookUpEarlySegment(benchmark::State& state, Find find) {
    if (!RigReady(state)) return;
    const std::lock_guard lock(rig->frame->session.segMutex);
    std::uint32_t index = 1;
    for (auto _ : state) benchmark::DoNotOptimize(find(index));
    if (index != 0) state.SkipWithError("wrong index");
}

void BM_FindSegmentIndexThroughTheIndex(benchmark::State& state) {
    LookUpEarlySegment(
        state, [](std::uint32_t& index) { return rig->frame->FindSegmentIndex(rig->earlyId, index); });
}
BENCHMARK(BM_FindSegmentIndexThroughTheIndex)->Unit(benchmark::kNanosecond);

// What the lookup cost before the index: the buffer scanned from its end.
void BM_FindSegmentIndexByScan(benchmark::State& state) {
    LookUpEarlySegment(state, [](std::uint32_t& index) {
        const std::vector<MotionSegment>& segments = rig->frame->session.segments;
        for (std::size_t k = segments.size(); k-- > 0;) {
            if (segments[k].wireId == rig->earlyId) {
                index = static_cast<std::uint32_t>(k);
                return true;
            }
        }
        return false;
    });
}
BENCHMARK(BM_FindSegmentIndexByScan)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!StartToolkitForBenchmark("bench_StatusTick", argc, argv)) return 2;
    {
        // Dispatch and Pending work on the active loop.
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        TickRig tickRig;
        rig = &tickRig;
        if (!tickRig.Prepare()) std::fprintf(stderr, "bench_StatusTick: %s\n", tickRig.error.c_str());
        benchmark::RunSpecifiedBenchmarks();
        tickRig.End();
    }
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
