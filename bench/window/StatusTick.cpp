// One status tick on the main window's own entry point (MyFrame::OnStatusReply), mid-cut: a
// 1M-line program loaded (blocks and segment buffer), every log channel on, the arc monitor
// stepping a healthy arc, the board moving with the torch lit. The budget is 1 ms a tick on the UI
// thread. Also the segment lookup by wire id for a segment sent before the last barrier, through
// the index against the buffer scan it replaces. Needs a display and loopback only:
//   unshare -rn bash -c 'ip link set lo up; xvfb-run -a build/bench/bench_StatusTick'
// Ticks the steps of concerns not built yet leave empty are not in the figure.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "bench/window_support/BenchToolkit.h"
#include "core/LogChannels.h"
#include "core/window/UiTextControls.h"
#include "job/MyFrame.h"
#include "tools/boardsim/BoardSimulator.h"

namespace {

constexpr std::size_t kProgramLines = 1000000;
constexpr std::uint32_t kSentBeforeBarrier = 400;
constexpr double kBudgetNs = 1e6;

struct TickRig {
    std::filesystem::path dir;
    std::unique_ptr<boardsim::BoardSimulator> sim;
    MyFrame* frame = nullptr;
    std::uint32_t earlyId = 0;  // wire id of segment 0, sent before the barrier
    std::string error;

    bool Prepare();
    void End();
};

MotionSegment Line(std::size_t k, double length, double feed) {
    MotionSegment s;
    s.kind = 1;
    s.code = 1;
    s.x0 = static_cast<double>(k) * length;
    s.x1 = static_cast<double>(k + 1) * length;
    s.length = length;
    s.feed = s.vStart = s.vEnd = feed;
    s.sourceIndex = static_cast<std::int32_t>(k);
    return s;
}

template <class Done>
bool WaitFor(Done done, int seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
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
    MotionSession& session = frame->session;
    wxCommandEvent click(wxEVT_BUTTON, 0);
    frame->OnBtnConnect(click);
    if (!session.connected.load()) return (error = "no connect to the simulator", false);

    // A short job streamed for real, then a barrier: its ids are no longer in the id map.
    std::vector<MotionSegment> program;
    for (std::uint32_t k = 0; k < kSentBeforeBarrier; ++k) program.push_back(Line(k, 0.01, 200));
    MotionSegment m;
    m.isMcode = 1;
    m.code = 150;
    program.push_back(m);
    program.push_back(Line(kSentBeforeBarrier, 0.01, 200));
    session.InstallProgram(program);
    session.feedEnable = true;
    session.WakeFeeder();
    if (!WaitFor([&] {
            const std::lock_guard lock(session.segMutex);
            return session.nextIndex == session.segments.size();
        }))
        return (error = "the short job was not fed", false);
    session.Stop();

    // The rest of the 1M lines, behind what was sent (no index moves), and the program's blocks.
    {
        const std::lock_guard lock(session.segMutex);
        session.segments.reserve(kProgramLines);
        for (std::size_t k = session.segments.size(); k < kProgramLines; ++k)
            session.segments.push_back(Line(k, 0.5, 25));
        earlyId = session.segments[0].wireId;
        session.nextIndex = static_cast<std::uint32_t>(kProgramLines / 2);
    }
    {
        const std::lock_guard lock(frame->positionMutex);
        frame->gcodeBlocks.resize(kProgramLines);
    }

    // Mid-cut: the torch lit and the arc established, one long segment executing whose wire id
    // maps to the middle of the buffer.
    session.client.SendSetOut1(true);
    SegmentRecord cut;
    cut.x0 = 0;
    cut.x1 = 5000;
    cut.vStart = cut.vEnd = cut.feed = 20;
    if (!session.client.SendSegmentBatch(&cut, 1)) return (error = "the cut was not sent", false);
    {
        const std::lock_guard lock(session.segMutex);
        const std::uint32_t middle = static_cast<std::uint32_t>(kProgramLines / 2);
        session.seqToIndex[cut.segmentId] = middle;
        session.segments[middle].wireId = cut.segmentId;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // past the pierce delay
    StatusReply status;
    if (!WaitFor([&] {
            session.client.SendSimpleCommand(PacketType::RequestStatus);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return session.client.ReceiveStatus(status) && status.MotionActive() && status.ArcOk() &&
                   status.ArcVoltageFresh() && status.activeSeg == cut.segmentId;
        }))
        return (error = "no mid-cut status", false);

    frame->session.isRunning = true;
    for (LogChannel* channel : {&DiagLog, &ArcLog, &PauseLog, &MandoLog, &CrashLog, &CommandLog})
        channel->SetOption(true);
    return true;
}

void TickRig::End() {
    for (LogChannel* channel : {&DiagLog, &ArcLog, &PauseLog, &MandoLog, &CrashLog, &CommandLog})
        channel->SetOption(false);
    if (frame) {
        frame->session.connected = false;
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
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

// The lookup of segment 0's id, `find` in a loop under segMutex, then checked.
template <class Find>
void LookUpEarlySegment(benchmark::State& state, Find find) {
    if (!RigReady(state)) return;
    const std::lock_guard lock(rig->frame->session.segMutex);
    std::uint32_t index = 1;
    for (auto _ : state) benchmark::DoNotOptimize(find(index));
    if (index != 0) state.SkipWithError("wrong index");
}

void BM_StatusTick(benchmark::State& state) {
    if (!RigReady(state)) return;
    MyFrame& frame = *rig->frame;
    for (auto _ : state) frame.OnStatusReply();
    if (!frame.session.isRunning.load() || frame.eventCode != JobEvent::None || frame.session.stop.load())
        state.SkipWithError("the tick left the mid-cut state");
    state.counters["budget_ns"] = kBudgetNs;
}
BENCHMARK(BM_StatusTick)->Iterations(50000)->Repetitions(3)->Unit(benchmark::kMicrosecond);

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
    TickRig tickRig;
    rig = &tickRig;
    if (!tickRig.Prepare()) std::fprintf(stderr, "bench_StatusTick: %s\n", tickRig.error.c_str());
    benchmark::RunSpecifiedBenchmarks();
    tickRig.End();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
