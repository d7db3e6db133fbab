// Numbers typed into the settings pages: decimal and finite only, whatever the toolkit would take.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "core/EntryNumbers.h"

namespace {

// An empty optional means the text is refused.
struct NumberCase {
    const char* text;
    std::optional<double> whole;    // ParseEntryNumber
    std::optional<double> leading;  // LeadingEntryNumber
};

TEST(EntryNumbers, DecimalAndFiniteOnly) {
    // The two readers part ways on trailing text: "150abc" is refused whole but leads with 150,
    // "0x10" stops at the x and leads with 0, and "1,5" leads with 1. A number too large for a
    // double, such as "1e400", is refused by both rather than cut short.
    const NumberCase cases[] = {
        {"1.5", 1.5, 1.5},
        {" 2 ", 2.0, 2.0},
        {"1.", 1.0, 1.0},
        {"-2", -2.0, -2.0},
        {"+3", 3.0, 3.0},
        {"150abc", std::nullopt, 150.0},
        {"abc", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"-infinity", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, 0.0},
        {"1e400", std::nullopt, std::nullopt},
        {"+-5", std::nullopt, std::nullopt},
        {"1,5", std::nullopt, 1.0},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseEntryNumber(wxString::FromUTF8(c.text)), c.whole);
        EXPECT_EQ(LeadingEntryNumber(wxString::FromUTF8(c.text)), c.leading);
    }
}

TEST(EntryNumbers, ConfigFloatsStayFinite) {
    // Held as a double, the largest float is exact, so its negative must still convert. 1e39 lies
    // beyond it, at about 3.4e38, and casting such a value to float is undefined in C++, so the
    // range has to be checked before the cast.
    const double largest = std::numeric_limits<float>::max();
    EXPECT_EQ(ToConfigFloat(272.0), 272.0f);
    EXPECT_EQ(ToConfigFloat(-largest), -std::numeric_limits<float>::max());
    EXPECT_EQ(ToConfigFloat(1e39), std::nullopt);
    EXPECT_EQ(ToConfigFloat(-1e39), std::nullopt);
    EXPECT_EQ(ToConfigFloat(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(ToConfigFloat(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

}  // namespace
