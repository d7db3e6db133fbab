// How an arc's end lies against its start, decided by the parser while both are still the
// values as written (doubles, in mm), before float storage can round them together or apart.
#pragma once

#include <cstdint>

enum class ArcClosure : std::uint8_t {
    Unknown,         // the parser did not know the start (the tool's position gives it)
    FullTurn,        // the end is the start: a full circle
    UnderHalfTurn,   // the end written apart from the start, sweeping less than half a turn
    HalfTurnOrMore,  // the end written apart, sweeping half a turn or more (short of a full one)
};
