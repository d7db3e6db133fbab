// The G-code word as a regular expression: the definition the scanner (GcodeWordScanner.h)
// follows. Slow (about a microsecond a word) and recursive per character, so the parser never
// runs it; tests and benchmarks compare the scanner against it.
#pragma once

#include <regex>
#include <string_view>
#include <vector>

#include "motion/GcodeWordScanner.h"

// Compiled once for the process (thread-safe first use), read-only afterwards.
const std::regex& GcodeWordPattern();

// Every word of the text found by repeated searches of the pattern, letters upper-cased.
std::vector<GcodeWord> RegexGcodeWords(std::string_view text);
