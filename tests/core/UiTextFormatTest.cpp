// Formatting of UI texts: conversions checked against the arguments, never a crash.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "core/UiTextFormat.h"
#include "core/UiTexts.h"

namespace {

// kinds has one letter per argument the format takes: i for integers, f for floating point, s for
// text. An empty string means a valid format without arguments, while nullopt means the format is
// refused.
struct KindsCase {
    const char* format;
    std::optional<std::string> kinds;
};

TEST(UiFormatKinds, Table) {
    // Length modifiers do not change the letter, so %ld and %hhu are both i, and %% takes no
    // argument. Refused are formats that would take an extra argument (%*d), pick one by position
    // (%1$s), write through a pointer (%n) or join a length to the wrong conversion (%hf), as well
    // as very large widths and precisions.
    const KindsCase cases[] = {
        {"plain", ""},
        {"100%% done", ""},
        {"%d", "i"},
        {"%u.%u.%u", "iii"},
        {"%ld %lu %lld %hd %hhu %x %X %o %i", "iiiiiiiii"},
        {"%.2f %8.3e %g %G %E %lf %+.3f %-5.1f", "ffffffff"},
        {"%s %ls %-10s %.3s", "ssss"},
        {"%s @ %.1f (%d)", "sfi"},
        {"%", std::nullopt},
        {"trailing %", std::nullopt},
        {"%c", std::nullopt},
        {"%p", std::nullopt},
        {"%n", std::nullopt},
        {"%*d", std::nullopt},
        {"%.*f", std::nullopt},
        {"%1$s", std::nullopt},
        {"%Lf", std::nullopt},
        {"%zu", std::nullopt},
        {"%lls", std::nullopt},
        {"%hf", std::nullopt},
        {"%999d", std::nullopt},
        {"%.100f", std::nullopt},
        {"%5%", std::nullopt},
        {"%a", std::nullopt},
    };
    for (const KindsCase& c : cases) EXPECT_EQ(UiFormatKinds(c.format), c.kinds) << c.format;
}

TEST(FormatUiText, CastsEachArgumentToItsConversion) {
    const auto f = [](const wxString& format, const auto&... args) {
        // Held in a local so that the argument list outlives the FormatUiText call that reads it.
        const auto list = MakeUiFormatArgs(args...);
        return FormatUiText(format, list);
    };
    EXPECT_EQ(f("%d", 5), wxString("5"));
    // Plain printf would have undefined behaviour for an int given to %ld; here the argument is
    // first cast to the size the conversion names.
    EXPECT_EQ(f("%ld|%lld|%lu", 5, -6, 7u), wxString("5|-6|7"));
    EXPECT_EQ(f("%u", 4294967295u), wxString("4294967295"));
    EXPECT_EQ(f("%d", static_cast<unsigned char>(200)), wxString("200"));
    // The cast to a signed char keeps the low eight bits: 300 - 256 = 44.
    EXPECT_EQ(f("%hhd", 300), wxString("44"));
    EXPECT_EQ(f("%lld", 9000000000LL), wxString("9000000000"));
    EXPECT_EQ(f("%x %X %o", 255, 255, 8), wxString("ff FF 10"));
    // 2.25 is exact in binary, so the tie goes to the even digit, 2.2, and zeros fill it up to
    // width 5.
    EXPECT_EQ(f("%05.1f%%", 2.25f), wxString("002.2%"));
    EXPECT_EQ(f("%+.3f %s", -0.5, wxString("mm")), wxString("-0.500 mm"));
    EXPECT_EQ(f("%s|%s|%s", "Calibraci\xC3\xB3n", L"wide", std::string("std")),
              wxString::FromUTF8("Calibraci\xC3\xB3n|wide|std"))
        << "narrow texts are UTF-8";
    const wxString wide = wxString::FromUTF8("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(f("%s %s %s %s", wide.c_str(), wide.wc_str(), wide.utf8_str(), std::wstring(L"w")),
              wide + " " + wide + " " + wide + " w");
    EXPECT_EQ(f("%s", std::string_view("view")), wxString("view"));
    EXPECT_EQ(f("no args"), wxString("no args"));

    // Casting stays within one kind. A change of kind or a wrong number of arguments gives
    // nullopt, which TrFormat turns into the key.
    EXPECT_EQ(f("%d", 1.5), std::nullopt) << "double for an integer conversion";
    EXPECT_EQ(f("%f", 3), std::nullopt) << "integer for a floating conversion";
    EXPECT_EQ(f("%s", 3), std::nullopt);
    EXPECT_EQ(f("%d %d", 3), std::nullopt) << "too few arguments";
    EXPECT_EQ(f("%d", 3, 4), std::nullopt) << "too many arguments";
    EXPECT_EQ(f("%n", 3), std::nullopt);
}

TEST(TrFormat, ShowsTheKeyWhenTheTextDoesNotFit) {
    // The table is global, so the test clears it before filling it and again at the end.
    UiTexts.clear();
    UiTexts["k.int"] = "Line %d";
    UiTexts["k.str"] = "Axis %s at %s";
    EXPECT_EQ(TrFormat("k.int", 12), "Line 12");
    // The text "12" is of kind s and "Line %d" wants i, so no number is parsed from it and the key
    // is shown.
    EXPECT_EQ(TrFormat("k.int", "12"), "k.int");
    EXPECT_EQ(TrFormat("k.str", L"X", wxString("1.00")), "Axis X at 1.00");
    EXPECT_EQ(TrFormat("k.missing", 1, 2.0), "k.missing");
    UiTexts.clear();
}

TEST(FormattedKeyTable, RowsAreUniqueAndValid) {
    std::set<std::string> seen;
    for (const FormattedKeyRow& row : FormattedKeyTable()) {
        EXPECT_TRUE(seen.insert(row.key).second) << "duplicate row " << row.key;
        // Passes when no character lies outside i, f and s, the letters UiFormatKinds produces;
        // another letter could never match a text.
        EXPECT_EQ(std::string(row.kinds).find_first_not_of("ifs"), std::string::npos) << row.key;
    }
    EXPECT_EQ(FormattedKeyKinds("warn.axis_not_zero"), "ss");
    EXPECT_EQ(FormattedKeyKinds("button.run"), std::nullopt);
    // A key without a row is shown unformatted, so any text fits it, even one with %n.
    EXPECT_TRUE(UiTextFitsKey("button.run", "%n anything"));
    // Kinds are compared, not spellings: %u and %d are both i. The next text gives "ii" against
    // "i" and is refused.
    EXPECT_TRUE(UiTextFitsKey("log.mcode_send_error", "M%u"));
    EXPECT_FALSE(UiTextFitsKey("log.mcode_send_error", "M%u %d"));
}

}  // namespace
