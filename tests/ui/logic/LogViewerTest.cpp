// The log viewer's reading: where a tail starts, how the bytes become text, the size label, and
// whole files of the sizes that matter.
#include <gtest/gtest.h>

#include <string>

#include "core/LogChannels.h"
#include "tests/support/TestSupport.h"
#include "ui/logic/LogViewer.h"

namespace {

// Written as two bytes so that tests can cut between them, as substr(0, 1) does below.
const std::string kO = "\xC3\xB3";  // "ó" in UTF-8

wxString U(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

TEST(LogViewerFiles, AreTheFourChannelFilesInChoiceOrder) {
    // Needs an entry for each name in LogViewerFiles, in the same order: the loop runs to that
    // list's size and compares by index.
    const LogChannel* channels[] = {&DiagLog, &ArcLog, &PauseLog, &MandoLog};
    for (std::size_t i = 0; i < LogViewerFiles.size(); ++i)
        EXPECT_EQ(LogViewerFiles[i], wxString::FromUTF8(channels[i]->FileName())) << i;
}

// Everything up to the first line feed goes if text follows it. Otherwise only leading
// continuation bytes (0x80 to 0xBF) go, so a single long line is not lost: "\xB3 sin fin\n" keeps
// " sin fin\n".
TEST(CutTailStart, NeverStartsInsideACharacter) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string shown;
    };
    // Some literals are split because a hex escape takes in every hex digit after it: "\xB3abc"
    // would read as one oversized escape.
    const Case cases[] = {
        {"cut inside a character, a line follows", "\xB3n cortada\n[PAUSE]\tpausa " + kO + "k\n",
         "[PAUSE]\tpausa " + kO + "k\n"},
        {"at a line start: the first line still goes", "primera\nsegunda\n", "segunda\n"},
        {"no line feed: past the continuation bytes",
         "\xB3"
         "abc",
         "abc"},
        {"no line feed, three continuation bytes",
         "\x9F\x98\x80"
         "abc",
         "abc"},
        {"only a final line feed: character boundary", "\xB3 sin fin\n", " sin fin\n"},
        {"starts on a whole character", kO + "x", kO + "x"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(CutTailStart(c.bytes)), c.shown) << c.name;
}

// An incomplete character at the very end is dropped and the rest stays UTF-8, but a bad byte
// earlier, such as \xE9 before a space, makes the whole text Latin-1.
TEST(DecodeLogText, DetectsTheEncodingAndDropsACharacterCutAtTheEnd) {
    struct Case {
        const char* name;
        std::string bytes;
        wxString text;
    };
    const Case cases[] = {
        {"UTF-8", "pausa " + kO + "\n", U("pausa ó\n")},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF"
         "a" +
             kO,
         U("aó")},
        {"not UTF-8: Latin-1", "caf\xE9 ok\n", U("café ok\n")},
        {"UTF-8 with its last character half written", "l\xC3\xADnea " + kO.substr(0, 1), U("línea ")},
        {"UTF-8 cut inside a four-byte character", "ok\xF0\x9F\x98", U("ok")},
        {"empty", "", wxString()},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeLogText(c.bytes), c.text) << c.name;
}

// The last argument picks the unit, not the size: 2 MiB shown whole reads 2048.0 KB.
TEST(LogViewerInfoText, TailInMegabytesWholeFileInKilobytes) {
    EXPECT_EQ(LogViewerInfoText(wxT("Zelka_DiagLog.txt"), 5 * 1048576ull, true),
              wxT("Zelka_DiagLog.txt -- 5.0 MB, mostrando el ultimo tramo (~2 MB)"));
    EXPECT_EQ(LogViewerInfoText(wxT("Zelka_ArcLog.txt"), 2 * 1048576ull, false),
              wxT("Zelka_ArcLog.txt -- 2048.0 KB"));
    EXPECT_EQ(LogViewerInfoText(wxT("Zelka_MandoLog.txt"), 0, false), wxT("Zelka_MandoLog.txt -- 0.0 KB"));
}

