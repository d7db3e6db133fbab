// The feed entry's text under override changes and what Enter takes from it: no drift over many
// changes, in mm and in inches, and only a typed number becomes the base feed.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ui/logic/FeedEntryText.h"

namespace {

TEST(FeedEntryText, RescaledSpeedTextScalesANumberWithOrWithoutItsUnit) {
    struct Case {
        const char* text;
        double oldPercent;
        double newPercent;
        std::optional<wxString> result;
    };
    const Case cases[] = {
        {"1500 mm/min", 100, 50, wxString("750")},
        {"1500 mm/min", 0, 50, wxString("75000")},  // a percent below 1 counts as 1
        {" 59 in/min ", 100, 10, wxString("6")},
        {"800", 50, 100, wxString("1600")},
        {"fast", 100, 50, std::nullopt},
        {"", 100, 50, std::nullopt},
        {"inf", 100, 50, std::nullopt},
        {"0x10", 100, 50, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RescaledSpeedText(wxString::FromUTF8(c.text), c.oldPercent, c.newPercent), c.result);
    }
}

// The console's text runs through many override changes and comes back to its own value at the
// first percent: 1500 mm/min, and 1500 mm/min shown in inches (59.055 in/min).
TEST(FeedEntryText, ManyOverrideChangesDoNotDrift) {
    const std::vector<double> percents = {55, 70, 35, 90, 10, 65, 15, 85, 45, 100, 25, 95, 30, 100};
    for (const double start : {1500.0, 1500.0 / 25.4}) {
        SCOPED_TRACE(start);
        FeedEntryMemory memory;
        wxString text = RememberFeedText(memory, start);
        const wxString first = text;
        double percent = 100;
        for (int round = 0; round < 20; ++round) {
            for (const double next : percents) {
                const std::optional<wxString> rescaled = RescaleFeedText(text, memory, percent, next);
                ASSERT_TRUE(rescaled);
                text = *rescaled;
                percent = next;
            }
        }
        EXPECT_EQ(text, first);
        EXPECT_EQ(*RescaleFeedText(text, memory, 100, 50), wxString::Format("%.0f", start / 2));
    }
    // Rounding the text at every step, as a rescale of the bare text does, walks away.
    wxString naive = wxT("59");
    double percent = 100;
    for (const double next : percents) {
        naive = *RescaledSpeedText(naive, percent, next);
        percent = next;
    }
    EXPECT_NE(naive, wxT("59"));
}

TEST(FeedEntryText, ATypedTextIsRescaledAsItStands) {
    FeedEntryMemory memory;
    RememberFeedText(memory, 1500);
    NoteFeedTyped(memory);
    EXPECT_EQ(RescaleFeedText(wxT("1200 mm/min"), memory, 100, 50), wxString("600"));
    NoteFeedTyped(memory);
    EXPECT_EQ(RescaleFeedText(wxT("quick"), memory, 50, 100), std::nullopt);
}

TEST(FeedEntryText, EnterTakesOnlyATypedPositiveFiniteNumber) {
    struct Case {
        const char* text;
        bool inches;
        std::optional<double> mmPerMin;
    };
    const Case cases[] = {
        {"1500 mm/min", false, 1500.0}, {"1500", false, 1500.0},
        {" 900 ", false, 900.0},        {"60", true, 1524.0},
        {"0", false, std::nullopt},     {"-20", false, std::nullopt},
        {"abc", false, std::nullopt},   {"", false, std::nullopt},
        {"inf", false, std::nullopt},   {"nan", false, std::nullopt},
        {"0x10", false, std::nullopt},  {"1e39", false, std::nullopt},  // finite, but no finite 32-bit value
        {"2e37", true, std::nullopt},                                   // 5.1e38 mm/min after the conversion
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FeedEntryMemory memory;
        RememberFeedText(memory, 750);
        NoteFeedTyped(memory);
        EXPECT_EQ(EnteredBaseFeed(wxString::FromUTF8(c.text), memory, c.inches), c.mmPerMin);
    }
}

// At 50 % the entry shows 750 for a base of 1500: Enter on that text, before or after the
// override moved it, changes nothing; a typed number is taken once, as typed.
TEST(FeedEntryText, TheConsolesTextChangesNothingOnEnter) {
    FeedEntryMemory memory;
    wxString text = RememberFeedText(memory, 750);
    EXPECT_EQ(EnteredBaseFeed(text, memory, false), std::nullopt);
    text = *RescaleFeedText(text, memory, 50, 100);
    EXPECT_EQ(text, wxT("1500"));
    EXPECT_EQ(EnteredBaseFeed(text, memory, false), std::nullopt);

    NoteFeedTyped(memory);
    EXPECT_EQ(EnteredBaseFeed(wxT("750"), memory, false), 750.0);
    EXPECT_EQ(EnteredBaseFeed(wxT("750"), memory, false), std::nullopt);  // already taken

    // Typed, then the override moved it before Enter: the typed number counts, once.
    NoteFeedTyped(memory);
    text = *RescaleFeedText(wxT("2000"), memory, 100, 50);
    EXPECT_EQ(text, wxT("1000"));
    EXPECT_EQ(EnteredBaseFeed(text, memory, false), 2000.0);
    EXPECT_EQ(EnteredBaseFeed(text, memory, false), std::nullopt);
}

}  // namespace
