// The UI text file format and the layering of English under the chosen language.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/UiTexts.h"
#include "tests/support/TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Collects the callback's pairs in a vector rather than a map, so that order and repeated keys
// stay visible to the tests. The callback's third argument is ignored.
Entries Parse(const std::string& utf8) {
    Entries out;
    ParseUiTextLines(wxString::FromUTF8(utf8), [&](const wxString& key, const wxString& text, int) {
        out.emplace_back(key.utf8_string(), text.utf8_string());
    });
    return out;
}

struct LineCase {
    const char* name;
    std::string content;
    Entries expected;
};

// GoogleTest finds this overload by argument type and prints the name in place of the raw bytes of
// the content.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class UiTextLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(UiTextLines, Parse) {
    // Comparing whole vectors also catches surplus, missing or reordered entries.
    EXPECT_EQ(Parse(GetParam().content), GetParam().expected);
}

// The key loses its trailing blanks but keeps leading ones, and so does the text: "key   =  text
// \t" gives "key" and "  text". The first equals sign that has something before it splits the
// line, so "k=a=b" gives "a=b", while a line with nothing but blanks before the sign is dropped.
// Comment marks count only in the first column.
INSTANTIATE_TEST_SUITE_P(
    Format, UiTextLines,
    ::testing::Values(LineCase{"plain", "a.b=Text\n", {{"a.b", "Text"}}},
                      LineCase{"comments_in_first_column", "# c\n; c\na=1\n", {{"a", "1"}}},
                      LineCase{"indented_semicolon_is_a_key", "  ;x=y\n", {{"  ;x", "y"}}},
                      LineCase{"spaces_around_equals", "key   =  text   \t\n", {{"key", "  text"}}},
                      LineCase{"leading_equals_skipped", "=text\nb=2\n", {{"b", "2"}}},
                      LineCase{"second_equals_in_text", "k=a=b\n", {{"k", "a=b"}}},
                      LineCase{"no_equals_skipped", "just words\n", {}},
                      LineCase{"blank_key_skipped", "   =x\n", {}},
                      LineCase{"escape_becomes_line_feed", "k=one\\ntwo\n", {{"k", "one\ntwo"}}},
                      LineCase{"lone_backslash_stays", "k=a\\b\\\n", {{"k", "a\\b\\"}}},
                      LineCase{"crlf", "a=1\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}},
                      LineCase{"last_line_without_newline", "a=1\nb=2", {{"a", "1"}, {"b", "2"}}},
                      LineCase{"empty_text_kept", "k=\n", {{"k", ""}}},
                      LineCase{"later_line_repeats", "k=1\nk=2\n", {{"k", "1"}, {"k", "2"}}},
                      LineCase{"non_breaking_space_not_trimmed", "k=x\xC2\xA0\n", {{"k", "x\xC2\xA0"}}},
                      LineCase{"utf8_text", "k=Calibraci\xC3\xB3n\n", {{"k", "Calibraci\xC3\xB3n"}}}),
    [](const ::testing::TestParamInfo<LineCase>& param) { return std::string(param.param.name); });

TEST(UiTextFile, ByteOrderMarkIsDropped) {
    TempDir dir;
    // The literal is split because f is a hex digit: written in one piece, \xBF would run on into
    // "first".
    WriteFile(dir / "a.ini",
              "\xEF\xBB\xBF"
              "first=1\n");
    UiTextTable table;
    LoadIniInto(wxString::FromUTF8((dir / "a.ini").string()), table);
    ASSERT_EQ(table.size(), 1u);
    // Were the mark kept, it would become part of the first key and a lookup of "first" would
    // miss.
    EXPECT_EQ(table.begin()->first, "first");
}

TEST(UiTextFile, UnreadableFilesLoadNothing) {
    TempDir dir;
    // 0xF3 is a Latin-1 letter; in UTF-8 it opens a four-byte sequence, which the n after it
    // breaks, so the file is not valid UTF-8.
    WriteFile(dir / "latin1.ini", "k=Calibraci\xF3n\n");
    // One table takes all four loads, so finding it empty at the end shows that none of them added
    // anything.
    UiTextTable table;
    LoadIniInto(wxString::FromUTF8((dir / "latin1.ini").string()), table);
    LoadIniInto(wxString::FromUTF8((dir / "missing.ini").string()), table);
    LoadIniInto(wxString(), table);
    LoadIniInto(wxString::FromUTF8(dir.Path().string()), table);  // a folder
    EXPECT_TRUE(table.empty());
}

// UiTexts is a global table that outlives each test, so it is cleared afterwards to keep one
// test's texts out of the next. The folder is new for each test.
class UiTextLayering : public ::testing::Test {
protected:
    TempDir dir;
    // Returns the full path, ready to hand to LoadUiTextsFrom.
    wxString Write(const std::string& name, const std::string& content) {
        WriteFile(dir / name, content);
        return wxString::FromUTF8((dir / name).string());
    }
    void TearDown() override { UiTexts.clear(); }
};

TEST_F(UiTextLayering, LanguageOverEnglish) {
    const wxString en = Write("ui_en.ini", "a=English A\nb=English B\nc=English C\n");
    // "b=" is an entry with an empty text, not a missing one. It replaces the English text, and Tr
    // then shows the key, so a translator who has no text yet must leave the line out.
    const wxString es = Write("ui_es.ini", "a=Espa\xC3\xB1ol A\nb=\n");
    // The returned list names refused texts; these have no conversions, so none is refused.
    EXPECT_TRUE(LoadUiTextsFrom(en, es).empty());
    EXPECT_EQ(Tr("a"), wxString::FromUTF8("Espa\xC3\xB1ol A"));
    EXPECT_EQ(Tr("b"), "b") << "an empty translation hides the English text";
    EXPECT_EQ(Tr("c"), "English C") << "a key the translation lacks keeps its English text";
    EXPECT_EQ(Tr("zzz"), "zzz");

    // An empty language path loads English alone.
    LoadUiTextsFrom(en, wxString());
    EXPECT_EQ(Tr("a"), "English A") << "loading empties the table first";
}

TEST_F(UiTextLayering, MissingFilesLeaveWhatTheOtherGave) {
    const wxString fr = Write("ui_fr.ini",
                              "a=Fran\xC3\xA7"
                              "ais\n");
    // The English file is missing, and the French one must still load.
    LoadUiTextsFrom(wxString::FromUTF8((dir / "none.ini").string()), fr);
    EXPECT_EQ(Tr("a"), wxString::FromUTF8("Fran\xC3\xA7"
                                          "ais"));
    // With no file to read, the table can only end up empty if loading clears the French text
    // first.
    LoadUiTextsFrom(wxString(), wxString());
    EXPECT_TRUE(UiTexts.empty());
}

// A text whose conversions do not fit what the code passes never reaches the formatter: a
// translation falls back to English, an English text to the key.
TEST_F(UiTextLayering, MismatchedFormatsFallBack) {
    // The code passes a number for banner.running_from_line, so %s is wrong in both files and only
    // the key remains. For log.mcode_send_error just the translation is wrong, so the English text
    // stands. button.run is not a formatted key, so its stray percent signs do no harm.
    const wxString en = Write("ui_en.ini",
                              "log.mcode_send_error=M%d failed\n"
                              "banner.running_from_line=From line %s\n"
                              "message.macro_failed=Macro %s failed\n"
                              "button.run=Run 100%\n");
    const wxString fr = Write("ui_fr.ini",
                              "log.mcode_send_error=M%s a \xC3\xA9"
                              "chou\xC3\xA9\n"
                              "banner.running_from_line=Depuis %s\n"
                              "message.macro_failed=La macro %s a \xC3\xA9"
                              "chou\xC3\xA9\n"
                              "button.run=Lancer %n\n");
    const std::vector<wxString> refused = LoadUiTextsFrom(en, fr);
    EXPECT_EQ(Tr("log.mcode_send_error"), "M%d failed");
    EXPECT_EQ(TrFormat("log.mcode_send_error", 30), "M30 failed");
    EXPECT_EQ(Tr("banner.running_from_line"), "banner.running_from_line");
    // The text is now the key itself, which has no conversion for the 12, so TrFormat returns the
    // key as well.
    EXPECT_EQ(TrFormat("banner.running_from_line", 12), "banner.running_from_line");
    EXPECT_EQ(TrFormat("message.macro_failed", wxString("M100")),
              wxString::FromUTF8("La macro M100 a \xC3\xA9"
                                 "chou\xC3\xA9"));
    EXPECT_EQ(Tr("button.run"), "Lancer %n") << "texts shown unformatted are not checked";
    // Each entry is the file name and the key. Order counts in this comparison: refusals from the
    // English file come before those from the translation.
    const std::vector<wxString> expected = {"ui_en.ini: banner.running_from_line",
                                            "ui_fr.ini: log.mcode_send_error",
                                            "ui_fr.ini: banner.running_from_line"};
    EXPECT_EQ(refused, expected);
}

TEST(UiTextFiles, LanguageChoice) {
    const auto all = [](const wxString& name) { return "/r/" + name; };
    const auto onlyEnglish = [](const wxString& name) {
        return name == "ui_en.ini" ? "/r/" + name : wxString();
    };
    struct Case {
        int language;
        bool allFound;
        const char* english;
        const char* chosen;
    };
    // Language 0 is English and needs no second file; 7 is unknown and is treated alike. In the
    // last row Spanish is chosen but not found, so the English path is expected in both places.
    for (const Case& c : {Case{0, true, "/r/ui_en.ini", ""}, Case{1, true, "/r/ui_en.ini", "/r/ui_es.ini"},
                          Case{2, true, "/r/ui_en.ini", "/r/ui_fr.ini"}, Case{7, true, "/r/ui_en.ini", ""},
                          Case{1, false, "/r/ui_en.ini", "/r/ui_en.ini"}}) {
        const UiTextFiles files =
            c.allFound ? ChooseUiTextFiles(c.language, all) : ChooseUiTextFiles(c.language, onlyEnglish);
        EXPECT_EQ(files.english, c.english) << c.language;
        EXPECT_EQ(files.language, c.chosen) << c.language;
    }
}

}  // namespace
