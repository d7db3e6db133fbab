// Finds the words of a comment-free G-code line: a letter of ABNGXYZFIJMPSTR (either case),
// optional white space, then a decimal number without exponent. Text between words is skipped,
// so words need no separators ("G01X10Y-2.5" is three words).
#pragma once

#include <cstddef>
#include <string_view>

struct GcodeWord {
    char letter = 0;          // upper case
    std::string_view number;  // the number as written, sign included
};

// Looks for the next word at or after pos; on success fills word and moves pos past it.
// Accepts exactly what GcodeWordPattern() matches, without its cost or its recursion.
bool NextGcodeWord(std::string_view text, std::size_t& pos, GcodeWord& word);
