// The hand-written word scanner against the regular expression it replaces, on a generated
// corpus, and the number conversion against the standard library's.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "motion/GcodeNumber.h"
#include "motion/GcodeWordPattern.h"
#include "motion/GcodeWordScanner.h"

namespace {

// Each test feeds the same text to the code under test and to a reference, then demands equal
// results. For words, ScannerWords keeps calling the scanner with one shared position, starting at
// 0, until it returns false, and Show turns both word lists into strings that can be compared and
// printed. For numbers, std::from_chars supplies the expected float, while the last test states
// its expected outcomes by hand. The random tests use fixed seeds, so a failure comes back on the
// next run.
std::vector<GcodeWord> ScannerWords(std::string_view text) {
    std::vector<GcodeWord> words;
    std::size_t pos = 0;
    GcodeWord word;
    while (NextGcodeWord(text, pos, word)) words.push_back(word);
    return words;
}

// The comparison is textual: X[1] and X[1.] differ although their values are equal. The brackets
// also make an empty number visible.
std::string Show(const std::vector<GcodeWord>& words) {
    std::string s;
    for (const GcodeWord& w : words) {
        s += w.letter;
        s += '[';
        s.append(w.number);
        s += "] ";
    }
    return s;
}

// Lines short enough for the regular expression's recursion, rich in the characters that
// decide a match: word letters of both cases, other letters, signs, points, digits, every
// white space byte, comment marks and bytes above 0x7F.
std::string RandomLine(std::mt19937& rng) {
    // Repeated zeros, points, signs and spaces are drawn more often. A hex digit placed straight
    // after one of the \x escapes would be read as part of that escape.
    static const std::string alphabet =
        "ABNGXYZFIJMPSTRabngxyzfijmpstrDHKLOQEeC0123456789000..++--  \t\n\v\f\r();%\x80\xA0\xFF";
    // Both bounds are inclusive, so empty lines occur, and the index below must stop at size() -
    // 1.
    std::uniform_int_distribution<std::size_t> length(0, 40);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string line(length(rng), ' ');
    for (char& c : line) c = alphabet[pick(rng)];
    return line;
}

TEST(GcodeWordScanner, MatchesTheRegularExpressionOnAGeneratedCorpus) {
    std::mt19937 rng(20261216);
    for (int n = 0; n < 20000; ++n) {
        const std::string line = RandomLine(rng);
        ASSERT_EQ(Show(ScannerWords(line)), Show(RegexGcodeWords(line))) << "line: \"" << line << "\"";
    }
}

TEST(GcodeWordScanner, HandPickedLinesAgreeWithTheRegularExpression) {
    const char* lines[] = {
        "G01X10Y-2.5",
        "g1 x10",
        "X.5 X5. X+3 X -3 X\t\v-.5",
        "X. X- X+. X-.",
        "G 1",
        "GX5",
        "X1e3",
        "N10G0X1.2.3",
        "M3M8",
        "A5 B-6",
        "Q1 D2 H3 K4 L5 O6",
        "X+-1",
        "X--1",
        "",
        "X",
        "G1 X1\rY2",
        "x\n5",
        "X0000.0000",
        "X1.",
        ".5",
        "G1 X10 Y5 F1500",
    };
    for (const char* line : lines) {
        EXPECT_EQ(Show(ScannerWords(line)), Show(RegexGcodeWords(line))) << "line: \"" << line << "\"";
    }
    // Agreement alone would also hold if both sides found nothing, so this pins one result
    // outright. The leading zero stays, and Show leaves a space after the last word.
    EXPECT_EQ(Show(ScannerWords("G01X10Y-2.5")), "G[01] X[10] Y[-2.5] ");
}

TEST(GcodeNumber, AgreesWithTheStandardConversion) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> digits(1, 12);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> coin(0, 3);
    for (int n = 0; n < 20000; ++n) {
        std::string text = coin(rng) == 0 ? "-" : (coin(rng) == 0 ? "+" : "");
        // At least one digit precedes the point. The fraction loop below runs 0 to 11 times, so
        // forms such as "5." turn up too.
        for (int k = digits(rng); k > 0; --k) text += static_cast<char>('0' + digit(rng));
        if (coin(rng) != 0) {
            text += '.';
            for (int k = digits(rng) - 1; k > 0; --k) text += static_cast<char>('0' + digit(rng));
        }
        float expected = 0;
        // std::from_chars takes a leading minus but not a plus, so the plus is stepped over.
        const char* first = text.data() + (text[0] == '+' ? 1 : 0);
        std::from_chars(first, text.data() + text.size(), expected, std::chars_format::fixed);
        float got = -1;
        ASSERT_TRUE(GcodeNumberToFloat(text, got)) << text;
        ASSERT_EQ(got, expected) << text;
    }
}

