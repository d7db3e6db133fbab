// G-code programs the job tests run.
#pragma once

#include <cmath>
#include <string>

namespace jobprograms {

// A circle of `points` chords (radius 40 mm about (50, 50), at Z 1) cut at `feed` mm/min, after a
// rapid to its first point.
inline std::string CircleProgram(int points, int feed) {
    std::string text = "G0 X90 Y50 Z1\n";
    for (int k = 1; k <= points; ++k) {
        const double a = 2 * M_PI * k / points;
        text += "G1 X" + std::to_string(50 + 40 * std::cos(a)) + " Y" + std::to_string(50 + 40 * std::sin(a));
        if (k == 1) text += " F" + std::to_string(feed);
        text += "\n";
    }
    return text;
}

}  // namespace jobprograms
