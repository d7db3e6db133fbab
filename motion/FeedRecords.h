// The wire records the feed thread builds from planned segments: forward records with their
// fallback speeds, and reversed records whose speeds keep within the acceleration limit up to the
// next place where reverse feeding must stand still.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "link/WireFormat.h"
#include "motion/MotionPlanner.h"
#include "motion/MotionSegment.h"
#include "motion/SegmentBuilder.h"

inline constexpr double kMinRecordSpeed = 1.0 / 60.0;  // mm/s
// Two reversed lines run through their junction only when their directions' dot product is at
// least this (a corner of about 11.5 degrees).
inline constexpr double kReverseCollinearDot = 0.98;

struct ForwardFeedState {
    std::int32_t feedMode = 0;
    double defaultFeed = 10.0;  // mm/min
    double feedFactor = 1.0;
    double cutFeed = 0;  // the host's cut feed, mm/min (read only for a non-zero feed mode)
};

// Speed (mm/s) of a line whose planned speeds are all 0: a rapid's axis-limited speed, else its
// feed, else the modal feed; at least 1/60.
double ForwardFallbackSpeed(const MotionSegment& line, const AxisMaxSpeeds& axisMax,
                            const ForwardFeedState& feed);

// The record of a forward line (segment id left 0). `resumeStart` replaces the start point (and,
// for a level line, the end height) when the tool continues from where it was paused.
SegmentRecord BuildForwardRecord(const MotionSegment& line, double fallbackSpeed,
                                 const std::array<double, 3>* resumeStart);

// The speed cap of a reversed direction u: `start`, and each moving axis's maximum speed divided by
// its share of u.
double ReverseSpeedCap(const PlannerConfig& limits, double start, const std::array<double, 3>& u);

// One reversed line as the reverse look-ahead sees it.
struct ReverseLine {
    std::array<double, 3> from{};  // the reversed start (the segment's end), mm
    std::array<double, 3> to{};    // the reversed end (the segment's start), mm
    bool rapid = false;
};

// Where the previous reversed record left off.
struct ReverseCarry {
    bool valid = false;
    std::array<double, 3> dir{};
    double endSpeed = 0;
};

// Speeds of one reversed record. `ahead` are the lines reverse feeding runs next, nearest first,
// up to the end of the reverse; the end speed is capped so that the machine can still stop at the
// next corner or at the end of what is ahead. `carry` is updated for the next record.
struct ReverseSpeeds {
    double vStart = 0, vEnd = 0, feed = 0;
};
ReverseSpeeds PlanReverseRecord(const ReverseLine& line, std::span<const ReverseLine> ahead,
                                const PlannerConfig& limits, double revFeed, ReverseCarry& carry);

// How many lines ahead the reverse look-ahead reads at most; what lies beyond counts as a stop.
inline constexpr std::size_t kReverseLookahead = 256;
