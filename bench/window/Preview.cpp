// The toolpath preview on a program of a million drawn chords, through the main window's own
// entry points on a 1280 x 800 panel of the shown frame: the first picture of a program (its
// drawing list built first, as the load's worker builds it, then the picture painted by the event
// loop; the first iteration on its own), a full re-render, a repaint from the cached picture, a
// zoom notch's picture drawn by the event loop with the longest gap of a 10 ms timer and the
// longest wait of a queued status tick meanwhile, and the bytes per chord the drawing list, the
// cached picture and the memory pictures are drawn with keep.
// It starts the toolkit, so it needs a display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_Preview
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/panel.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "bench/window_support/BenchToolkit.h"
#include "bench/window_support/EventLoopProbes.h"
#include "job/MyFrame.h"
#include "motion/GcodeParser.h"
#include "ui/preview/PreviewRender.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr std::size_t kChords = 1000000;

// A nest of plasma parts on a 3 x 1.5 m table: each part a lead-in, a rounded rectangle of four
// lines and four quarter arcs, and a round hole, with the rapids between (261 chords a part).
std::string PlasmaNest(std::size_t chords) {
    std::string text = "G21\nG90\n";
    char line[160];
    std::size_t parts = (chords + 260) / 261;
    for (std::size_t k = 0; k < parts; ++k) {
        const double ox = 5 + 45.0 * static_cast<double>(k % 66);
        const double oy = 5 + 25.0 * static_cast<double>(k / 66);
        std::snprintf(line, sizeof line,
                      "G0 X%.3f Y%.3f\nM3\nG1 X%.3f Y%.3f F2500\nG1 X%.3f Y%.3f\nG3 X%.3f Y%.3f I0 J5\n"
                      "G1 X%.3f Y%.3f\n",
                      ox + 5, oy - 3, ox + 5, oy, ox + 35, oy, ox + 40, oy + 5, ox + 40, oy + 15);
        text += line;
        std::snprintf(line, sizeof line,
                      "G3 X%.3f Y%.3f I-5 J0\nG1 X%.3f Y%.3f\nG3 X%.3f Y%.3f I0 J-5\nG1 X%.3f Y%.3f\n"
                      "G3 X%.3f Y%.3f I5 J0\nM5\n",
                      ox + 35, oy + 20, ox + 5, oy + 20, ox, oy + 15, ox, oy + 5, ox + 5, oy);
        text += line;
        std::snprintf(line, sizeof line, "G0 X%.3f Y%.3f\nM3\nG3 X%.3f Y%.3f I-6 J0\nM5\n", ox + 26, oy + 10,
                      ox + 26, oy + 10);
        text += line;
    }
    text += "M30\n";
    return text;
}

// A million short lines (digitised curves): the worst case for the list's memory.
std::string ShortLines(std::size_t chords) {
    std::string text = "G21\nG90\nG0 X0 Y0\nM3\nG1 F2000\n";
    char line[64];
    for (std::size_t k = 0; k < chords; ++k) {
        const double t = static_cast<double>(k) * 0.002;
        std::snprintf(line, sizeof line, "X%.3f Y%.3f\n", 1500 + (10 + t * 0.3) * std::cos(t),
                      750 + (10 + t * 0.3) * std::sin(t) * 0.5);
        text += line;
    }
    text += "M5\nM30\n";
    return text;
}

MyFrame* frame = nullptr;

void Load(const std::string& text) {
    GcodeParser parser;
    parser.consoleOut = nullptr;
    std::vector<GcodeBlock> blocks = parser.ParseString(text);
    {
        const std::lock_guard lock(frame->positionMutex);
        frame->gcodeBlocks = std::move(blocks);
    }
    frame->ShowLoadedProgram();
    frame->previewCacheValid = false;
}

// The whole table on the panel, and the view a reset gives (zoom 2, origin at the left middle).
void ViewWholeTable() {
    frame->SetPreviewView({0.4, 20, 300});
}
void ViewReset() {
    frame->SetPreviewView(ResetView(2.0, kWidth));
}

using benchloop::Clock;
using benchloop::Ms;

// The picture of the current view is complete and cached.
bool PictureShown() {
    return !frame->previewJob && frame->previewCacheValid &&
           frame->previewCacheKeys.zoom == frame->previewZoom &&
           frame->previewCacheKeys.panX == frame->previewPanX &&
           frame->previewCacheKeys.panY == frame->previewPanY &&
           frame->previewCacheKeys.programRevision == frame->programRevision;
}

// What the drawing list, the cached picture and the memory the next picture is drawn with keep,
// per chord.
double BytesPerChord() {
    const double picture =
        static_cast<double>(frame->previewBitmap.GetWidth()) * frame->previewBitmap.GetHeight() * 4;
    const double canvas = frame->previewCanvas ? static_cast<double>(frame->previewCanvas->MemoryBytes()) : 0;
    return (static_cast<double>(frame->previewPaths.MemoryBytes()) + picture + canvas) /
           static_cast<double>(frame->previewPaths.ChordCount());
}

