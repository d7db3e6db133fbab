// Opening a program of a million lines through the main window as the operator does: the frame
// shown as the console shows it, the open handler's LoadGcodeFile on the file, the event loop
// running, until the preview's first complete picture. Reported from the one (first) time it is
// done in the process: the longest gap of a 10 ms timer and the longest wait of a call queued
// every 2 ms (as the status poll queues its ticks) from the click to the picture, the total, and
// the heap held per line once the picture is there (the blocks, the list's rows, the drawing
// list and the picture), beside a plain line-by-line read of the same file, also its first read
// in the process (std::getline into one string per line). It starts the toolkit, so it needs a
// display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_ProgramLoad
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <wx/app.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/window_support/BenchToolkit.h"
#include "bench/window_support/EventLoopProbes.h"
#include "core/PrintfText.h"
#include "job/MyFrame.h"
#include "ui/GcodeListBox.h"

namespace {

constexpr std::size_t kLines = 1000000;

using benchloop::Clock;
using benchloop::Ms;

__attribute__((format(printf, 2, 3))) void Add(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    out += PrintfTextV(format, args);
    va_end(args);
    out += '\n';
}

// Parts nested on sheets as a CAM post-processor writes them for plasma: a rapid to the pierce,
// M3, a dwell, the lead-in, the contour as short lines (a spline the post broke up) with two
// arcs, M5; `lines` lines in all.
std::string PlasmaProgram(std::size_t lines) {
    std::string text;
    Add(text, "(nest of plasma parts, 6 mm mild steel)");
    Add(text, "G21 G90 G17");
    std::size_t count = 2;
    for (std::size_t part = 0; count + 8 < lines; ++part) {
        const double cx = 25 + 45.0 * static_cast<double>(part % 66);
        // Sheets of 66 x 33 parts, each 1.6 m above the last.
        const double cy =
            25 + 45.0 * static_cast<double>(part / 66 % 33) + 1600.0 * static_cast<double>(part / 2178);
        Add(text, "G0 X%.3f Y%.3f", cx + 22, cy);
        Add(text, "M3");
        Add(text, "G4 P0.3");
        Add(text, "G1 X%.3f Y%.3f F2200", cx + 18, cy);
        count += 4;
        for (int k = 1; k <= 188 && count + 4 < lines; ++k, ++count) {
            const double a = 2 * 3.141592653589793 * k / 190;
            const double r = 18 + 1.5 * std::sin(5 * a);
            Add(text, "X%.3f Y%.3f", cx + r * std::cos(a), cy + r * std::sin(a));
        }
        Add(text, "G3 X%.3f Y%.3f I%.3f J%.3f", cx + 18, cy, -18.0, 0.0);
        Add(text, "G2 X%.3f Y%.3f I-4 J0", cx + 18, cy);
        Add(text, "M5");
        count += 3;
    }
    for (; count < lines; ++count) Add(text, "G0 Z10");
    return text;
}

std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

MyFrame* frame = nullptr;
std::filesystem::path programPath;
double plainReadMs = 0;

void PlainRead(benchmark::State& state) {
    std::size_t count = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        std::ifstream in(programPath, std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        count = lines.size();
        plainReadMs = Ms(Clock::now() - start);
        state.SetIterationTime(plainReadMs / 1000);
    }
    state.counters["lines"] = static_cast<double>(count);
}

bool PictureComplete() {
    return !frame->ProgramLoadRunning() && !frame->previewJob && frame->previewCacheValid &&
           frame->previewCacheKeys.programRevision == frame->programRevision;
}

void OpenThroughWindow(benchmark::State& state) {
    double totalMs = 0;
    double longestGap = 0;
    double longestWait = 0;
    std::size_t held = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        benchloop::QueuedCalls calls(frame);
        benchloop::GapTimer timer;
        const Clock::time_point click = Clock::now();
        if (!frame->LoadGcodeFile(wxString::FromUTF8(programPath.string()))) {
            state.SkipWithError("the load was refused");
            return;
        }
        if (!benchloop::RunLoopUntil(&PictureComplete)) {
            state.SkipWithError("no picture came");
            return;
        }
        totalMs = Ms(Clock::now() - click);
        longestGap = timer.Longest();
        longestWait = calls.Longest();
        held = HeapInUse() - before;
        state.SetIterationTime(totalMs / 1000);
    }
    std::size_t blocks = 0;
    {
        const std::lock_guard lock(frame->positionMutex);
        blocks = frame->gcodeBlocks.size();
        std::size_t text = 0;
        for (const GcodeBlock& b : frame->gcodeBlocks) text += b.rawLine.size() + 1;
        state.counters["blocks_B_per_line"] =
            static_cast<double>(frame->gcodeBlocks.capacity() * sizeof(GcodeBlock) + text) / kLines;
    }
    if (blocks == 0) state.SkipWithError("nothing was loaded");
    state.counters["list_B_per_line"] =
        frame->gcodeList->rows ? static_cast<double>(frame->gcodeList->rows->MemoryBytes()) / kLines : 0;
    state.counters["drawing_B_per_line"] = static_cast<double>(frame->previewPaths.MemoryBytes()) / kLines;
    state.counters["held_B_per_line"] = static_cast<double>(held) / kLines;
    state.counters["longest_timer_gap_ms"] = longestGap;
    state.counters["longest_ui_stretch_ms"] = std::max(0.0, longestGap - benchloop::kTimerMs);
    state.counters["longest_queued_wait_ms"] = longestWait;
    state.counters["total_ms"] = totalMs;
    state.counters["plain_read_ms"] = plainReadMs;
    if (plainReadMs > 0) state.counters["total_over_plain_read"] = totalMs / plainReadMs;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!StartToolkitForBenchmark("bench_ProgramLoad", argc, argv)) return 2;
    const BenchWorkFolder folder("load");
    programPath = folder.Path() / "nest.nc";
    {
        std::ofstream out(programPath, std::ios::binary);
        out << PlasmaProgram(kLines);
    }
    frame = new MyFrame(wxT("Zelka bench"), wxPoint(200, 40), wxSize(1280, 800));
    frame->Show();
    benchloop::LetTheWindowSettle();

    // Each row once: the first read of the file in the process, and the first open of it.
    benchmark::RegisterBenchmark("ProgramLoad/PlainLineRead/1M_lines", PlainRead)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RegisterBenchmark("ProgramLoad/OpenThroughWindow/1M_lines", OpenThroughWindow)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RunSpecifiedBenchmarks();

    EndWindowBenchmark(frame);
    return 0;
}
