// Any bytes as a G-code program: parse, build, shape. Nothing may crash, hang, leak or trip a
// sanitizer, every problem must come with its text, and a rejected program must be empty.
#include "motion/GcodeParser.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "motion/ArcGeometry.h"
#include "motion/GcodeWordScanner.h"
#include "motion/SegmentBuilder.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool Finite(const MotionSegment& s) {
    for (double v : {s.x0, s.x1, s.y0, s.y1, s.z0, s.z1, s.length, s.feed, s.dwellSeconds}) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Every word the scanner finds lies inside the text and starts with a word letter.
    std::size_t pos = 0;
    GcodeWord word;
    while (NextGcodeWord(text, pos, word)) {
        Check(word.number.data() >= text.data() &&
              word.number.data() + word.number.size() <= text.data() + size);
        Check(!word.number.empty() && pos <= size);
    }

    GcodeParser parser;
    parser.consoleOut = nullptr;
    parser.startInInches = size > 0 && (data[0] & 1) != 0;
    const auto blocks = parser.ParseString(text);
    const auto problems = parser.Problems();
    for (const GcodeProblem& p : problems) Check(!p.text.empty() && !p.key.empty());
    if (parser.HasRejectingProblem()) Check(blocks.empty());
    // Each block's raw line is the next line of the text that yields one, exactly.
    std::size_t lineStart = 0;
    for (const GcodeBlock& b : blocks) {
        const std::string_view raw = b.rawLine;
        for (;;) {
            Check(lineStart < size);
            const std::size_t end = std::min(text.find('\n', lineStart), size);
            std::string_view line = text.substr(lineStart, end - lineStart);
            lineStart = end + 1;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line == raw && line.data() != raw.data()) break;  // a copy, not the input itself
        }
    }
    for (const GcodeBlock& b : blocks) {
        for (const OptFloat* v : {&b.x, &b.y, &b.z, &b.f, &b.i, &b.j, &b.p, &b.s, &b.r}) {
            Check(!v->present || std::isfinite(v->value));
        }
    }

    const AxisMaxSpeeds speeds{10000, 10000, 2000};
    const auto built = BuildSegments(blocks, 0, 0, 0, MotionFeedState{}, 0, speeds);
    // Each arc is held to kMaxArcChords, but a few thousand bytes of large circles still make
    // gigabytes of chords: the harness shapes only programs of a sane total.
    std::size_t chords = 0;
    for (const MotionSegment& s : built.segments) {
        Check(Finite(s));
        if (s.kind == 2 && s.radius > 0) chords += ArcChordCount(s.sweep, s.radius);
    }
    if (chords > 2000000) return 0;
    const auto lines = PreprocessProgram(built.segments);
    for (const MotionSegment& s : lines) Check(Finite(s));
    return 0;
}
