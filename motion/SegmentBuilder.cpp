/*
 * Turns a program's blocks into motion records in two passes, with a separate route for moves that
 * belong to no program. BuildSegments walks the blocks in order, carrying the current position and
 * a private copy of the feed state from one block to the next, so a record depends on all the
 * blocks before it. PreprocessSegments takes that list and returns another in which the motion is
 * straight lines only, with M and dwell records kept in their places. BuildDirectMove skips both
 * passes and writes its few rapid pieces itself.
 */
#include "motion/SegmentBuilder.h"

#include <algorithm>
#include <cmath>

#include "platform/LargeBufferAdvice.h"

namespace {

double Distance(double dx, double dy, double dz) {
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double SegmentDistance(const MotionSegment& s) {
    return Distance(s.x1 - s.x0, s.y1 - s.y0, s.z1 - s.z0);
}

// Splits a block's M codes around its motion: these go out at the start point, the others at the
// end point. A block with G1, M3 and M5 gives M3, the line, then M5.
bool IsBeforeMotionMcode(std::int32_t m) {
    return m == 3 || m == 4 || m == 6 || m == 7 || m == 8;
}

// An absent axis keeps the current position as the parser would have written it (a float).
double EndOrCurrent(const OptFloat& v, double current) {
    // The cast costs a little precision: a current 0.1 becomes about 0.1000000015. Once a move has
    // ended on such a value, casting it again changes nothing, so an idle axis does not creep from
    // block to block.
    return v.present ? static_cast<double>(v.value) : static_cast<double>(static_cast<float>(current));
}

// Both ends are the same point, so a record without motion still has a position, and `here` in
// BuildSegments can be read through its x1, y1, z1 like the end of a move.
MotionSegment PointAt(double x, double y, double z) {
    MotionSegment p;
    p.x0 = p.x1 = x;
    p.y0 = p.y1 = y;
    p.z0 = p.z1 = z;
    return p;
}

}  // namespace

// A negative feed counts as 0, and the host's feed has no influence. F600 gives 10 mm/s.
double EffectiveFeed(const MotionFeedState& feedState, double /*hostCutFeed*/) {
    return std::max(0.0, feedState.defaultFeed) / 60.0;
}

// Finds the axis that needs the longest time and spreads the whole length over it. With 30 mm in
// X, 40 mm in Y and both limits at 6000, Y needs 40/6000 min, so 50 mm runs at 7500 mm/min,
// returned as 125 mm/s. An axis without a positive limit is left out; 0 comes back when no axis
// limits the move or it has no length.
double AxisLimitedSpeed(const AxisMaxSpeeds& maxSpeeds, double dx, double dy, double dz) {
    const double length = Distance(dx, dy, dz);
    if (length <= 1e-12) return 0;
    double slowest = 0;
    const double d[3] = {dx, dy, dz};
    const double vmax[3] = {maxSpeeds.x, maxSpeeds.y, maxSpeeds.z};
    for (int k = 0; k < 3; ++k) {
        if (vmax[k] > 0) slowest = std::max(slowest, std::fabs(d[k]) / vmax[k]);
    }
    return slowest > 0 ? length / slowest / 60.0 : 0;
}

void PushMcodeRecord(std::vector<MotionSegment>& list, std::int32_t mCode, std::int32_t blockIndex,
                     const MotionSegment& position) {
    // The point is copied before the list grows, so `position` may itself be an element of `list`.
    MotionSegment& m = list.emplace_back(PointAt(position.x1, position.y1, position.z1));
    m.kind = 0;
    m.isMcode = 1;
    m.code = mCode;
    m.sourceIndex = blockIndex;
}

SegmentBuildResult BuildSegments(const std::vector<GcodeBlock>& blocks, double startX, double startY,
                                 double startZ, const MotionFeedState& feedState, double hostCutFeed,
                                 const AxisMaxSpeeds& maxSpeeds) {
    SegmentBuildResult result;
    MotionFeedState state = feedState;
    // With no feed set yet, cuts ahead of the first F would get speed 0. They borrow the first
    // positive F found anywhere in the program; a later F word still replaces it.
    if (state.feedMode == 0 && state.defaultFeed <= 0) {
        const auto first = std::find_if(blocks.begin(), blocks.end(),
                                        [](const GcodeBlock& b) { return b.f.present && b.f.value > 0; });
        if (first != blocks.end()) state.defaultFeed = first->f.value;
    }
    MotionSegment here = PointAt(startX, startY, startZ);
    std::vector<MotionSegment>& out = result.segments;
    ReserveLargeBuffer(out, blocks.size() + blocks.size() / 4);

    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const GcodeBlock& b = blocks[k];
        const auto index = static_cast<std::int32_t>(k);
        // An explicit feed mode word wins over the command. G95 is only noted, by its first block,
        // and leaves the mode as it was.
        const OptInt& modeWord = b.feedMode.present ? b.feedMode : b.command;
        if (modeWord.present && modeWord.value == 94) state.feedMode = 0;
        if (modeWord.present && modeWord.value == 95 && result.firstG95Block < 0)
            result.firstG95Block = index + 1;
        // Read before the motion is built, so an F word already governs the move in its own block
        // and stays for those that follow.
        if (b.f.present) state.defaultFeed = b.f.value;

        for (std::int32_t m : b.mCodes) {
            if (IsBeforeMotionMcode(m)) PushMcodeRecord(out, m, index, here);
        }

        const std::int32_t command = b.command.present ? b.command.value : -1;
        if (command >= 0 && command <= 3) {
            MotionSegment s;
            s.sourceIndex = index;
            s.code = command;
            s.x0 = here.x1;
            s.y0 = here.y1;
            s.z0 = here.z1;
            s.x1 = EndOrCurrent(b.x, here.x1);
            s.y1 = EndOrCurrent(b.y, here.y1);
            s.z1 = EndOrCurrent(b.z, here.z1);
            if (command <= 1) {
                s.kind = 1;
                s.length = SegmentDistance(s);
                // A rapid ignores the modal feed and depends on the axis limits alone.
                s.feed = command == 0 ? AxisLimitedSpeed(maxSpeeds, s.x1 - s.x0, s.y1 - s.y0, s.z1 - s.z0)
                                      : EffectiveFeed(state, hostCutFeed);
            } else {
                s.kind = 2;
                s.feed = EffectiveFeed(state, hostCutFeed);
                s.i = b.i.present ? b.i.value : 0.0;
                s.j = b.j.present ? b.j.value : 0.0;
                s.radius = std::sqrt(s.i * s.i + s.j * s.j);
                s.arcClosure = b.arcClosure;
                if (s.radius > 0) {
                    if (result.firstArcEndOffBlock < 0 && !ArcEndOnCircle(s.x0, s.y0, s.x1, s.y1, s.i, s.j))
                        result.firstArcEndOffBlock = index + 1;
                    // Stored without its sign; the direction stays in `code`, and ArcToChords
                    // works out the signed angle again.
                    s.sweep = std::fabs(
                        ArcSweepAngle(command == 2, s.x0, s.y0, s.x1, s.y1, s.i, s.j, s.arcClosure));
                    // A helix's Z change does not add to it. An arc that sweeps nothing (its end
                    // within float rounding of its start, the short way) is the straight move.
                    s.length = s.sweep > 0 ? s.sweep * s.radius : SegmentDistance(s);
                } else {
                    s.length = SegmentDistance(s);
                }
            }
            // A move of no length leaves no record and `here` stays put, so a block that only
            // repeats the position still passes on its feed and M codes.
            if (s.length > 0) {
                out.push_back(s);
                here = PointAt(s.x1, s.y1, s.z1);
            }
        } else if (command == 4) {
            // Emitted even when P is absent or negative, with a time of 0.
            MotionSegment& d = out.emplace_back(PointAt(here.x1, here.y1, here.z1));
            d.code = 4;
            d.sourceIndex = index;
            d.isDwell = 1;
            d.kind = 0;
            d.dwellSeconds = b.p.present ? std::max(0.0, static_cast<double>(b.p.value)) : 0.0;
        }

        for (std::int32_t m : b.mCodes) {
            if (!IsBeforeMotionMcode(m)) PushMcodeRecord(out, m, index, here);
        }
    }
    result.feedMode = state.feedMode;
    result.defaultFeed = state.defaultFeed;
    result.feedFactor = state.feedFactor;
    return result;
}

