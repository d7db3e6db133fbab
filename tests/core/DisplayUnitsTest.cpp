// Lengths shown and read in millimetres or inches.
#include <gtest/gtest.h>

#include <cmath>

#include "core/DisplayUnits.h"

namespace {

// DisplayInches is a global that outlives a test, so it is put back to millimetres after each one,
// even when an assertion ended the test early.
class DisplayUnit : public ::testing::Test {
protected:
    void TearDown() override { DisplayInches = false; }
};

TEST_F(DisplayUnit, FormatStep) {
    struct Case {
        double value;
        const char* text;
    };
    // Values close to a whole number snap to it: 0.95 and 1.05 both give 1.00, while 0.899 is too
    // far off. The edge depends on binary rounding: 10.1 - 10 comes out just under 0.1 and snaps,
    // but 0.1 itself stays. Below zero the sides differ, as -2.01 snaps and -1.95 does not. A
    // result of zero never shows a minus sign.
    const Case cases[] = {
        {0.95, "1.00"},   {0.9, "1.00"},    {0.899, "0.90"}, {1.05, "1.00"},    {123.46, "123.46"},
        {0.25, "0.25"},   {0.01, "0.00"},   {10.1, "10.00"}, {0.1, "0.10"},     {-0.5, "-0.50"},
        {-1.95, "-1.95"}, {0.0, "0.00"},    {12.0, "12.00"}, {-12.3, "-12.30"}, {99.99, "100.00"},
        {-0.001, "0.00"}, {-0.004, "0.00"}, {-0.0, "0.00"},  {-0.05, "0.00"},   {-2.01, "-2.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatStep(c.value), c.text) << c.value;
    DisplayInches = true;
    EXPECT_EQ(FormatStep(0.25), "0.25") << "the caller converts; the unit does not matter";
}

TEST_F(DisplayUnit, FormatLength) {
    struct Case {
        bool inches;
        int decimals;
        double mm;
        const char* text;
        const char* text0;
    };
    // The decimals asked for are those of millimetres, and inches get two more: 25.4 mm with 2
    // decimals reads 1.0000, and 50.8 mm with 0 reads 2.00. FormatLength0 shows none in either
    // unit. Tiny negative values lose their sign once rounded to zero.
    const Case cases[] = {
        {false, 2, 25.4, "25.40", "25"},      {false, 0, 12.6, "13", "13"},
        {false, 3, -1.23456, "-1.235", "-1"}, {false, 2, -0.001, "0.00", "0"},
        {false, 1, -0.04, "0.0", "0"},        {true, 2, 25.4, "1.0000", "1"},
        {true, 0, 50.8, "2.00", "2"},         {true, 1, -0.001, "0.000", "0"},
        {true, 2, -25.4, "-1.0000", "-1"},    {false, 2, 1000.0, "1000.00", "1000"},
    };
    for (const Case& c : cases) {
        DisplayInches = c.inches;
        EXPECT_EQ(FormatLength(c.decimals, c.mm), c.text) << c.mm << (c.inches ? " in" : " mm");
        EXPECT_EQ(FormatLength0(c.mm), c.text0) << c.mm << (c.inches ? " in" : " mm");
    }
}

TEST_F(DisplayUnit, UnitName) {
    EXPECT_EQ(UnitName(), "mm");
    DisplayInches = true;
    EXPECT_EQ(UnitName(), "in");
}

TEST_F(DisplayUnit, ParseLength) {
    struct Case {
        bool inches;
        const char* text;
        bool ok;
        double mm;
    };
    // The result is in millimetres whatever the unit typed, so "2" in inches gives 50.8. A leading
    // space is taken, a trailing one refused. "1e308" is finite as typed but overflows when
    // multiplied by 25.4, so finiteness has to hold after the conversion as well.
    const Case cases[] = {
        {false, "12.5", true, 12.5}, {false, "-3", true, -3.0},     {false, "0", true, 0.0},
        {false, " 7", true, 7.0},    {false, "+4.5", true, 4.5},    {false, ".5", true, 0.5},
        {false, "1e2", true, 100.0}, {true, "2", true, 50.8},       {true, "-0.5", true, -12.7},
        {false, "1,5", false, 0},    {false, "5 ", false, 0},       {false, "5mm", false, 0},
        {false, "", false, 0},       {false, " ", false, 0},        {false, "-", false, 0},
        {false, "inf", false, 0},    {false, "-inf", false, 0},     {false, "nan", false, 0},
        {false, "NAN", false, 0},    {false, "infinity", false, 0}, {false, "0x10", false, 0},
        {false, "1e999", false, 0},  {false, "+-1", false, 0},      {false, "1..2", false, 0},
        {true, "1e308", false, 0},   {false, "\xC2\xB2", false, 0},
    };
    for (const Case& c : cases) {
        DisplayInches = c.inches;
        double mm = 777.0;
        EXPECT_EQ(ParseLength(wxString::FromUTF8(c.text), mm), c.ok) << '"' << c.text << '"';
        if (c.ok)
            EXPECT_NEAR(mm, c.mm, 1e-9) << c.text;
        else
            EXPECT_EQ(mm, 777.0) << "a refused entry leaves the target untouched: " << c.text;
    }
}

}  // namespace
