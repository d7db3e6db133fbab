#include "ui/logic/PreviewPaths.h"

#include <algorithm>
#include <cmath>

#include "motion/ArcGeometry.h"

namespace {

constexpr double kArcStepRad = 0.05;

// The vertex a path starting at `position` begins with: the previous path's end when it is
// there, else a new one.
std::uint32_t StartVertex(PreviewPaths& paths, PreviewPoint position) {
    if (paths.vertices.empty() || !(paths.vertices.back() == position)) paths.vertices.push_back(position);
    return static_cast<std::uint32_t>(paths.vertices.size() - 1);
}

void AppendStraight(PreviewPaths& paths, PreviewPoint from, PreviewPoint to, std::uint32_t index,
                    PreviewPen pen) {
    const std::uint32_t first = StartVertex(paths, from);
    paths.vertices.push_back(to);
    paths.entries.push_back({index, first, static_cast<std::uint32_t>(paths.vertices.size() - 1), pen});
}

}  // namespace

void PreviewPaths::Clear() {
    vertices = {};
    entries = {};
    built = false;
}

std::size_t PreviewPaths::MemoryBytes() const {
    return vertices.capacity() * sizeof(PreviewPoint) + entries.capacity() * sizeof(PreviewPathEntry);
}

std::size_t PreviewPaths::ChordCount() const {
    std::size_t chords = 0;
    for (const PreviewPathEntry& e : entries) chords += e.last - e.first;
    return chords;
}

void DrawPreviewBlock(PreviewPaths& paths, const GcodeBlock& block, PreviewPoint& position,
                      std::uint32_t index) {
    if (!block.command.present) return;
    const PreviewPoint end{block.x.present ? block.x.value : position.x,
                           block.y.present ? block.y.value : position.y};
    const std::int32_t command = block.command.value;
    if (command == 0 || command == 1) {
        AppendStraight(paths, position, end, index, command == 0 ? PreviewPen::Rapid : PreviewPen::Cut);
    } else if (command == 2 || command == 3) {
        if (!block.i.present && !block.j.present) {
            AppendStraight(paths, position, end, index, PreviewPen::Cut);
        } else {
            const double i = block.i.present ? block.i.value : 0.0;
            const double j = block.j.present ? block.j.value : 0.0;
            const double cx = position.x + i;
            const double cy = position.y + j;
            const double r = std::sqrt(i * i + j * j);
            const double a0 = std::atan2(position.y - cy, position.x - cx);
            const double theta = ArcSweepAngle(command == 2, position.x, position.y, end.x, end.y, i, j);
            int n = static_cast<int>(std::ceil(std::fabs(theta) / kArcStepRad));
            if (n <= 1) n = 2;
            const double step = theta / n;
            const std::uint32_t first = StartVertex(paths, position);
            for (int k = 1; k < n; ++k) {
                const double a = a0 + step * k;
                paths.vertices.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
            }
            paths.vertices.push_back(end);
            paths.entries.push_back(
                {index, first, static_cast<std::uint32_t>(paths.vertices.size() - 1), PreviewPen::Cut});
        }
    }
    position = end;
}

PreviewPaths BuildPreviewPaths(const std::vector<GcodeBlock>& blocks) {
    PreviewPaths paths;
    PreviewPoint position;
    for (std::size_t k = 0; k < blocks.size(); ++k)
        DrawPreviewBlock(paths, blocks[k], position, static_cast<std::uint32_t>(k));
    // The growth slack of the arrays would be up to as much again as the list itself.
    paths.vertices.shrink_to_fit();
    paths.entries.shrink_to_fit();
    paths.built = true;
    return paths;
}

double SegmentDistanceSq(PreviewPoint p, PreviewPoint a, PreviewPoint b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double lengthSq = dx * dx + dy * dy;
    double t = 0;
    if (lengthSq > 1e-12) t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSq, 0.0, 1.0);
    const double ex = p.x - (a.x + t * dx);
    const double ey = p.y - (a.y + t * dy);
    return ex * ex + ey * ey;
}

std::int32_t NearestPreviewBlock(const PreviewPaths& paths, PreviewPoint p, double radius) {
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
    const auto at =
        std::lower_bound(paths.entries.begin(), paths.entries.end(), static_cast<std::uint32_t>(block),
                         [](const PreviewPathEntry& e, std::uint32_t wanted) { return e.block < wanted; });
    if (at == paths.entries.end() || at->block != static_cast<std::uint32_t>(block)) return nullptr;
    return &*at;
}

bool RapidArrow(const ScreenMap& map, PreviewPoint a, PreviewPoint b, ArrowTriangle& arrow) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 1e-9) || length * map.zoom < 20) return false;
    const double ux = dx / length;
    const double uy = dy / length;
    const double mx = (a.x + b.x) / 2;
    const double my = (a.y + b.y) / 2;
    const double halfLength = 4.5 / map.zoom;
    const double halfWidth = 3.25 / map.zoom;
    const double baseX = mx - ux * halfLength;
    const double baseY = my - uy * halfLength;
    arrow.tip = map.ToScreen(mx + ux * halfLength, my + uy * halfLength);
    arrow.left = map.ToScreen(baseX - uy * halfWidth, baseY + ux * halfWidth);
    arrow.right = map.ToScreen(baseX + uy * halfWidth, baseY - ux * halfWidth);
    return true;
}