// Measures the line anew because a piece of a split rapid arrives with the length of the whole
// move. Anything under 1e-9 mm is dropped.
void PushLine(const MotionSegment& line, std::vector<MotionSegment>& list) {
    const double length = SegmentDistance(line);
    if (length < 1e-9) return;
    MotionSegment& s = list.emplace_back(line);
    s.length = length;
}

void ArcToChords(const MotionSegment& arc, std::vector<MotionSegment>& list) {
    const double theta =
        ArcSweepAngle(arc.code == 2, arc.x0, arc.y0, arc.x1, arc.y1, arc.i, arc.j, arc.arcClosure);
    // Without a centre, or sweeping nothing, the arc is cut straight.
    if (!(arc.radius > 0) || theta == 0) {
        // The copy keeps the arc's feed and source block; only the shape, the length and the
        // planned speeds are set afresh.
        MotionSegment s = arc;
        s.kind = 1;
        s.code = 1;
        s.isMcode = 0;
        s.vStart = s.vEnd = 0;
        s.length = SegmentDistance(s);
        if (s.length > 0) list.push_back(s);
        return;
    }
    const double cx = arc.x0 + arc.i;
    const double cy = arc.y0 + arc.j;
    const double a0 = std::atan2(arc.y0 - cy, arc.x0 - cx);
    // The parser rejects arcs beyond the bound; a list built elsewhere is held to it here so a
    // wild centre can never ask for more chords than memory holds.
    const std::size_t n = std::min(ArcChordCount(std::fabs(theta), arc.radius), kMaxArcChords);
    // The step keeps the sign of theta, which makes the same loop serve both directions.
    const double step = theta / static_cast<double>(n);
    double angle = a0;
    double px = arc.x0, py = arc.y0, pz = arc.z0;
    for (std::size_t k = 1; k <= n; ++k) {
        // The last chord takes the arc's own end instead of a computed point, so rounding gathered
        // in `angle` cannot leave a gap before the next segment. Z climbs evenly: from 0 to 2 in
        // four chords it passes 0.5, 1 and 1.5.
        double x = arc.x1, y = arc.y1, z = arc.z1;
        if (k < n) {
            angle += step;
            x = cx + arc.radius * std::cos(angle);
            y = cy + arc.radius * std::sin(angle);
            z = arc.z0 + static_cast<double>(k) / static_cast<double>(n) * (arc.z1 - arc.z0);
        }
        MotionSegment chord;
        chord.x0 = px;
        chord.y0 = py;
        chord.z0 = pz;
        chord.x1 = x;
        chord.y1 = y;
        chord.z1 = z;
        chord.kind = 1;
        chord.code = 1;
        chord.feed = arc.feed;
        chord.sourceIndex = arc.sourceIndex;
        chord.length = SegmentDistance(chord);
        if (chord.length > 0) list.push_back(chord);
        px = x;
        py = y;
        pz = z;
    }
}