class ReadLogViewTest : public testing::Test {
protected:
    // Must be declared before chdir, which is built from its path. Members are destroyed in
    // reverse order, so chdir goes first, while this one still exists.
    testsupport::TempDir dir;
    testsupport::ScopedChdir chdir{dir.Path()};
};

TEST_F(ReadLogViewTest, AMissingFileGivesNothing) {
    EXPECT_FALSE(ReadLogView(wxT("Zelka_DiagLog.txt")).has_value());
}

// 5 MiB whose 2 MiB seek point falls on the second byte of an "ó": the view starts at the next
// whole line and is still UTF-8.
TEST_F(ReadLogViewTest, AFiveMebibyteFileShowsItsTailFromAWholeLine) {
    const std::uint64_t length = 5 * 1048576ull;
    const std::uint64_t seek = length - kLogViewerTailBytes;
    // One byte short of the seek point, so the first byte of the "ó" added next lands just before
    // it and the second exactly on it.
    std::string bytes(seek - 1, 'a');
    for (std::size_t k = 99; k < bytes.size(); k += 100) bytes[k] = '\n';
    bytes += kO + " partida\n";
    std::string line = "[PAUSE]\tpausa " + kO + "\n";
    while (bytes.size() + line.size() <= length) bytes += line;
    // Fills up to the exact length with fewer bytes than one line has, so the file ends without a
    // line feed.
    bytes += std::string(length - bytes.size(), 'z');
    ASSERT_EQ(bytes.size(), length);
    testsupport::WriteFile(dir / "Zelka_DiagLog.txt", bytes);

    const std::optional<LogView> view = ReadLogView(wxT("Zelka_DiagLog.txt"));
    ASSERT_TRUE(view.has_value());
    EXPECT_TRUE(view->tail);
    // The length is that of the whole file, not of the tail shown.
    EXPECT_EQ(view->length, length);
    EXPECT_TRUE(view->text.StartsWith(U(line))) << view->text.Left(40).utf8_string();
    // Read as Latin-1, the first byte of each "ó" would show as "Ã".
    EXPECT_EQ(view->text.Find(U("Ã")), wxNOT_FOUND) << "decoded as Latin-1";
    // Skips the one byte of "ó" left after the seek point and the rest of its line.
    EXPECT_EQ(view->text.utf8_string(),
              bytes.substr(seek + kO.size() - 1 + std::string(" partida\n").size()));
}

TEST_F(ReadLogViewTest, AFileOfExactlyTwoMebibytesIsShownWhole) {
    // Two bytes of "ó", the filler and one line feed add up to exactly the limit, the largest size
    // not treated as a tail.
    const std::string bytes = kO + std::string(kLogViewerTailBytes - 3, 'x') + "\n";
    ASSERT_EQ(bytes.size(), kLogViewerTailBytes);
    testsupport::WriteFile(dir / "Zelka_ArcLog.txt", bytes);
    const std::optional<LogView> view = ReadLogView(wxT("Zelka_ArcLog.txt"));
    ASSERT_TRUE(view.has_value());
    EXPECT_FALSE(view->tail);
    EXPECT_EQ(view->length, kLogViewerTailBytes);
    EXPECT_EQ(view->text.utf8_string(), bytes);
    EXPECT_EQ(LogViewerInfoText(wxT("Zelka_ArcLog.txt"), view->length, view->tail),
              wxT("Zelka_ArcLog.txt -- 2048.0 KB"));
}

TEST_F(ReadLogViewTest, AnEmptyFileIsShownEmpty) {
    testsupport::WriteFile(dir / "Zelka_MandoLog.txt", "");
    const std::optional<LogView> view = ReadLogView(wxT("Zelka_MandoLog.txt"));
    // An empty file still gives a view, unlike a missing one, which gives no value.
    ASSERT_TRUE(view.has_value());
    EXPECT_FALSE(view->tail);
    EXPECT_EQ(view->length, 0u);
    EXPECT_TRUE(view->text.empty());
}

}  // namespace