// Numbers near the edges of the quick conversions: mantissas beyond 2^24 and 2^53, values
// halfway (or one double step from halfway) between two floats, padded fractions.
TEST(GcodeNumber, AgreesWithTheStandardConversionAtRoundingEdges) {
    // 16777217 lies midway between 16777216 and 16777218 and goes to the even one, 16777216.
    // 1.0000000596046448 lies just above the midpoint 1 + 2^-24: going through a double lands
    // exactly on the midpoint and then falls to 1, while direct rounding gives 1 + 2^-23.
    const char* const texts[] = {
        "16777216",
        "16777217",
        "16777218",
        "16777219",
        "33554433",
        "33554435",
        "1677721.7",
        "2631.1250",
        "2631.12500000",
        "-2631.125000000000",
        "9007199254740993",
        "9007199254740992",
        "0.1",
        "0.10000000000000",
        "1.00000005960464477539",
        "1.0000000596046448",
        "1.0000001788139343",
        "0.000000000000000000001",
        "1234567890123.4567",
        "4294967297.5",
        "+0.0000",
        "-0",
        "99999999999999999",
        "3.14159265358979",
    };
    for (const char* text : texts) {
        const std::string_view view(text);
        float expected = 0;
        const char* first = view.data() + (view[0] == '+' ? 1 : 0);
        std::from_chars(first, view.data() + view.size(), expected, std::chars_format::fixed);
        float got = -1;
        ASSERT_TRUE(GcodeNumberToFloat(view, got)) << text;
        // Comparing bits tells -0 from +0, which == treats as equal.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(expected)) << text;
    }
}

TEST(GcodeNumber, RefusesWhatAFloatCannotHold) {
    struct Case {
        std::string text;
        bool ok;
    };
    // A nonzero text too small for a normal float is refused, yet a written zero of the same
    // length passes.
    const Case cases[] = {
        {"340282346638528859811704183484516925440", true},  // the largest float
        {"1" + std::string(39, '0'), false},
        {"-" + std::string(40, '9'), false},
        {"0." + std::string(37, '0') + "12", true},  // 1.2e-38, a normal float
        {"0." + std::string(39, '0') + "1", false},  // 1e-40: only a subnormal
        {"0." + std::string(60, '0') + "1", false},  // rounds to zero
        {"0." + std::string(60, '0'), true},         // zero itself
        {"-0", true},
    };
    for (const Case& c : cases) {
        float v = 0;
        EXPECT_EQ(GcodeNumberToFloat(c.text, v), c.ok) << c.text;
    }
    std::int32_t out = 0;
    // Truncation goes toward zero, where rounding down would give -4.
    EXPECT_TRUE(TruncateToInt32(-3.7f, out));
    EXPECT_EQ(out, -3);
    EXPECT_TRUE(TruncateToInt32(2147483520.0f, out));  // the largest float below 2^31
    // The limits are uneven: 2^31 is one past the largest int32, but -2^31 fits. Floats just
    // beyond that are 256 apart, which makes -2147483904 the first one below the range.
    EXPECT_FALSE(TruncateToInt32(2147483648.0f, out));
    EXPECT_TRUE(TruncateToInt32(-2147483648.0f, out));
    EXPECT_FALSE(TruncateToInt32(-2147483904.0f, out));
}

}  // namespace
