// The shipped UI text files against each other, against the keys the sources use and against
// the format table. Other work adds keys all the time: every failure names the key and where.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/UiTextFormat.h"
#include "core/UiTexts.h"
#include "tests/core/SourceKeyScan.h"

namespace {

namespace fs = std::filesystem;
using testsupport::KeyUse;

// The order matters for messages: the first of these files that has a key is the one the others
// are compared with.
const char* const kFiles[] = {"ui_en.ini", "ui_es.ini", "ui_fr.ini"};

// The line number is kept only so that failures can point to the place.
struct Entry {
    wxString text;
    int line = 0;
};

struct ShippedFile {
    std::string name;
    std::map<std::string, Entry> entries;
};

// The root comes from the build as a macro, so the texts are read from the source tree whatever
// the working folder is.
fs::path Root() {
    return fs::path(ZELKA_SOURCE_DIR);
}

// No value means that the formatter refuses the text, which is not the same as an empty list of
// kinds; that one prints as a pair of quotes.
std::string Describe(const std::optional<std::string>& kinds) {
    return kinds ? "\"" + *kinds + "\"" : std::string("(a conversion the formatter refuses)");
}

// Reads the text files anew for each test and keeps them separately, along with the union of their
// keys. A key in just one file is thus still looked up in the others.
class ShippedUiTexts : public ::testing::Test {
protected:
    std::vector<ShippedFile> files;
    std::set<std::string> allKeys;

    void SetUp() override {
        for (const char* name : kFiles) {
            ShippedFile file;
            file.name = name;
            const fs::path path = Root() / "resources" / name;
            wxString content;
            // A fatal failure in SetUp keeps the test body from running, so no test compares
            // half-loaded files.
            ASSERT_TRUE(ReadUiTextFile(wxString::FromUTF8(path.string()), content))
                << path << " is missing or not UTF-8";
            ParseUiTextLines(content, [&](const wxString& key, const wxString& text, int line) {
                const std::string k = key.utf8_string();
                // Insert leaves an existing entry alone, so for a repeated key the iterator points
                // to the first text and its line can be named in the failure.
                const auto [it, fresh] = file.entries.insert({k, Entry{text, line}});
                if (!fresh)
                    ADD_FAILURE() << "resources/" << name << ":" << line << ": key \"" << k
                                  << "\" already given on line " << it->second.line
                                  << " (a merge left two texts; keep one)";
                allKeys.insert(k);
            });
            // The file is moved only after the parse, because the callback above fills it by
            // reference.
            files.push_back(std::move(file));
        }
    }

    // Joins the names of the files that lack the key, such as "ui_es.ini, ui_fr.ini"; an empty
    // result means that all have it.
    std::string Missing(const std::string& key) const {
        std::string out;
        for (const ShippedFile& f : files)
            if (!f.entries.count(key)) out += (out.empty() ? "" : ", ") + f.name;
        return out;
    }

