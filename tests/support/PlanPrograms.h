// Programs for the planner tests and benchmark, built straight as the segment builder would hand them over:
// lines, chord chains of arcs (one source block per arc), dwells and M records.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "motion/MotionSegment.h"

namespace plantest {

class ProgramBuilder {
public:
    ProgramBuilder& At(double x, double y, double z = 0) {
        x_ = x;
        y_ = y;
        z_ = z;
        return *this;
    }
    // A line of its own source block to (x, y, z) at feed mm/s.
    ProgramBuilder& Line(double x, double y, double z, double feed, std::int32_t code = 1) {
        Push(x, y, z, feed, code, source_++);
        return *this;
    }
    // A line that goes nowhere.
    ProgramBuilder& Stay(double feed) { return Line(x_, y_, z_, feed); }
    ProgramBuilder& LineXY(double x, double y, double feed) { return Line(x, y, z_, feed); }
    // An arc about (cx, cy) from the current point, turning by sweep radians (and climbing dz as
    // a helix), as `chords` chords of one source block.
    ProgramBuilder& Arc(double cx, double cy, double sweep, int chords, double feed, double dz = 0) {
        const double radius = std::hypot(x_ - cx, y_ - cy);
        const double a0 = std::atan2(y_ - cy, x_ - cx);
        const std::int32_t source = source_++;
        const double z0 = z_;
        for (int k = 1; k <= chords; ++k) {
            const double a = a0 + sweep * k / chords;
            Push(cx + radius * std::cos(a), cy + radius * std::sin(a), z0 + dz * k / chords, feed, 1, source);
        }
        return *this;
    }
    ProgramBuilder& Dwell(double seconds) {
        MotionSegment s = Point(4);
        s.isDwell = 1;
        s.dwellSeconds = seconds;
        segments_.push_back(s);
        return *this;
    }
    ProgramBuilder& Mcode(std::int32_t code) {
        MotionSegment s = Point(code);
        s.isMcode = 1;
        segments_.push_back(s);
        return *this;
    }
    // The next line starts from rest (as the second piece of a split rapid does).
    ProgramBuilder& StopNext() {
        stopNext_ = true;
        return *this;
    }
    double Z() const { return z_; }
    std::vector<MotionSegment> Take() { return std::move(segments_); }

private:
    MotionSegment Point(std::int32_t code) {
        MotionSegment s;
        s.x0 = s.x1 = x_;
        s.y0 = s.y1 = y_;
        s.z0 = s.z1 = z_;
        s.code = code;
        s.sourceIndex = source_++;
        s.kind = 0;
        return s;
    }
    void Push(double x, double y, double z, double feed, std::int32_t code, std::int32_t source) {
        MotionSegment s;
        s.x0 = x_;
        s.y0 = y_;
        s.z0 = z_;
        s.x1 = x;
        s.y1 = y;
        s.z1 = z;
        s.length = std::sqrt((x - x_) * (x - x_) + (y - y_) * (y - y_) + (z - z_) * (z - z_));
        s.feed = feed;
        s.code = code;
        s.sourceIndex = source;
        s.kind = 1;
        s.stopHere = stopNext_ ? 1 : 0;
        stopNext_ = false;
        segments_.push_back(s);
        x_ = x;
        y_ = y;
        z_ = z;
    }

    std::vector<MotionSegment> segments_;
    double x_ = 0, y_ = 0, z_ = 0;
    std::int32_t source_ = 0;
    bool stopNext_ = false;
};

enum class Shape { Polyline, RoundedRectangles, ZigZag, Spatial };

inline const char* ShapeName(Shape shape) {
    switch (shape) {
        case Shape::Polyline:
            return "Polyline";
        case Shape::RoundedRectangles:
            return "RoundedRectangles";
        case Shape::ZigZag:
            return "ZigZag";
        case Shape::Spatial:
            return "Spatial";
    }
    return "?";
}

// A seeded random program of the given shape, sprinkled with dwells, M codes, stops and
// zero-length lines.
inline std::vector<MotionSegment> RandomProgram(Shape shape, std::uint32_t seed, int items) {
    std::mt19937 rng(seed);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto chance = [&](double p) { return uniform(0, 1) < p; };
    ProgramBuilder b;
    double x = 0, y = 0, z = 0;
    for (int item = 0; item < items; ++item) {
        if (chance(0.03)) b.Dwell(uniform(0, 1));
        if (chance(0.03)) b.Mcode(chance(0.5) ? 3 : 5);
        if (chance(0.03)) b.StopNext();
        if (chance(0.02)) b.Stay(uniform(1, 50));
        const double feed = chance(0.2) ? uniform(150, 400) : uniform(2, 120);
        switch (shape) {
            case Shape::Polyline:
                x += uniform(-20, 20) * (chance(0.2) ? 0.01 : 1);
                y += uniform(-20, 20) * (chance(0.2) ? 0.01 : 1);
                b.Line(x, y, z, feed, chance(0.1) ? 0 : 1);
                break;
            case Shape::RoundedRectangles:
            case Shape::Spatial: {
                // In space the corners climb or sink as helices and the sides slope.
                const bool spatial = shape == Shape::Spatial;
                auto rise = [&] { return spatial ? uniform(-0.5, 0.5) * (chance(0.3) ? 0 : 1) : 0.0; };
                const double w = uniform(5, 80), h = uniform(5, 80), r = uniform(0.2, std::min(w, h) / 2);
                const int chords = 2 + static_cast<int>(uniform(0, 20));
                const double pi = 3.141592653589793;
                b.At(x, y, z).Line(x + w - r, y, b.Z() + rise(), feed);
                b.Arc(x + w - r, y + r, pi / 2, chords, feed, rise());
                b.Line(x + w, y + h - r, b.Z() + rise(), feed);
                b.Arc(x + w - r, y + h - r, pi / 2, chords, feed, rise());
                b.Line(x + r, y + h, b.Z() + rise(), feed);
                b.Arc(x + r, y + h - r, pi / 2, chords, feed, rise());
                b.Line(x, y + r, b.Z() + rise(), feed);
                b.Arc(x + r, y + r, pi / 2, chords, feed, rise());
                x += uniform(-10, 10);
                y += uniform(-10, 10);
                if (spatial) z = b.Z() + uniform(-5, 5);
                b.Line(x, y, z, feed, chance(0.5) ? 0 : 1);
                break;
            }
            case Shape::ZigZag:
                x += uniform(0.05, 3);
                y = (item % 2 == 0) ? uniform(5, 30) : uniform(-0.5, 0.5);
                b.Line(x, y, z, feed);
                if (chance(0.1)) b.Line(x - uniform(0.01, 2), y, z, feed);  // back over itself
                break;
        }
    }
    return b.Take();
}

}  // namespace plantest
