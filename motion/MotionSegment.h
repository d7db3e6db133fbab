// One motion item of a planned program, and the modal feed state carried between builds.
#pragma once

#include <cstdint>

#include "motion/ArcClosure.h"

struct MotionSegment {
    double x0 = 0, x1 = 0;  // start and end X, mm
    double y0 = 0, y1 = 0;
    double z0 = 0, z1 = 0;
    double i = 0, j = 0;          // arc centre offset from the start point, mm; 0 on lines
    double radius = 0;            // mm; 0 on lines
    double sweep = 0;             // absolute sweep, rad (direction in code: 2 CW, 3 CCW)
    double length = 0;            // path length, mm
    double vStart = 0, vEnd = 0;  // planned speeds, mm/s (0 until planned)
    double feed = 0;              // programmed cruise speed, mm/s
    std::uint8_t stopHere = 0;    // the junction into this segment is a full stop
    std::uint8_t isDwell = 0;
    ArcClosure arcClosure = ArcClosure::Unknown;  // arcs: the parser's word on end and start
    double dwellSeconds = 0;
    std::int32_t code = -1;         // 0..4 G code, or the M number of an M record; -1 unset
    std::int32_t sourceIndex = -1;  // 0-based source block; -1 for direct moves
    std::uint8_t isMcode = 0;
    std::uint32_t wireId = 0;  // id assigned when sent (0 before)
    std::int32_t kind = 0;     // 0 dwell or M record, 1 line, 2 arc
};

struct MotionFeedState {
    std::int32_t feedMode = 0;  // only units per minute exists; G95 is reported and changes nothing
    double defaultFeed = 10.0;  // modal feed, mm/min
    double feedFactor = 1.0;
};
