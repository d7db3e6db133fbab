// Parse plus segment build of a realistic plasma program, against the regular-expression
// tokenizer the scanner replaced. Run on one core: taskset -c 2 build/bench/bench_GcodeParse
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/PrintfText.h"
#include "motion/GcodeComments.h"
#include "motion/GcodeParser.h"
#include "motion/GcodeWordPattern.h"
#include "motion/GcodeWordScanner.h"
#include "motion/SegmentBuilder.h"

namespace {

__attribute__((format(printf, 3, 4))) void Add(std::string& out, int& lines, const char* format, ...) {
    va_list args;
    va_start(args, format);
    out += PrintfTextV(format, args);
    va_end(args);
    out += '\n';
    ++lines;
}

struct Program {
    std::string text;
    int lines = 0;
};

// Parts nested on a sheet as a CAM post-processor writes them: for each cut, a rapid over,
// the pierce (M3, dwell, down to cut height), a lead-in, the contour of lines and arcs (a
// flange with scalloped edges and rounded corners), torch off (M5) and retract; two round
// holes per part.
void AddPierce(std::string& s, int& n, double x, double y) {
    Add(s, n, "G0 X%.4f Y%.4f", x, y);
    Add(s, n, "G0 Z3.8000");
    Add(s, n, "M3");
    Add(s, n, "G4 P0.4");
    Add(s, n, "G1 Z1.5000 F1000");
}

void AddRetract(std::string& s, int& n) {
    Add(s, n, "M5");
    Add(s, n, "G0 Z10.0000");
}

Program MakePlasmaProgram(int parts) {
    Program p;
    std::string& s = p.text;
    int& n = p.lines;
    s.reserve(static_cast<std::size_t>(parts) * 2000);
    Add(s, n, "(plasma job: %d parts, 6 mm mild steel)", parts);
    Add(s, n, "G21 G90 G17");
    Add(s, n, "G0 Z10.0000");
    const double w = 120.25, h = 80.5, r = 6.35;
    const int scallops = 6;  // along each long side
    for (int k = 0; k < parts; ++k) {
        const double x = 10.0 + (k % 20) * 131.125, y = 10.0 + (k / 20 % 30) * 91.0625;
        // Outer contour, clockwise from the middle of the left side.
        AddPierce(s, n, x - 4, y + h / 2);
        Add(s, n, "G1 X%.4f Y%.4f F2500", x, y + h / 2);
        Add(s, n, "G1 X%.4f Y%.4f", x, y + h - r);
        Add(s, n, "G2 X%.4f Y%.4f I%.4f J0.0000", x + r, y + h, r);
        const double pitch = (w - 2 * r) / scallops;
        for (int m = 0; m < scallops; ++m) {
            const double a = x + r + m * pitch;
            Add(s, n, "G1 X%.4f Y%.4f", a + pitch * 0.25, y + h);
            Add(s, n, "G3 X%.4f Y%.4f I%.4f J0.0000", a + pitch * 0.75, y + h, pitch * 0.25);
        }
        Add(s, n, "G1 X%.4f Y%.4f", x + w - r, y + h);
        Add(s, n, "G2 X%.4f Y%.4f I0.0000 J%.4f", x + w, y + h - r, -r);
        Add(s, n, "G1 X%.4f Y%.4f", x + w, y + r);
        Add(s, n, "G2 X%.4f Y%.4f I%.4f J0.0000", x + w - r, y, -r);
        for (int m = scallops - 1; m >= 0; --m) {
            const double a = x + r + m * pitch;
            Add(s, n, "G1 X%.4f Y%.4f", a + pitch * 0.75, y);
            Add(s, n, "G3 X%.4f Y%.4f I%.4f J0.0000", a + pitch * 0.25, y, -pitch * 0.25);
        }
        Add(s, n, "G1 X%.4f Y%.4f", x + r, y);
        Add(s, n, "G2 X%.4f Y%.4f I0.0000 J%.4f", x, y + r, r);
        Add(s, n, "G1 X%.4f Y%.4f", x, y + h / 2);
        AddRetract(s, n);
        for (int hole = 0; hole < 2; ++hole) {
            const double cx = x + w * (hole == 0 ? 0.3 : 0.7), cy = y + h / 2, hr = 8.5;
            AddPierce(s, n, cx + 2, cy);
            Add(s, n, "G1 X%.4f Y%.4f F1800", cx + hr, cy);
            Add(s, n, "G3 X%.4f Y%.4f I%.4f J0.0000", cx + hr, cy, -hr);
            AddRetract(s, n);
        }
    }
    Add(s, n, "G0 X0.0000 Y0.0000");
    Add(s, n, "M30");
    return p;
}

const Program& TheProgram() {
    static const Program program = MakePlasmaProgram(3000);  // about 180 000 lines
    return program;
}

// Words of every comment-free line, counted by the given tokenizer.
template <typename CountWords>
std::size_t Tokenize(const std::string& text, CountWords countWords) {
    std::size_t words = 0;
    std::size_t start = 0;
    std::string stripped;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        StripCommentsInto(std::string_view(text).substr(start, end - start), stripped);
        words += countWords(stripped);
        start = end + 1;
    }
    return words;
}

