/*
 * Converts G-code blocks into polylines for the preview and answers questions about them. PathOf
 * works out what a block draws from the current position, Append stores it as vertices plus one
 * entry naming its block, and BuildPreviewPaths runs this over a program after counting the room
 * needed. The position is carried from block to block, so blocks have to be drawn in program
 * order. Picking walks the stored chords, while lookup by block number relies on the entries'
 * ascending order.
 */
#include "ui/logic/PreviewPaths.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "motion/ArcGeometry.h"
#include "platform/LargeBufferAdvice.h"

namespace {

constexpr double kArcStepRad = 0.05;

// What one block with a command draws from the drawing position: nothing (a command that only
// moves the position), a straight line, or an arc of `chords` chords about (cx, cy).
struct BlockPath {
    enum class Kind { None, Line, Arc } kind = Kind::None;
    PreviewPen pen = PreviewPen::Cut;
    PreviewPoint end;
    double cx = 0;
    double cy = 0;
    double r = 0;
    double a0 = 0;
    // Signed angle between neighbouring vertices, in radians; the sign gives the direction of
    // turn.
    double step = 0;
    int chords = 1;
};

BlockPath PathOf(const GcodeBlock& block, PreviewPoint position) {
    BlockPath path;
    // An axis the block does not name keeps its current coordinate.
    path.end = {block.x.present ? block.x.value : position.x, block.y.present ? block.y.value : position.y};
    const std::int32_t command = block.command.value;
    if (command == 0 || command == 1) {
        path.kind = BlockPath::Kind::Line;
        path.pen = command == 0 ? PreviewPen::Rapid : PreviewPen::Cut;
    } else if (command == 2 || command == 3) {
        if (!block.i.present && !block.j.present) {
            path.kind = BlockPath::Kind::Line;
            return path;
        }
        path.kind = BlockPath::Kind::Arc;
        const double i = block.i.present ? block.i.value : 0.0;
        const double j = block.j.present ? block.j.value : 0.0;
        path.cx = position.x + i;
        path.cy = position.y + j;
        path.r = std::sqrt(i * i + j * j);
        path.a0 = std::atan2(position.y - path.cy, position.x - path.cx);
        const double theta = ArcSweepAngle(command == 2, position.x, position.y, path.end.x, path.end.y, i, j,
                                           block.arcClosure);
        // A quarter turn is 1.5708 rad, and 1.5708 / 0.05 = 31.4 rounds up to 32 chords; rounding
        // up keeps each step within kArcStepRad.
        path.chords = std::max(2, static_cast<int>(std::ceil(std::fabs(theta) / kArcStepRad)));
        path.step = theta / path.chords;
    }
    return path;
}

// The vertex a path starting at `position` begins with: the previous path's end when it is
// there, else a new one.
std::uint32_t StartVertex(PreviewPaths& paths, PreviewPoint position) {
    // Consecutive paths share the joining vertex, so two connected lines store three vertices, not
    // four.
    if (paths.vertices.empty() || !(paths.vertices.back() == position)) paths.vertices.push_back(position);
    return static_cast<std::uint32_t>(paths.vertices.size() - 1);
}

void Append(PreviewPaths& paths, const BlockPath& path, PreviewPoint position, std::uint32_t index) {
    const std::uint32_t first = StartVertex(paths, position);
    if (path.kind == BlockPath::Kind::Arc) {
        // Stops one short of the last chord: the end is stored below exactly as programmed, so
        // rounding in the arc cannot keep the next path from sharing it.
        for (int k = 1; k < path.chords; ++k) {
            const double a = path.a0 + path.step * k;
            paths.vertices.push_back({path.cx + path.r * std::cos(a), path.cy + path.r * std::sin(a)});
        }
    }
    paths.vertices.push_back(path.end);
    // `last` is inclusive, so an entry has last - first chords.
    paths.entries.push_back({index, first, static_cast<std::uint32_t>(paths.vertices.size() - 1), path.pen});
}

}  // namespace

void PreviewPaths::Clear() {
    vertices = {};
    entries = {};
    built = false;
}

std::size_t PreviewPaths::MemoryBytes() const {
    // Capacity, not size: room that is reserved but unfilled is held too.
    return vertices.capacity() * sizeof(PreviewPoint) + entries.capacity() * sizeof(PreviewPathEntry);
}

std::size_t PreviewPaths::ChordCount() const {
    std::size_t chords = 0;
    for (const PreviewPathEntry& e : entries) chords += e.last - e.first;
    return chords;
}

void DrawPreviewBlock(PreviewPaths& paths, const GcodeBlock& block, PreviewPoint& position,
                      std::uint32_t index) {
    // Without a command the block neither draws nor moves the position, even if it carries
    // coordinates.
    if (!block.command.present) return;
    const BlockPath path = PathOf(block, position);
    if (path.kind != BlockPath::Kind::None) Append(paths, path, position, index);
    // Updated for blocks that draw nothing too, so the next path starts where they lead.
    position = path.end;
}