std::vector<MotionSegment> PreprocessSegments(const std::vector<MotionSegment>& segments) {
    // Sized up front: a program's chords far outnumber its blocks, and regrowing a list of
    // millions of segments costs more than counting them.
    std::size_t size = 0;
    for (const MotionSegment& s : segments) {
        // Must choose and cap as ArcToChords does, or the reserve no longer fits the result.
        // Anything else counts as two, since a rapid may split.
        if (s.kind == 2 && s.radius > 0 && !s.isMcode && !s.isDwell) {
            const double theta = ArcSweepAngle(s.code == 2, s.x0, s.y0, s.x1, s.y1, s.i, s.j, s.arcClosure);
            size += std::min(ArcChordCount(std::fabs(theta), s.radius), kMaxArcChords);
        } else {
            size += 2;
        }
    }
    std::vector<MotionSegment> out;
    ReserveLargeBuffer(out, size);
    for (const MotionSegment& s : segments) {
        // Tested before `kind`, because these records carry kind 0 and would match neither motion
        // branch.
        if (s.isMcode || s.isDwell) {
            out.push_back(s);
        } else if (s.kind == 1) {
            const bool xyMoves = std::fabs(s.x1 - s.x0) > 1e-9 || std::fabs(s.y1 - s.y0) > 1e-9;
            const double dz = s.z1 - s.z0;
            if (s.code == 0 && xyMoves && std::fabs(dz) > 1e-9) {
                // Never a diagonal rapid into the work: up first, or across first and then down.
                MotionSegment a = s;
                MotionSegment b = s;
                // From Z5 to Z30 the first piece rises at the old XY and the second crosses at
                // Z30. From Z30 to Z5 the first crosses at Z30 and the second goes down at the new
                // XY. Both exceed PushLine's minimum, so the second, which carries `stopHere`, is
                // not lost.
                if (dz > 0) {
                    a.x1 = s.x0;
                    a.y1 = s.y0;
                    b.z0 = s.z1;
                } else {
                    a.z1 = s.z0;
                    b.x0 = s.x1;
                    b.y0 = s.y1;
                }
                b.stopHere = 1;
                PushLine(a, out);
                PushLine(b, out);
            } else {
                PushLine(s, out);
            }
        } else if (s.kind == 2) {
            ArcToChords(s, out);
        }
    }
    return out;
}