std::size_t RegexTokenize(const std::string& text) {
    return Tokenize(text, [](const std::string& line) { return RegexGcodeWords(line).size(); });
}

std::size_t ScannerTokenize(const std::string& text) {
    return Tokenize(text, [](const std::string& line) {
        std::size_t words = 0;
        std::size_t pos = 0;
        GcodeWord word;
        while (NextGcodeWord(line, pos, word)) ++words;
        return words;
    });
}

// Lines a second of the regular-expression tokenizer (CPU time, best of three passes),
// measured once for the ratios.
double RegexLinesPerSecond() {
    static const double rate = [] {
        double best = 1e300;
        for (int pass = 0; pass < 3; ++pass) {
            const std::clock_t t0 = std::clock();
            benchmark::DoNotOptimize(RegexTokenize(TheProgram().text));
            best = std::min(best, static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC);
        }
        return TheProgram().lines / best;
    }();
    return rate;
}

void ReportLines(benchmark::State& state, bool withRatio) {
    const double lines = TheProgram().lines;
    state.counters["lines/s"] = benchmark::Counter(lines, benchmark::Counter::kIsIterationInvariantRate);
    if (withRatio) {
        state.counters["x_regex_tokenizer"] =
            benchmark::Counter(lines / RegexLinesPerSecond(), benchmark::Counter::kIsIterationInvariantRate);
    }
}

const AxisMaxSpeeds kSpeeds{12000, 12000, 3000};

long MinorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void ParseAndBuild(benchmark::State& state, bool withChords) {
    const Program& program = TheProgram();
    RegexLinesPerSecond();
    const long faultsBefore = MinorPageFaults();
    for (auto _ : state) {
        GcodeParser parser;
        const auto blocks = parser.ParseString(program.text);
        const auto built = BuildSegments(blocks, 0, 0, 0, MotionFeedState{}, 0, kSpeeds);
        if (withChords) {
            const auto lines = PreprocessProgram(built.segments);
            benchmark::DoNotOptimize(lines.data());
        }
        benchmark::DoNotOptimize(built.segments.data());
    }
    ReportLines(state, true);
    // Shows whether the runs really met fresh memory (each first touch of a page is a fault).
    state.counters["page_faults"] = benchmark::Counter(static_cast<double>(MinorPageFaults() - faultsBefore),
                                                       benchmark::Counter::kAvgIterations);
    state.counters["block_bytes"] = sizeof(GcodeBlock);
    state.counters["segment_bytes"] = sizeof(MotionSegment);
}

// The allocator keeps what a parse freed, as in a console that has loaded a program before.
void KeepFreedMemory() {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// A first load: every big buffer is mapped anew and given back when freed (fixed thresholds
// stop the allocator from raising them after the first free and keeping the pages), so each
// run touches fresh pages, as the operator's first opening of a file does. On a virtual
// machine a first touch of a 4 KiB page can cost tens of microseconds.
void FreshMemoryEachRun() {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
}

void BM_TokenizeRegex(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(RegexTokenize(TheProgram().text));
    ReportLines(state, false);
}
BENCHMARK(BM_TokenizeRegex)->Unit(benchmark::kMillisecond);

void BM_TokenizeScanner(benchmark::State& state) {
    RegexLinesPerSecond();
    for (auto _ : state) benchmark::DoNotOptimize(ScannerTokenize(TheProgram().text));
    ReportLines(state, true);
}
BENCHMARK(BM_TokenizeScanner)->Unit(benchmark::kMillisecond);

void BM_ParseAndBuild_ColdMemory(benchmark::State& state) {
    FreshMemoryEachRun();
    ParseAndBuild(state, false);
}
BENCHMARK(BM_ParseAndBuild_ColdMemory)->Unit(benchmark::kMillisecond);

void BM_ParseBuildAndChords_ColdMemory(benchmark::State& state) {
    FreshMemoryEachRun();
    ParseAndBuild(state, true);
}
BENCHMARK(BM_ParseBuildAndChords_ColdMemory)->Unit(benchmark::kMillisecond);

void BM_ParseAndBuild(benchmark::State& state) {
    KeepFreedMemory();
    ParseAndBuild(state, false);
}
BENCHMARK(BM_ParseAndBuild)->Unit(benchmark::kMillisecond);

void BM_ParseBuildAndChords(benchmark::State& state) {
    KeepFreedMemory();
    ParseAndBuild(state, true);
}
BENCHMARK(BM_ParseBuildAndChords)->Unit(benchmark::kMillisecond);

}  // namespace
