/*
 * Finds UI text keys in C++ source by splitting it into tokens and then going over the tokens
 * twice. The first pass reports key-like literals inside calls of the text functions and works out
 * whether each is a format key; the second reports the literals left over whose first component is
 * a known area. The tree scan collects the source files below a root, sorts them and passes each
 * text through the same two passes. Nothing is kept between calls, so results depend on the
 * arguments and the files alone.
 */
#include "tests/core/SourceKeyScan.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace testsupport {

namespace {

// For a String, text holds the characters between the quotes with escapes left as written, and
// line is where the literal starts. A Punct is one character, so "::" gives two tokens.
struct Token {
    enum Kind { Identifier, String, Punct } kind;
    std::string text;
    int line;
};

bool IsIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// A small C++ lexer: comments dropped, string and raw string literals kept, character literals
// and digit separators skipped.
std::vector<Token> Lex(const std::string& s) {
    std::vector<Token> tokens;
    int line = 1;
    size_t i = 0;
    const size_t n = s.size();
    // Needed wherever i jumps over a stretch that may hold line feeds, since the main loop counts
    // just those it meets itself.
    const auto countLines = [&](size_t from, size_t to) {
        line += static_cast<int>(
            std::count(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(to), '\n'));
    };
    while (i < n) {
        const char c = s[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            while (i < n && s[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const size_t end = s.find("*/", i + 2);
            // An unterminated block comment swallows the rest of the text.
            const size_t stop = end == std::string::npos ? n : end + 2;
            countLines(i, stop);
            i = stop;
        } else if (IsIdentChar(c)) {
            // Digits start a word too, so 0x1F comes out as an Identifier; the key search is not
            // affected.
            const size_t start = i;
            while (i < n && IsIdentChar(s[i])) ++i;
            const std::string word = s.substr(start, i - start);
            // The prefix has to be the whole word: in FooR"(x)" the R belongs to a macro or name,
            // and the quote opens an ordinary string.
            const bool rawPrefix =
                !word.empty() && word.back() == 'R' &&
                (word == "R" || word == "u8R" || word == "LR" || word == "uR" || word == "UR");
            if (rawPrefix && i < n && s[i] == '"') {
                // Without an opening parenthesis the raw string cannot be delimited; the break
                // leaves the main loop and the tokens found so far are returned.
                const size_t open = s.find('(', i + 1);
                if (open == std::string::npos) break;
                // The delimiter is part of the closing mark. R"x(a)b)x" looks for )x" and yields
                // a)b, where a search for a bare ) would stop after a.
                const std::string close = ")" + s.substr(i + 1, open - i - 1) + "\"";
                const size_t end = s.find(close, open + 1);
                const size_t stop = end == std::string::npos ? n : end + close.size();
                tokens.push_back({Token::String,
                                  s.substr(open + 1, (end == std::string::npos ? n : end) - open - 1), line});
                // Runs after the push, so the token carries the line where the literal begins
                // rather than the one where it ends.
                countLines(i, stop);
                i = stop;
            } else if (i < n && s[i] == '\'' && std::isdigit(static_cast<unsigned char>(word[0]))) {
                ++i;  // digit separator: 1'000
            } else if (i < n && s[i] == '\'' &&
                       !(word == "L" || word == "u" || word == "U" || word == "u8")) {
                ++i;  // not a literal prefix: treat as part of a number-like word
            } else {
                // A prefix such as L before a quote is stored as a word, and the next turn of the
                // loop handles the literal itself.
                tokens.push_back({Token::Identifier, word, line});
            }
        } else if (c == '"') {
            std::string value;
            ++i;
            while (i < n && s[i] != '"' && s[i] != '\n') {
                // The backslash and the character after it are copied as a pair, so \" does not
                // end the string. The backslash stays in the value, which makes LooksLikeUiKey
                // reject it.
                if (s[i] == '\\' && i + 1 < n) {
                    value += s[i];
                    ++i;
                }
                value += s[i++];
            }
            ++i;
            tokens.push_back({Token::String, value, line});
        } else if (c == '\'') {
            // Character literals yield no token but must be stepped over whole: the quote in '"'
            // would otherwise open a string and shift all string boundaries after it. An escape
            // counts as two characters, so '\'' ends at its third quote.
            ++i;
            while (i < n && s[i] != '\'' && s[i] != '\n') i += (s[i] == '\\') ? 2 : 1;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else {
            tokens.push_back({Token::Punct, std::string(1, c), line});
            ++i;
        }
    }
    return tokens;
}

const char* const kTextFunctions[] = {"Tr", "TrFormat", "SetLabelFromKey", "SetLabelIfChanged",
                                      "ShowMessageKey"};
// Wrappers that leave a literal as it is: wxT("x"), wxS("x"), _T("x").
const char* const kTransparent[] = {"wxT", "wxS", "_T", "wxString", "FromUTF8", "wxASCII_STR"};

// Compares contents, since one side is a std::string. Taking the list by reference keeps its array
// type, which std::begin and std::end need.
bool IsOneOf(const std::string& word, const auto& list) {
    return std::any_of(std::begin(list), std::end(list), [&](const char* w) { return word == w; });
}

// Checked against the last component: "settings.ini" has the shape of a key and is turned down
// here. A key must therefore not end in one of these words, "view.log" for example.
const char* const kFileExtensions[] = {"ini", "txt", "png", "html", "htm",  "lua", "dxf",   "csv", "bin",
                                       "bak", "tmp", "log", "json", "xml",  "nc",  "gcode", "tap", "h",
                                       "cpp", "so",  "exe", "jpg",  "jpeg", "bmp", "ico",   "svg", "md"};

}  // namespace

bool LooksLikeUiKey(const std::string& literal) {
    // This also rules out a leading dot, so the loop needs to look only for doubled and trailing
    // ones.
    if (literal.empty() || !std::islower(static_cast<unsigned char>(literal[0]))) return false;
    size_t dots = 0;
    bool lastWasDot = false;
    for (const char c : literal) {
        if (c == '.') {
            if (lastWasDot) return false;
            ++dots;
            lastWasDot = true;
            continue;
        }
        lastWasDot = false;
        if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
              c == '_'))
            return false;
    }
    // "button" has no dot and "button." ends in one; neither is a key.
    if (dots == 0 || lastWasDot) return false;
    const std::string last = literal.substr(literal.rfind('.') + 1);
    return !IsOneOf(last, kFileExtensions);
}

// Uses found in calls come first and loose literals after them, so the result is not in line
// order. A key used twice appears twice.
std::vector<KeyUse> ScanSourceText(const std::string& source, const std::string& file,
                                   const std::set<std::string>& knownAreas) {
    const std::vector<Token> tokens = Lex(source);
    std::vector<KeyUse> uses;
    std::set<size_t> taken;  // string tokens already reported through a call
    // Written as t + 1 < size so that an empty token list does not underflow and tokens[t + 1]
    // exists.
    for (size_t t = 0; t + 1 < tokens.size(); ++t) {
        if (tokens[t].kind != Token::Identifier || !IsOneOf(tokens[t].text, kTextFunctions)) continue;
        if (tokens[t + 1].text != "(") continue;
        const bool isFormat = tokens[t].text == "TrFormat";
        const bool isLabelFormat = tokens[t].text == "SetLabelIfChanged";
        // The inner loop starts on the opening parenthesis, which takes depth to 1. Commas count
        // only at that depth, so in TrFormat(f(a, b), c) the comma inside f does not move on to
        // the next argument.
        int depth = 0;
        int argument = 0;
        for (size_t u = t + 1; u < tokens.size(); ++u) {
            const Token& tok = tokens[u];
            if (tok.kind == Token::Punct && (tok.text == "(" || tok.text == "{" || tok.text == "[")) {
                ++depth;
            } else if (tok.kind == Token::Punct && (tok.text == ")" || tok.text == "}" || tok.text == "]")) {
                if (--depth == 0) break;
            } else if (tok.kind == Token::Punct && tok.text == "," && depth == 1) {
                ++argument;
            } else if (tok.kind == Token::Punct && tok.text == ";") {
                // A semicolon ends the search, so unbalanced brackets cannot drag in literals from
                // later statements.
                break;
            } else if (tok.kind == Token::String && LooksLikeUiKey(tok.text)) {
                // The key argument of a formatting call: directly in the call or inside wxT(...).
                const bool direct = depth == 1 || (depth == 2 && IsOneOf(tokens[u - 2].text, kTransparent));
                // In SetLabelIfChanged(label, wxT("log.x"), 5) the literal sits at depth 2 with
                // argument 1, and two tokens back is wxT, so it is a format key. Depth 2 implies
                // two brackets after the function name, which keeps u - 2 in range.
                const bool formatted =
                    direct && ((isFormat && argument == 0) || (isLabelFormat && argument == 1));
                uses.push_back({tok.text, file, tok.line, formatted});
                taken.insert(u);
            }
        }
    }
    for (size_t t = 0; t < tokens.size(); ++t) {
        const Token& tok = tokens[t];
        if (tok.kind != Token::String || taken.count(t) || !LooksLikeUiKey(tok.text)) continue;
        // LooksLikeUiKey has already ensured a dot, so find succeeds: "button.run" gives "button".
        // Literals in calls skip this test, so a key of an unknown area is still reported there.
        if (knownAreas.count(tok.text.substr(0, tok.text.find('.'))))
            uses.push_back({tok.text, file, tok.line, false});
    }
    return uses;
}

// A root that does not exist makes the directory iterator throw.
std::vector<KeyUse> ScanSourceTree(const std::filesystem::path& root,
                                   const std::set<std::string>& knownAreas) {
    namespace fs = std::filesystem;
    std::vector<KeyUse> uses;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory()) {
            // Names are compared at any depth below root, but root itself is not tested, so a
            // checkout in a folder called "build" is still scanned.
            const bool skip = name.starts_with(".") || name.starts_with("build") || name == "tests" ||
                              name == "resources" || name == "cmake" || name == "scripts" ||
                              name == "third_party" || name == "external" || name == "_deps";
            if (skip) it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (ext == ".cpp" || ext == ".h" || ext == ".hpp" || ext == ".cc") files.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes the list of uses the same on each run.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        // A file that cannot be opened gives an empty text and so no uses, without an error.
        text << in.rdbuf();
        const std::vector<KeyUse> found =
            ScanSourceText(text.str(), fs::relative(path, root).generic_string(), knownAreas);
        uses.insert(uses.end(), found.begin(), found.end());
    }
    return uses;
}

}  // namespace testsupport
