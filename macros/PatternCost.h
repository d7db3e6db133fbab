// An upper bound on the work one call of Lua's pattern matcher may do, so that a call which could
// backtrack for minutes is refused before it starts: the matcher runs inside one C call, where the
// watchdog's count hook cannot reach it.
#pragma once

#include <string_view>

enum class PatternCall {
    Find,    // a leading '^' anchors; a pattern without special characters is a plain search
    Match,   // a leading '^' anchors
    Gsub,    // a leading '^' anchors
    Gmatch,  // '^' is an ordinary character
};

// Above this many steps a call is refused: well under a second of matching.
inline constexpr double kPatternCostBudget = 1e8;

// Worst-case steps for matching pattern against subject in every start position the call tries.
// subject begins where the call begins (find's, match's and gmatch's init already applied).
// plain: string.find's plain search (no pattern items at all).
double PatternCostBound(std::string_view subject, std::string_view pattern, PatternCall call, bool plain);

// Lua's own test of one subject character against a class item ('.', "%a", "[%d.-]", 'x'), item
// being the class's text without its quantifier.
bool PatternClassMatches(unsigned char c, std::string_view item);
