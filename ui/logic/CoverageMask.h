// Anti-aliased coverage of one pen's strokes over a panel, one byte a pixel: the preview draws the
// program's rapids and cuts with it and blends each pen's colour through its mask. A stroked
// segment is a capsule (round caps and joins, as the toolkit's pens draw); each pixel takes the
// coverage of the nearest stroke (the union of what the pen covers). Dashes follow the pen's
// pattern along each run, every dash with round caps. Window-free.
//
// The graphics back-end's stroker costs about 2 us a vertex on this machine; a panel full of a
// million-chord program (some 200,000 vertices after decimation) took half a second that way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/logic/PreviewView.h"

struct DashPattern {
    double on = 0;      // px drawn
    double period = 0;  // px of one dash and its gap; 0: solid
};

class CoverageMask {
public:
    CoverageMask(int width, int height, double penWidth, DashPattern dash = {});

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::uint8_t At(int x, int y) const { return mask_[static_cast<std::size_t>(y) * width_ + x]; }
    const std::uint8_t* Row(int y) const { return mask_.data() + static_cast<std::size_t>(y) * width_; }
    // Rows [first, last] hold all coverage drawn so far (first > last: none).
    int FirstRow() const { return firstRow_; }
    int LastRow() const { return lastRow_; }

    // The polyline sink: a run starts at a move (its dashes start there too) and every line
    // strokes one segment. A run of a single point is a dot.
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    // No coverage again, as new: the next picture of the same size reuses the mask's memory, and
    // only the rows drawn are cleared.
    void Clear();

    // Pixels looked at so far (the work done).
    std::size_t PixelsVisited() const { return visited_; }

private:
    void Stroke(ScreenPoint a, ScreenPoint b, double phase);

    int width_;
    int height_;
    double radius_;
    DashPattern dash_;
    std::vector<std::uint8_t> mask_;
    int firstRow_;
    int lastRow_ = -1;
    ScreenPoint at_;
    double runLength_ = 0;
    std::size_t visited_ = 0;
};
