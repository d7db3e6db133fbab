/*
 * Lists the words of a text by running one shared, case-insensitive regular expression over it
 * repeatedly, each search resuming after the previous match.
 */
#include "motion/GcodeWordPattern.h"

#include <cctype>

const std::regex& GcodeWordPattern() {
    static const std::regex pattern(R"(([ABNGXYZFIJMPSTR])\s*([+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)))",
                                    std::regex::ECMAScript | std::regex::icase);
    return pattern;
}

std::vector<GcodeWord> RegexGcodeWords(std::string_view text) {
    std::vector<GcodeWord> words;
    using Iterator = std::regex_iterator<std::string_view::const_iterator>;
    for (Iterator it(text.begin(), text.end(), GcodeWordPattern()), end; it != end; ++it) {
        const auto& m = *it;
        GcodeWord word;
        word.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*m[1].first)));
        // The number is a view into the caller's text, so it is valid only as long as that text;
        // start keeps its default 0.
        word.number = text.substr(static_cast<std::size_t>(m[2].first - text.begin()),
                                  static_cast<std::size_t>(m[2].length()));
        words.push_back(word);
    }
    return words;
}