PreviewPaths BuildPreviewPaths(const std::vector<GcodeBlock>& blocks) {
    // Counted first, so that the arrays are filled once at their final size: growing them copies
    // and faults in their memory over and over, most of the build's time for a large program.
    std::size_t vertexCount = 0;
    std::size_t entryCount = 0;
    {
        // A dry run that must count just as StartVertex and Append store; a change there has to be
        // repeated here, or the reserved sizes no longer fit.
        PreviewPoint position;
        std::optional<PreviewPoint> lastVertex;
        for (const GcodeBlock& b : blocks) {
            if (!b.command.present) continue;
            const BlockPath path = PathOf(b, position);
            if (path.kind != BlockPath::Kind::None) {
                // lastVertex plays the part of vertices.back(): a path that does not continue from
                // it needs a start vertex of its own.
                if (!(lastVertex && *lastVertex == position)) ++vertexCount;
                // An arc adds chords - 1 inner vertices and its end, a line just its end.
                vertexCount += path.kind == BlockPath::Kind::Arc ? static_cast<std::size_t>(path.chords) : 1;
                ++entryCount;
                lastVertex = path.end;
            }
            position = path.end;
        }
    }
    PreviewPaths paths;
    ReserveLargeBuffer(paths.vertices, vertexCount);
    ReserveLargeBuffer(paths.entries, entryCount);
    PreviewPoint position;
    for (std::size_t k = 0; k < blocks.size(); ++k)
        DrawPreviewBlock(paths, blocks[k], position, static_cast<std::uint32_t>(k));
    paths.built = true;
    return paths;
}

double SegmentDistanceSq(PreviewPoint p, PreviewPoint a, PreviewPoint b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double lengthSq = dx * dx + dy * dy;
    double t = 0;
    // t is the foot of the perpendicular as a fraction of the segment, held to its ends. For a =
    // (0, 0), b = (10, 0) and p = (5, 3), t is 0.5 and the result 9. A segment of almost no length
    // keeps t at 0 and measures to a.
    if (lengthSq > 1e-12) t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSq, 0.0, 1.0);
    const double ex = p.x - (a.x + t * dx);
    const double ey = p.y - (a.y + t * dy);
    return ex * ex + ey * ey;
}

std::int32_t NearestPreviewBlock(const PreviewPaths& paths, PreviewPoint p, double radius) {
    // Squared, to compare with squared distances without roots. It is also the limit: a chord
    // exactly `radius` away is not picked, and of two equally near the earlier block wins.
    double best = radius * radius;
    std::int32_t selection = -1;
    for (const PreviewPathEntry& e : paths.entries) {
        for (std::uint32_t v = e.first; v < e.last; ++v) {
            const double d = SegmentDistanceSq(p, paths.vertices[v], paths.vertices[v + 1]);
            if (d < best) {
                best = d;
                selection = static_cast<std::int32_t>(e.block);
            }
        }
    }
    return selection;
}

const PreviewPathEntry* FindPreviewEntry(const PreviewPaths& paths, std::int32_t block) {
    if (block < 0) return nullptr;
    // Binary search works because entries are appended in rising block order. A block that draws
    // nothing has no entry, so the search may stop at a later one, which the check below rejects.
    const auto at =
        std::lower_bound(paths.entries.begin(), paths.entries.end(), static_cast<std::uint32_t>(block),
                         [](const PreviewPathEntry& e, std::uint32_t wanted) { return e.block < wanted; });
    if (at == paths.entries.end() || at->block != static_cast<std::uint32_t>(block)) return nullptr;
    // Points into paths.entries, so it is valid only until that array is changed.
    return &*at;
}

bool RapidArrow(const ScreenMap& map, PreviewPoint a, PreviewPoint b, ArrowTriangle& arrow) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Skips moves too short on screen for an arrow: length 5 at zoom 3 is 15 pixels. `arrow` is
    // then left untouched.
    if (!(length > 1e-9) || length * map.zoom < 20) return false;
    const double ux = dx / length;
    const double uy = dy / length;
    const double mx = (a.x + b.x) / 2;
    const double my = (a.y + b.y) / 2;
    // Dividing by the zoom cancels the map's scale, so the arrow stays 9 pixels long and 6.5 wide
    // at any zoom.
    const double halfLength = 4.5 / map.zoom;
    const double halfWidth = 3.25 / map.zoom;
    const double baseX = mx - ux * halfLength;
    const double baseY = my - uy * halfLength;
    // The tip lies past the midpoint towards b, so the arrow shows the direction of travel.
    arrow.tip = map.ToScreen(mx + ux * halfLength, my + uy * halfLength);
    arrow.left = map.ToScreen(baseX - uy * halfWidth, baseY + ux * halfWidth);
    arrow.right = map.ToScreen(baseX + uy * halfWidth, baseY - ux * halfWidth);
    return true;
}
