/*
 * Checks the one-line format used for dumping windows: two spaces of indent per depth, the class
 * name, a bar, the label and a line feed. The table rows go through a single parameterised test,
 * and a separate test covers a class name outside ASCII. The rows show that tabs and line breaks
 * are escaped first and the label is then cut to 80 characters, with "..." added.
 */
#include <gtest/gtest.h>
#include <wx/string.h>

#include "core/WindowDumpLine.h"

namespace {

struct DumpCase {
    const char* name;
    std::string labelUtf8;
    int depth;
    std::string expected;
};
// Test names say which case failed; the raw bytes would not.
void PrintTo(const DumpCase& c, std::ostream* os) {
    *os << c.name;
}

class DumpLineFormat : public ::testing::TestWithParam<DumpCase> {};

TEST_P(DumpLineFormat, EscapesCutsAndIndents) {
    const DumpCase& c = GetParam();
    // Passing the size as well converts the label by its length rather than up to a terminating
    // zero.
    EXPECT_EQ(
        FormatWindowDumpLine("wxButton", wxString::FromUTF8(c.labelUtf8.data(), c.labelUtf8.size()), c.depth),
        c.expected);
}

// Lengths just below, at and above the limit of 80.
const std::string k79(79, 'a');
const std::string k80(80, 'b');
const std::string k100(100, 'c');
// n two-byte characters: the cut counts characters, so 81 of them keep 80 (160 bytes).
std::string Enye(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\xC3\xB1";
    return s;
}

// The escaped form is what gets measured. 79 letters and a tab make 81 characters, so the cut
// falls inside \t and leaves a lone backslash; 78 letters and a tab make exactly 80 and stay
// whole. A backslash in the label is not doubled.
INSTANTIATE_TEST_SUITE_P(
    Table, DumpLineFormat,
    ::testing::Values(
        DumpCase{"plainTopLevel", "Run", 0, "wxButton | Run\n"}, DumpCase{"empty", "", 0, "wxButton | \n"},
        DumpCase{"depthThreeIndentsSixSpaces", "x", 3, "      wxButton | x\n"},
        DumpCase{"tab", "a\tb", 1, "  wxButton | a\\tb\n"},
        DumpCase{"lineBreaksStayOnOneLine", "a\r\nb\nc\rd", 0, "wxButton | a\\r\\nb\\nc\\rd\n"},
        DumpCase{"backslashKept", "C:\\x", 0, "wxButton | C:\\x\n"},
        DumpCase{"exactly80NotCut", k80, 0, "wxButton | " + k80 + "\n"},
        DumpCase{"hundredCutTo80", k100, 0, "wxButton | " + std::string(80, 'c') + "...\n"},
        DumpCase{"escapeStraddlingTheCut", k79 + "\t", 0, "wxButton | " + k79 + "\\...\n"},
        DumpCase{"escapeEndingAt80NotCut", k79.substr(1) + "\t", 0, "wxButton | " + k79.substr(1) + "\\t\n"},
        DumpCase{"multibyteUnder80", "Calibraci\xC3\xB3n", 2, "    wxButton | Calibraci\xC3\xB3n\n"},
        DumpCase{"multibyteExactly80NotCut", Enye(80), 0, "wxButton | " + Enye(80) + "\n"},
        DumpCase{"multibyteCutByCharacters", Enye(81), 0, "wxButton | " + Enye(80) + "...\n"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DumpLineFormatClassName, ClassNameIsWrittenAsUtf8) {
    EXPECT_EQ(FormatWindowDumpLine(wxString::FromUTF8("wxCaf\xC3\xA9"), "x", 0), "wxCaf\xC3\xA9 | x\n");
}
}  // namespace
