// Arc helpers shared by the parser (which rejects arcs it cannot build) and the segment builder.
#pragma once

#include <cstddef>

#include "motion/ArcClosure.h"

// Largest number of chords one arc may become. An arc needing more is a typing error (a chord
// is at most 5 mm, so this is 500 m of arc, far beyond any table) and would exhaust memory.
inline constexpr std::size_t kMaxArcChords = 100000;

// True when an arc's end is its start as far as stored coordinates can tell: on each axis within
// four steps of a 32-bit float at that size (at least 1e-6 mm). Coordinates are floats that reach
// here by different roads (written in mm or in inches, left out, the tool's own position), each
// rounded on its way, so a circle's end and start seldom agree to the last bit. Four steps are
// under a thousandth of a millimetre up to 4 m, well under any motor step. Only for an arc whose
// start the parser could not know: beyond 256 mm four steps are more than a 4-decimal output step.
bool ArcEndMeetsStart(double startX, double startY, double endX, double endY);

// How an arc's end as written lies against its start as written (doubles in mm, before float
// storage): a full turn when the end is the start within a relative 1e-9 on each axis (which
// joins the mm and inch spellings of one point), else the half of the turn its sweep lies in.
ArcClosure WrittenArcClosure(bool clockwise, double startX, double startY, double endX, double endY, double i,
                             double j);

// Signed sweep in radians from start to end around start + (i, j), negative (or -2 pi) for
// clockwise arcs. A full circle when the parser found the end to be the start, or, where it could
// not know the start, when the stored end meets the stored start (ArcEndMeetsStart). An arc written
// apart keeps the sweep of its stored ends, unless float storage put those within rounding of each
// other on the wrong side: then next to nothing (0) for an arc under half a turn, a full turn for
// one written just short of it.
double ArcSweepAngle(bool clockwise, double startX, double startY, double endX, double endY, double i,
                     double j, ArcClosure closure = ArcClosure::Unknown);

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
