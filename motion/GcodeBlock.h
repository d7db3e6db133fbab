// One parsed G-code line with its modal values filled in, lengths in millimetres.
#pragma once

#include <cstdint>

#include "motion/ArcClosure.h"
#include "motion/GcodeText.h"
#include "motion/McodeList.h"

struct OptFloat {
    float value = 0;
    bool present = false;
};

struct OptInt {
    std::int32_t value = 0;
    bool present = false;
};

struct GcodeBlock {
    GcodeRawLine rawLine;  // the line as read, comments included, without its line end
    OptInt lineNo;         // N word
    OptInt command;        // effective G code of the block
    OptInt feedMode;       // 94 or 95 when the line holds G94 or G95
    OptInt tool;           // T word
    McodeList mCodes;      // every M word, in line order
    OptFloat x, y, z;      // end point, mm (modal)
    OptFloat f;            // feed, mm/min (modal)
    OptFloat i, j;         // arc centre offsets from the start, mm; only on G2/G3 blocks
    OptFloat p;            // P word as written (G4: seconds)
    OptFloat s;            // S word as written
    OptFloat r;            // arc radius, mm; cleared once resolved to I/J
    // G2/G3: the end against the start as written, for every reader of the stored ends to agree
    // on the sweep (Unknown where the parser could not know the start).
    ArcClosure arcClosure = ArcClosure::Unknown;
};