    // Gives the scanner the first parts of keys to look for. The fixed names keep an area in the
    // scan even if no text file has a key in it any more, and the shipped keys add new areas by
    // themselves.
    std::set<std::string> Areas() const {
        std::set<std::string> areas = {"about", "banner", "button",  "caption",  "choice", "dialog", "diag",
                                       "jog",   "log",    "message", "settings", "tab",    "units",  "warn"};
        // The key dialog.units_saved.caption gives dialog; a key without a dot is taken whole.
        for (const std::string& key : allKeys) areas.insert(key.substr(0, key.find('.')));
        return areas;
    }
};

TEST_F(ShippedUiTexts, EveryFileHasEveryKey) {
    for (const std::string& key : allKeys) {
        const std::string missing = Missing(key);
        EXPECT_TRUE(missing.empty()) << "key \"" << key << "\" is missing from resources/" << missing;
    }
}

TEST_F(ShippedUiTexts, NoEmptyTexts) {
    for (const ShippedFile& f : files)
        for (const auto& [key, entry] : f.entries)
            EXPECT_FALSE(entry.text.empty()) << "resources/" << f.name << ":" << entry.line << ": key \""
                                             << key << "\" has an empty text (the screen would show the key)";
}

// Each key's conversions agree across the three files and, for formatted keys, with the kinds
// the code passes (core/UiTextFormat.cpp).
TEST_F(ShippedUiTexts, ConversionsAgree) {
    for (const std::string& key : allKeys) {
        // No value here means that the key has no row in the format table; its texts are then only
        // compared with each other.
        const std::optional<std::string> wanted = FormattedKeyKinds(wxString::FromUTF8(key));
        // The outer level tells whether a file with this key has been seen, the inner one whether
        // the formatter accepted its text. With a single level, a refused first text would look
        // like none seen yet.
        std::optional<std::optional<std::string>> first;
        std::string firstFile;
        for (const ShippedFile& f : files) {
            const auto it = f.entries.find(key);
            // A missing key is the business of EveryFileHasEveryKey and is not reported twice.
            if (it == f.entries.end()) continue;
            const std::optional<std::string> kinds = UiFormatKinds(it->second.text);
            const std::string where = "resources/" + f.name + ":" + std::to_string(it->second.line);
            if (wanted) {
                // A refused text has no kinds and so fails here as well.
                EXPECT_EQ(kinds, wanted)
                    << where << ": \"" << key << "\" has argument kinds " << Describe(kinds)
                    << " but the code formats it with \"" << *wanted << "\" (i integer, f floating, s text)";
            }
            if (!first) {
                first = kinds;
                firstFile = f.name;
            } else {
                EXPECT_EQ(kinds, *first)
                    << where << ": \"" << key << "\" has argument kinds " << Describe(kinds) << " but "
                    << firstFile << " has " << Describe(*first);
            }
        }
    }
}

TEST_F(ShippedUiTexts, FormatTableKeysAreShipped) {
    for (const FormattedKeyRow& row : FormattedKeyTable())
        EXPECT_TRUE(allKeys.count(row.key))
            << "format table key \"" << row.key << "\" (core/UiTextFormat.cpp) is in no resources/ui_*.ini";
}

TEST_F(ShippedUiTexts, EveryKeyTheSourcesUseIsShipped) {
    const std::vector<KeyUse> uses = testsupport::ScanSourceTree(Root(), Areas());
    // Without this, a wrong root or a scan that finds nothing would let the loop below pass
    // without checking a key.
    ASSERT_FALSE(uses.empty()) << "the scan of " << Root() << " found no key at all";
    std::set<std::string> reported;
    for (const KeyUse& use : uses) {
        const std::string missing = Missing(use.key);
        // The insert succeeds only the first time, so a missing key used in many places is
        // reported once, at its first use.
        if (!missing.empty() && reported.insert(use.key).second)
            ADD_FAILURE() << use.file << ":" << use.line << ": key \"" << use.key
                          << "\" is missing from resources/" << missing;
        // Independent of the check above, and reported at every such use.
        if (use.formatted && !FormattedKeyKinds(wxString::FromUTF8(use.key)))
            ADD_FAILURE() << use.file << ":" << use.line << ": key \"" << use.key
                          << "\" is formatted but has no row in the format table of core/UiTextFormat.cpp "
                             "(its texts are not checked against its arguments when they load)";
    }
}

// The scanner itself: what counts as a key use and what does not.
TEST(SourceKeyScan, FindsKeysInCallsAndTables) {
    const std::string source = R"src(
#include "core/UiTexts.h"
// Tr("button.in_comment") is no use
/* "banner.in_block_comment" */
static const char* const kItems[] = {"choice.input.limits", "settings.ini", "Zelka build "};
void F(wxWindow* w) {
    SetLabelFromKey(w, ok ? "button.resume" : "button.pause");
    const int big = 1'000'000;
    const char quote = '"';
    wxString a = Tr("newarea.only_through_a_call");
    wxString b = TrFormat(wxT("log.mcode_send_error"), 30);
    SetLabelIfChanged(w, "banner.connected_firmware", 1u, 2u);
    ShowMessageKey(this, "message.controller_not_found",
                   "caption.controller_not_found", wxOK);
    wxString c = R"(tab.raw)";
    wxString d = "unknownarea.not_a_call";
    wxString e = "banner.dotted.Upper";
    wxString f = Tr("plain words");
}
)src";
    // The areas message, caption and newarea are left out on purpose: their keys can be found only
    // through the calls that take them.
    const std::vector<KeyUse> uses =
        testsupport::ScanSourceText(source, "x.cpp", {"banner", "button", "choice", "tab", "log"});
    std::map<std::string, std::pair<int, bool>> found;
    for (const KeyUse& use : uses) found[use.key] = {use.line, use.formatted};
    // The flag is true for the two keys that are followed by values to format. The caption and
    // wxOK after the message key are not such values, so it stays false there.
    const std::map<std::string, std::pair<int, bool>> expected = {
        {"choice.input.limits", {5, false}},
        {"button.resume", {7, false}},
        {"button.pause", {7, false}},
        {"newarea.only_through_a_call", {10, false}},
        {"log.mcode_send_error", {11, true}},
        {"banner.connected_firmware", {12, true}},
        {"message.controller_not_found", {13, false}},
        {"caption.controller_not_found", {14, false}},
        {"tab.raw", {15, false}},
    };
    EXPECT_EQ(found, expected);
}

TEST(SourceKeyScan, LooksLikeUiKey) {
    for (const char* key : {"button.run", "dialog.units_saved.caption", "banner.jog_step_x10", "a.b"})
        EXPECT_TRUE(testsupport::LooksLikeUiKey(key)) << key;
    // Names such as settings.ini and trazado.dxf have the same lower-case dotted shape as a.b, so
    // shape alone does not make a key. The others fail on a capital, an empty part, a missing dot,
    // a space or a percent sign.
    for (const char* text :
         {"settings.ini", "settings.ini.bak", "about_en.html", "M%d.lua", "Button.run", "button", "button.",
          ".run", "button..run", "button.Run", "trazado.dxf", "a b.c"})
        EXPECT_FALSE(testsupport::LooksLikeUiKey(text)) << text;
}

}  // namespace
