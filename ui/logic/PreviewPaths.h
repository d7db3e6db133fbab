// The preview's drawing list of a loaded program: one entry per drawn block over one shared array
// of vertices in world millimetres (a block starts where the previous one ended, so their vertex
// is stored once). Built once per program; the picture and the line picking read it. Window-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "motion/GcodeBlock.h"
#include "ui/logic/PreviewView.h"

struct PreviewPoint {
    double x = 0;
    double y = 0;
    bool operator==(const PreviewPoint&) const = default;
};

enum class PreviewPen : std::uint8_t { Rapid, Cut };

// One block's path: vertices first..last (inclusive; at least two) of the drawing list.
struct PreviewPathEntry {
    std::uint32_t block = 0;  // index of the GcodeBlock it draws
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    PreviewPen pen = PreviewPen::Cut;
    bool operator==(const PreviewPathEntry&) const = default;
};

struct PreviewPaths {
    std::vector<PreviewPoint> vertices;
    std::vector<PreviewPathEntry> entries;  // in block order
    bool built = false;                     // built for the loaded program (maybe with nothing in it)

    bool Empty() const { return entries.empty(); }
    void Clear();
    // Memory the list keeps (its arrays' capacity).
    std::size_t MemoryBytes() const;
    // Chords drawn: segments between consecutive vertices of the entries.
    std::size_t ChordCount() const;
};

// Appends the path of one block and moves the drawing position to its end: G0 and G1 a straight
// line (also of length 0), G2 and G3 chords of at most 0.05 rad (at least two), an arc without
// centre offsets a straight line (the machine cuts it straight); any other command only moves the
// position to its end.
void DrawPreviewBlock(PreviewPaths& paths, const GcodeBlock& block, PreviewPoint& position,
                      std::uint32_t index);

// The drawing list of a program walked from (0, 0).
PreviewPaths BuildPreviewPaths(const std::vector<GcodeBlock>& blocks);

// Squared distance from p to the segment a-b.
double SegmentDistanceSq(PreviewPoint p, PreviewPoint a, PreviewPoint b);

// The block whose path passes nearest to p, closer than `radius`; the earliest on a tie; -1 when
// none does.
std::int32_t NearestPreviewBlock(const PreviewPaths& paths, PreviewPoint p, double radius);

// The first entry drawing that block, or null.
const PreviewPathEntry* FindPreviewEntry(const PreviewPaths& paths, std::int32_t block);

// The direction arrow in the middle of a rapid from a to b: its tip and two base corners on
// screen, 9 px long and 6.5 px wide; false (no arrow) when the rapid is shorter than 20 px.
struct ArrowTriangle {
    ScreenPoint tip, left, right;
};
bool RapidArrow(const ScreenMap& map, PreviewPoint a, PreviewPoint b, ArrowTriangle& arrow);
