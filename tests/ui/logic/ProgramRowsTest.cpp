// The program list's rows read from the program's own text: the same texts as the blocks' lines,
// wherever those lie (one parsed text, lines of their own, empty lines), a few bytes a row, and
// still readable once the blocks are gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "motion/GcodeParser.h"
#include "ui/logic/ProgramRows.h"

namespace {

std::vector<GcodeBlock> ParseBlocks(const std::string& text) {
    GcodeParser parser;
    parser.consoleOut = nullptr;
    return parser.ParseString(text);
}

std::vector<std::string> Texts(const ProgramRows& rows) {
    std::vector<std::string> out;
    for (std::size_t n = 0; n < rows.size(); ++n) out.emplace_back(rows[n]);
    return out;
}

std::vector<std::string> Lines(const std::vector<GcodeBlock>& blocks) {
    std::vector<std::string> out;
    for (const GcodeBlock& b : blocks) out.push_back(b.rawLine.str());
    return out;
}

TEST(ProgramRows, ReadTheLinesOfAParsedTextFromTheTextItself) {
    // Comment-only and blank lines make no block, a CR before the line feed is not the line's.
    const std::vector<GcodeBlock> blocks = ParseBlocks("(part 7)\r\nG0 X1 Y2\r\n\nG1 X3 F600 ; in\n%\nM30");
    const ProgramRows rows(blocks);
    EXPECT_EQ(Texts(rows), (std::vector<std::string>{"G0 X1 Y2", "G1 X3 F600 ; in", "%", "M30"}));
    // A row is its offset and length: the text is the blocks'.
    EXPECT_LE(rows.MemoryBytes(), sizeof(ProgramRows) + 4 * 8 + 64);
}

TEST(ProgramRows, FollowLinesFromSeveralTextsAndEmptyOnes) {
    std::vector<GcodeBlock> blocks(3);
    blocks[0].rawLine = "N10 own line";
    // blocks[1] has an empty line of no text at all
    blocks[2].rawLine = "N30 another";
    for (GcodeBlock& b : ParseBlocks("G0 X1\nG1 X2\n")) blocks.push_back(b);
    blocks.emplace_back();
    blocks.push_back(ParseBlocks("G2 X0 Y0 I1\n").front());
    const ProgramRows rows(blocks);
    EXPECT_EQ(Texts(rows), Lines(blocks));
    EXPECT_EQ(rows.size(), 7u);
}

TEST(ProgramRows, OutliveTheBlocksTheyWereMadeFrom) {
    std::vector<GcodeBlock> blocks = ParseBlocks("G0 X1\nG1 X2 F100\n");
    const ProgramRows rows(blocks);
    const std::vector<std::string> lines = Lines(blocks);
    blocks.clear();
    blocks.shrink_to_fit();
    EXPECT_EQ(Texts(rows), lines);
    EXPECT_TRUE(ProgramRows().empty());
}

}  // namespace
