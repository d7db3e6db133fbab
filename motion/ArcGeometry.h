// Arc helpers shared by the parser (which rejects arcs it cannot build) and the segment builder.
#pragma once

#include <cstddef>

// Largest number of chords one arc may become. An arc needing more is a typing error (a chord
// is at most 5 mm, so this is 500 m of arc, far beyond any table) and would exhaust memory.
inline constexpr std::size_t kMaxArcChords = 100000;

// True when an arc's end is its start as far as stored coordinates can tell: on each axis within
// four steps of a 32-bit float at that size (at least 1e-6 mm). Coordinates are floats that reach
// here by different roads (written in mm or in inches, left out, the tool's own position), each
// rounded on its way, so a circle's end and start seldom agree to the last bit. Four steps are
// under a thousandth of a millimetre up to 4 m, well under any motor step.
bool ArcEndMeetsStart(double startX, double startY, double endX, double endY);

// Signed sweep in radians from start to end around start + (i, j); a full circle when the end
// meets the start (ArcEndMeetsStart). Negative (or -2 pi) for clockwise arcs.
double ArcSweepAngle(bool clockwise, double startX, double startY, double endX, double endY, double i,
                     double j);

// How far an arc's end may lie off the circle through its start around start + (i, j) and still
// be the arc the program meant: 0.1 % of the radius, at least 0.1 mm and at most 2 mm. The floor
// passes the rounding of CAM output (up to 0.028 mm with 2 decimals in mm, 0.072 mm with 3 in
// inches), and a jump that small leaves no mark in a plasma kerf; the cap keeps a large radius
// from letting a real jump through unseen.
double ArcEndTolerance(double radius);
// True when the end lies on that circle within ArcEndTolerance (always for an arc without centre).
bool ArcEndOnCircle(double startX, double startY, double endX, double endY, double i, double j);

// Chords for an arc: none spans more than 0.05 rad or 5 mm of arc, at least two. Returns
// kMaxArcChords + 1 for anything above the bound (no overflow for huge or non-finite inputs).
std::size_t ArcChordCount(double absSweep, double radius);
