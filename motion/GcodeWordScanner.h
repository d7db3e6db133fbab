// Finds the words of a comment-free G-code line: a letter of ABNGXYZFIJMPSTR (either case),
// optional white space, then a decimal number without exponent. Text between words is skipped,
// so words need no separators ("G01X10Y-2.5" is three words).
#pragma once

#include <cstddef>
#include <string_view>

struct GcodeWord {
    char letter = 0;          // upper case
    std::string_view number;  // the number as written, sign included
    std::size_t start = 0;    // where the word's letter stands in the text
};

// Looks for the next word at or after pos; on success fills word and moves pos past it.
// Accepts exactly what GcodeWordPattern() matches, without its cost or its recursion.
bool NextGcodeWord(std::string_view text, std::size_t& pos, GcodeWord& word);

// True when the text between two words (or before the first, after the last) holds only white
// space and the words of the letters a program may carry for other controllers, which the parser
// skips on purpose: D, H, K, L, O, Q (either case) with their numbers. Anything else there is text
// the word pattern cannot read.
bool IsSkippedGcodeText(std::string_view gap);
