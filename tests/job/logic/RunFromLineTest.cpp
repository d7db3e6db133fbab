// The run-from-line entry's number and the start index: text that is no number, signs and blanks,
// lines without segments (comments) and lines past the last segment.
#include <gtest/gtest.h>

#include <vector>

#include "job/logic/RunFromLine.h"

namespace {

TEST(RunFromLine, TheTypedLineNumber) {
    struct Case {
        const char* text;
        std::optional<long long> line;
    };
    const Case cases[] = {
        {"12", 12},
        {" 7 ", 7},
        {"-1", -1},
        {"0", 0},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"3.5", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"12abc", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseProgramLine(wxString::FromUTF8(c.text)), c.line) << c.text;
}

TEST(RunFromLine, StartIndexIsTheFirstSegmentOfTheLineOrOfTheNextLineThatHasOne) {
    // Lines 0, 1, 3 and 4 have segments (line 1 two, a direct move -1 before them); line 2 is a
    // comment.
    std::vector<MotionSegment> segments;
    for (const std::int32_t source : {-1, 0, 1, 1, 3, 4}) {
        MotionSegment s;
        s.sourceIndex = source;
        segments.push_back(s);
    }
    struct Case {
        long long line;
        std::uint32_t index;
    };
    const Case cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 4}, {4, 5}, {5, 6}, {99, 6}};
    for (const Case& c : cases) EXPECT_EQ(FromLineStartIndex(segments, c.line), c.index) << c.line;
    EXPECT_EQ(FromLineStartIndex({}, 0), 0u);
}

}  // namespace
