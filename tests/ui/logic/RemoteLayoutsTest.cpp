// The three remotes' pictures as data: which bindings each device shows, where, with what spans,
// and which captions are drawn smaller.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "core/JogKeyBindings.h"
#include "ui/logic/RemoteLayouts.h"

namespace {

// Cuts the prefix by its length alone, so /Jogging/KeyXPlus gives XPlus. The key's start isn't
// compared, and a key shorter than the prefix makes substr throw.
std::wstring ShortName(std::size_t row) {
    return std::wstring(kJogBindingRows[row].settingsKey).substr(std::wstring(L"/Jogging/Key").size());
}

TEST(RemoteLayout, EachDeviceShowsItsBindingsOnceInCellsThatDoNotOverlap) {
    struct Case {
        std::int32_t type;
        std::size_t buttons;
        std::size_t cards;
        std::set<std::wstring> notShown;
    };
    // The buttons and the names not shown add up to the 26 rows of the binding table for each
    // type: 20 + 6, 16 + 10 and 20 + 6. A binding added to the table therefore needs a cell or a
    // name in notShown for all three types.
    const Case cases[] = {
        {0, 20, 11, {L"APlus", L"AMinus", L"StepMode", L"Recut", L"FeedUp", L"FeedDown"}},
        {1,
         16,
         2,
         {L"TraceUndo", L"Recut", L"FeedUp", L"FeedDown", L"ZeroX", L"ZeroY", L"ZeroZ", L"StepCont",
          L"StepFine", L"StepCoarse"}},
        {2, 20, 1, {L"ZeroX", L"ZeroY", L"ZeroZ", L"StepCont", L"StepFine", L"StepCoarse"}},
    };
    for (const Case& c : cases) {
        std::size_t buttons = 0;
        std::size_t cards = 0;
        std::set<std::size_t> rows;
        // Holds each grid square a cell has claimed so far, as row and column, for one type at a
        // time.
        std::set<std::pair<int, int>> taken;
        for (const RemoteLayoutCell& cell : RemoteLayout(c.type)) {
            EXPECT_NE(std::wstring(cell.caption), L"")
                << "type " << c.type << " at " << cell.row << "," << cell.column;
            EXPECT_GE(cell.rowSpan, 1);
            EXPECT_GE(cell.columnSpan, 1);
            // A cell claims every square under its spans: one at 3,3 that is two rows high takes
            // 3,3 and 4,3. A second insert of the same square fails, which is how an overlap
            // shows.
            for (int r = cell.row; r < cell.row + cell.rowSpan; ++r)
                for (int col = cell.column; col < cell.column + cell.columnSpan; ++col)
                    EXPECT_TRUE(taken.insert({r, col}).second)
                        << "type " << c.type << ": " << r << "," << col << " covered twice";
            // A null binding is what marks a card. It has no row in the table, so it is counted
            // and left before the lookup below.
            if (!cell.binding) {
                ++cards;
                EXPECT_EQ(cell.role, RemoteKeyRole::Card);
                continue;
            }
            ++buttons;
            EXPECT_NE(cell.role, RemoteKeyRole::Card);
            const std::optional<std::size_t> row = RemoteBindingRow(cell.binding);
            // Must end the test rather than just note the failure, because the row is dereferenced
            // next.
            ASSERT_TRUE(row) << "type " << c.type << ": unknown binding";
            EXPECT_TRUE(rows.insert(*row).second) << "type " << c.type << ": a binding shown twice";
        }
        EXPECT_EQ(buttons, c.buttons) << "type " << c.type;
        EXPECT_EQ(cards, c.cards) << "type " << c.type;
        // Compares two yes/no answers, so it fails both ways: a binding missing from the picture
        // but not listed, and one listed but shown after all. A misspelt name in notShown matches
        // no row and leaves the real one failing.
        for (std::size_t row = 0; row < kJogBindingCount; ++row)
            EXPECT_EQ(rows.count(row) == 1, c.notShown.count(ShortName(row)) == 0)
                << "type " << c.type << " row " << row;
    }
}

TEST(RemoteLayout, OtherTypesGetThePendantAndTheKeypadHasLargerKeys) {
    for (const std::int32_t type : {-1, 3, 99}) {
        // Equal data pointers mean the very same table as type 0, not a copy with equal cells.
        EXPECT_EQ(RemoteLayout(type).data(), RemoteLayout(0).data()) << type;
        EXPECT_EQ(RemoteCellSizeFor(type).width, 52) << type;
    }
    const std::pair<std::int32_t, RemoteCellSize> sizes[] = {{0, {52, 28}}, {1, {64, 44}}, {2, {52, 28}}};
    for (const auto& [type, size] : sizes) {
        EXPECT_EQ(RemoteCellSizeFor(type).width, size.width) << type;
        EXPECT_EQ(RemoteCellSizeFor(type).height, size.height) << type;
    }
}

TEST(RemoteLayout, KeypadEnterCoversTwoRowsAndZeroTwoColumns) {
    // Keeps pointers to cells after the loop's own RemoteLayout result is gone, so the cells have
    // to live longer than that result.
    std::map<std::wstring, const RemoteLayoutCell*> byBinding;
    for (const RemoteLayoutCell& cell : RemoteLayout(1))
        if (cell.binding) byBinding[cell.binding] = &cell;
    // Checked first because operator[] on a missing name would insert a null pointer, which is
    // then dereferenced.
    ASSERT_TRUE(byBinding.count(L"Trace"));
    ASSERT_TRUE(byBinding.count(L"GoToZero"));
    const RemoteLayoutCell& trace = *byBinding[L"Trace"];
    EXPECT_EQ(std::make_pair(trace.row, trace.column), std::make_pair(3, 3));
    EXPECT_EQ(std::make_pair(trace.rowSpan, trace.columnSpan), std::make_pair(2, 1));
    const RemoteLayoutCell& zero = *byBinding[L"GoToZero"];
    // Starts in row 4, the lower of the two rows Trace covers, and takes columns 0 and 1, clear of
    // Trace in column 3.
    EXPECT_EQ(std::make_pair(zero.row, zero.column), std::make_pair(4, 0));
    EXPECT_EQ(std::make_pair(zero.rowSpan, zero.columnSpan), std::make_pair(1, 2));
    EXPECT_TRUE(zero.captionIsTextKey);
    EXPECT_EQ(std::wstring(zero.caption), L"button.goto_zero");
    // The binding is tested before it is made into a wstring, since cards have a null one; for
    // them the expected flag is simply false.
    for (const std::int32_t type : {0, 1, 2})
        for (const RemoteLayoutCell& cell : RemoteLayout(type))
            EXPECT_EQ(cell.captionIsTextKey,
                      cell.binding && type == 1 && std::wstring(cell.binding) == L"GoToZero")
                << "only the keypad's 0 key is translated";
}

TEST(RemoteLayout, LongCaptionsInOneColumnShrinkExceptOnThePendant) {
    const std::pair<std::int32_t, std::set<std::wstring>> cases[] = {
        {0, {}},  // "Origen" has six characters but the pendant keeps its font
        {1, {L"Run/Pause"}},
        {2, {L"Trace+", L"Trace-", L"Origin"}},
    };
    // The whole set is compared, so a caption that shrinks unexpectedly fails just like one that
    // no longer does.
    for (const auto& [type, expected] : cases) {
        std::set<std::wstring> shrunk;
        for (const RemoteLayoutCell& cell : RemoteLayout(type))
            if (cell.binding && RemoteCaptionShrinks(type, cell.columnSpan, cell.caption))
                shrunk.insert(cell.caption);
        EXPECT_EQ(shrunk, expected) << "type " << type;
    }
    // A translated caption over two columns keeps its size however long it is.
    EXPECT_FALSE(RemoteCaptionShrinks(1, 2, wxString::FromUTF8("Aller au z\xc3\xa9ro")));
    // Five characters keep their size where the six of Trace+ shrink, which pins the limit for
    // type 2 from both sides.
    EXPECT_FALSE(RemoteCaptionShrinks(2, 1, wxT("Recut")));
    // Characters count, not bytes.
    EXPECT_FALSE(RemoteCaptionShrinks(2, 1,
                                      wxString::FromUTF8("Pe\xc3\xb1"
                                                         "as")));
}

TEST(RemoteBindingRow, ShortNamesOfTheTableOnly) {
    // The numbers are positions in the binding table, so reordering its rows changes them. The
    // match is exact and minds the case, the full settings key is not accepted, and null or empty
    // text finds no row.
    const std::pair<const wchar_t*, std::optional<std::size_t>> cases[] = {
        {L"XPlus", 0},
        {L"StepCoarse", 25},
        {L"GoToZero", 11},
        {L"Trace", 12},
        {L"TraceUndo", 13},
        {L"Nothing", std::nullopt},
        {L"", std::nullopt},
        {L"/Jogging/KeyXPlus", std::nullopt},
        {L"xplus", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& [name, row] : cases) EXPECT_EQ(RemoteBindingRow(name), row) << (name ? name : L"(null)");
}

}  // namespace