void FirstPaint(benchmark::State& state, void (*view)()) {
    double firstMs = -1;
    double firstListMs = 0;
    double longestGap = 0;
    for (auto _ : state) {
        frame->ClearPreviewCache();
        view();
        const Clock::time_point start = Clock::now();
        PreviewPaths paths;
        {
            const std::lock_guard lock(frame->positionMutex);
            paths = BuildPreviewPaths(frame->gcodeBlocks);
        }
        const double listMs = Ms(Clock::now() - start);
        frame->previewPaths = std::move(paths);
        // The timer from here: the list is built on the load's worker in the console.
        benchloop::GapTimer timer;
        frame->previewPanel->Refresh(false);
        if (!benchloop::RunLoopUntil(&PictureShown)) {
            state.SkipWithError("no picture came");
            return;
        }
        const double ms = Ms(Clock::now() - start);
        state.SetIterationTime(ms / 1000);
        if (firstMs < 0) {
            firstMs = ms;
            firstListMs = listMs;
        }
        longestGap = std::max(longestGap, timer.Longest());
    }
    state.counters["first_iteration_ms"] = firstMs;
    state.counters["first_drawing_list_ms"] = firstListMs;
    state.counters["longest_timer_gap_ms"] = longestGap;
    state.counters["chords"] = static_cast<double>(frame->previewPaths.ChordCount());
    state.counters["bytes_per_chord"] = BytesPerChord();
}

void FullRender(benchmark::State& state, void (*view)()) {
    wxBitmap bitmap;
    view();
    frame->RenderPreview(bitmap, wxSize(kWidth, kHeight));  // the drawing list exists
    for (auto _ : state) frame->RenderPreview(bitmap, wxSize(kWidth, kHeight));
}

// A paint whose view is the cached picture's: the blit, the crosshair and the frame.
void RepaintFromCache(benchmark::State& state, void (*view)()) {
    view();
    wxBitmap target(kWidth, kHeight, 24);
    wxMemoryDC dc(target);
    frame->PaintPreview(dc);  // draws the picture (in slices)
    if (!benchloop::RunLoopUntil(&PictureShown)) {
        state.SkipWithError("no picture came");
        return;
    }
    const std::uint64_t renders = frame->previewRenderCount;
    for (auto _ : state) frame->PaintPreview(dc);
    if (frame->previewRenderCount != renders) state.SkipWithError("a repaint drew the picture anew");
}

// A zoom notch on the panel of a drawn program, then its picture drawn by the event loop as the
// console runs it, while another thread queues a call every 2 ms as the status poll queues its
// ticks: the longest gap of a 10 ms timer (input waits as long) and the longest wait of a tick.
void TickWait(benchmark::State& state, void (*view)()) {
    if (!frame->previewPaths.built) {
        const std::lock_guard lock(frame->positionMutex);
        frame->previewPaths = BuildPreviewPaths(frame->gcodeBlocks);
    }
    benchloop::QueuedCalls ticks(frame);
    double longestGap = 0;
    int notch = 0;
    const std::uint64_t renders = frame->previewRenderCount;
    for (auto _ : state) {
        view();
        // Every time another zoom, so that every time a picture is drawn.
        frame->SetPreviewView(
            ZoomAboutPoint(frame->CurrentPreviewView(), kHeight, 640, 400, 1.25 + 0.01 * ++notch));
        benchloop::GapTimer timer;
        frame->previewPanel->Refresh(false);
        if (!benchloop::RunLoopUntil(&PictureShown)) {
            state.SkipWithError("no picture came");
            return;
        }
        longestGap = std::max(longestGap, timer.Longest());
    }
    state.counters["longest_timer_gap_ms"] = longestGap;
    state.counters["longest_tick_wait_ms"] = ticks.Longest();
    state.counters["pictures"] = static_cast<double>(frame->previewRenderCount - renders);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!StartToolkitForBenchmark("bench_Preview", argc, argv)) return 2;
    const BenchWorkFolder folder("preview");
    frame = new MyFrame(wxT("Zelka bench"), wxPoint(0, 0), wxSize(1280, 800));
    frame->Show();
    benchloop::LetTheWindowSettle();
    frame->previewPanel->SetSize(kWidth, kHeight);

    // One run of the library: it does not take a second.
    static const std::string programs[] = {PlasmaNest(kChords), ShortLines(kChords)};
    static int loaded = -1;
    const char* names[] = {"PlasmaNest", "ShortLines"};
    for (int p = 0; p < 2; ++p) {
        // Each benchmark loads its program first when another one is loaded.
        const auto with = [p](void (*run)(benchmark::State&, void (*)()), void (*view)()) {
            return [p, run, view](benchmark::State& state) {
                if (loaded != p) {
                    Load(programs[p]);
                    loaded = p;
                }
                run(state, view);
            };
        };
        const std::string base = std::string("Preview/") + names[p];
        benchmark::RegisterBenchmark((base + "/FirstPaint/WholeTable").c_str(),
                                     with(FirstPaint, &ViewWholeTable))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseManualTime();
        benchmark::RegisterBenchmark((base + "/FullRender/WholeTable").c_str(),
                                     with(FullRender, &ViewWholeTable))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((base + "/FullRender/Reset").c_str(), with(FullRender, &ViewReset))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((base + "/RepaintFromCache").c_str(),
                                     with(RepaintFromCache, &ViewWholeTable))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((base + "/TickWaitDuringRender/WholeTable").c_str(),
                                     with(TickWait, &ViewWholeTable))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);
    }
    benchmark::RunSpecifiedBenchmarks();

    EndWindowBenchmark(frame);
    return 0;
}
