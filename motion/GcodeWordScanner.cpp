/*
 * Splits G-code text into letter and number words with table lookups instead of a regular
 * expression. NextGcodeWord is called repeatedly with the same pos, which carries the scan forward
 * until it returns false. IsSkippedGcodeText judges the stretches left between those words. Both
 * read numbers through NumberLength, so they agree on where a number ends.
 */
#include "motion/GcodeWordScanner.h"

#include <array>
#include <cstdint>

namespace {

struct CharTables {
    std::array<char, 256> letter{};  // upper-case word letter, 0 for other bytes
    std::array<bool, 256> space{};   // the white space of the C locale
    std::array<bool, 256> digit{};
    std::array<bool, 256> skipped{};  // the letters skipped on purpose, either case
};

// Runs at compile time, so the tables need no start-up order or locking. Each letter is entered in
// both cases, but the letter table stores the upper-case form, which is how 'x' comes out as 'X'.
constexpr CharTables MakeTables() {
    CharTables t;
    for (char c : std::string_view("ABNGXYZFIJMPSTR")) {
        t.letter[static_cast<unsigned char>(c)] = c;
        t.letter[static_cast<unsigned char>(c - 'A' + 'a')] = c;
    }
    for (char c : std::string_view(" \t\n\v\f\r")) t.space[static_cast<unsigned char>(c)] = true;
    for (char c = '0'; c <= '9'; ++c) t.digit[static_cast<unsigned char>(c)] = true;
    for (char c : std::string_view("DHKLOQ")) {
        t.skipped[static_cast<unsigned char>(c)] = true;
        t.skipped[static_cast<unsigned char>(c - 'A' + 'a')] = true;
    }
    return t;
}

constexpr CharTables kTables = MakeTables();

// An index past the end counts as no digit, which lets callers look ahead without their own bounds
// test.
bool IsDigit(std::string_view text, std::size_t k) {
    return k < text.size() && kTables.digit[static_cast<unsigned char>(text[k])];
}

// Length of the number starting at k ([+-]? (digits (. digits*)? | . digits)), 0 when none.
std::size_t NumberLength(std::string_view text, std::size_t k) {
    const std::size_t start = k;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    if (IsDigit(text, k)) {
        while (IsDigit(text, k)) ++k;
        if (k < text.size() && text[k] == '.') {
            ++k;
            while (IsDigit(text, k)) ++k;
        }
        return k - start;
    }
    // A point with no digits before it needs one after it: "-.5" gives 3, while "." and "+" give
    // 0. After digits the point may stand last, so "5." gives 2.
    if (k < text.size() && text[k] == '.' && IsDigit(text, k + 1)) {
        k += 2;
        while (IsDigit(text, k)) ++k;
        return k - start;
    }
    return 0;
}

}  // namespace

bool NextGcodeWord(std::string_view text, std::size_t& pos, GcodeWord& word) {
    for (std::size_t k = pos; k < text.size(); ++k) {
        const char letter = kTables.letter[static_cast<unsigned char>(text[k])];
        if (letter == 0) continue;
        std::size_t n = k + 1;
        while (n < text.size() && kTables.space[static_cast<unsigned char>(text[n])]) ++n;
        const std::size_t length = NumberLength(text, n);
        // Only the letter is passed over, so in "X Y5" the scan goes on from the blank and still
        // finds Y5.
        if (length == 0) continue;  // a letter without a number: the search goes on after it
        word.letter = letter;
        word.number = text.substr(n, length);
        word.start = k;
        // For "G01X10" the first call ends with pos 3, on the X, where the next call starts.
        pos = n + length;
        return true;
    }
    pos = text.size();
    return false;
}

// An empty gap passes. "H2 D1" passes too, but a lone "H" fails for want of a number, and the "E3"
// left after X1 in "X1E3" fails on its letter.
bool IsSkippedGcodeText(std::string_view gap) {
    std::size_t k = 0;
    while (k < gap.size()) {
        const auto c = static_cast<unsigned char>(gap[k]);
        if (kTables.space[c]) {
            ++k;
            continue;
        }
        if (!kTables.skipped[c]) return false;
        std::size_t n = k + 1;
        while (n < gap.size() && kTables.space[static_cast<unsigned char>(gap[n])]) ++n;
        const std::size_t length = NumberLength(gap, n);
        if (length == 0) return false;
        k = n + length;
    }
    return true;
}