std::vector<MotionSegment> PreprocessProgram(const std::vector<MotionSegment>& segments) {
    return PreprocessSegments(segments);
}

void PushDirectPiece(const Point3& start, const Point3& end, const DirectMoveContext& context) {
    const double dx = end.x - start.x, dy = end.y - start.y, dz = end.z - start.z;
    // Drops legs that hardly move, such as the lift when the tool is already at travel height.
    if (Distance(dx, dy, dz) < 0.01) return;
    MotionSegment s;
    s.x0 = start.x;
    s.y0 = start.y;
    s.z0 = start.z;
    s.x1 = end.x;
    s.y1 = end.y;
    s.z1 = end.z;
    s.code = 0;
    s.kind = 1;
    // No program block stands behind this move.
    s.sourceIndex = -1;
    s.feed = AxisLimitedSpeed(context.speeds, dx, dy, dz);
    context.out->push_back(s);
}

std::vector<MotionSegment> BuildDirectMove(double startX, double startY, double startZ, double targetX,
                                           double targetY, double targetZ, double safeHeight,
                                           const AxisMaxSpeeds& maxSpeeds) {
    std::vector<MotionSegment> pieces;
    const DirectMoveContext context{maxSpeeds, &pieces};
    // Travel never runs below either end, nor below 0.1. With a safe height of 5, a start at Z12
    // and a target at Z0, h is 12: no lift, the crossing at Z12, then the descent.
    const double h = std::max({std::max(0.1, safeHeight), startZ, targetZ});
    PushDirectPiece({startX, startY, startZ}, {startX, startY, h}, context);
    PushDirectPiece({startX, startY, h}, {targetX, targetY, h}, context);
    PushDirectPiece({targetX, targetY, h}, {targetX, targetY, targetZ}, context);
    return pieces;
}
