// Arc helpers shared by the parser (which rejects arcs it cannot build) and the segment builder.
#pragma once

#include <cstddef>

// Largest number of chords one arc may become. An arc needing more is a typing error (a chord
// is at most 5 mm, so this is 500 m of arc, far beyond any table) and would exhaust memory.
inline constexpr std::size_t kMaxArcChords = 100000;

// Signed sweep in radians from start to end around start + (i, j); a full circle when the end
// meets the start. Negative (or -2 pi) for clockwise arcs.
double ArcSweepAngle(bool clockwise, double startX, double startY, double endX, double endY, double i,
                     double j);

// Chords for an arc: none spans more than 0.05 rad or 5 mm of arc, at least two. Returns
// kMaxArcChords + 1 for anything above the bound (no overflow for huge or non-finite inputs).
std::size_t ArcChordCount(double absSweep, double radius);
