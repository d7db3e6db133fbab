// Turns parsed G-code blocks into MotionSegments: lines, arcs, dwells and M records, then the
// shape pass before planning (rapids split around Z, arcs to chords) and direct rapid moves.
// Pure functions: inputs in, new lists out, no locks. Lengths mm, segment speeds mm/s, axis
// maximum speeds mm/min, angles radians.
#pragma once

#include <cstdint>
#include <vector>

#include "motion/ArcGeometry.h"
#include "motion/GcodeBlock.h"
#include "motion/MotionSegment.h"

struct AxisMaxSpeeds {
    double x = 0, y = 0, z = 0;  // mm/min
};

struct SegmentBuildResult {
    std::vector<MotionSegment> segments;
    std::int32_t feedMode = 0;  // the feed state after the program, for the caller to keep
    double defaultFeed = 10.0;
    double feedFactor = 1.0;
    std::int32_t firstG95Block = -1;  // 1-based block of the first G95, -1 when none
    // 1-based block of the first I/J arc whose end misses its circle (ArcEndOnCircle) from the start
    // the build gave it, -1 when none. The parser refuses such an arc where it knows the start; the
    // build also meets those that start where the tool stands. The arc's last chord would jump
    // straight to its end: the caller must not run the program.
    std::int32_t firstArcEndOffBlock = -1;
};

struct Point3 {
    double x = 0, y = 0, z = 0;
};

struct DirectMoveContext {
    AxisMaxSpeeds speeds;
    std::vector<MotionSegment>* out = nullptr;
};

SegmentBuildResult BuildSegments(const std::vector<GcodeBlock>& blocks, double startX, double startY,
                                 double startZ, const MotionFeedState& feedState, double hostCutFeed,
                                 const AxisMaxSpeeds& maxSpeeds);

// Cut speed in mm/s of the modal feed (units per minute is the only mode).
double EffectiveFeed(const MotionFeedState& feedState, double hostCutFeed);
// Speed in mm/s at which the move takes as long as its slowest axis needs at full speed.
double AxisLimitedSpeed(const AxisMaxSpeeds& maxSpeeds, double dx, double dy, double dz);
// Appends an M record at the end point of position.
void PushMcodeRecord(std::vector<MotionSegment>& list, std::int32_t mCode, std::int32_t blockIndex,
                     const MotionSegment& position);

// The shape pass before planning.
std::vector<MotionSegment> PreprocessSegments(const std::vector<MotionSegment>& segments);
std::vector<MotionSegment> PreprocessProgram(const std::vector<MotionSegment>& segments);
void ArcToChords(const MotionSegment& arc, std::vector<MotionSegment>& list);
void PushLine(const MotionSegment& line, std::vector<MotionSegment>& list);

// A rapid move outside a program: lift to the travel height, travel, descend.
std::vector<MotionSegment> BuildDirectMove(double startX, double startY, double startZ, double targetX,
                                           double targetY, double targetZ, double safeHeight,
                                           const AxisMaxSpeeds& maxSpeeds);
void PushDirectPiece(const Point3& start, const Point3& end, const DirectMoveContext& context);
