// A problem found while reading a G-code program, as the caller shows it to the operator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class GcodeProblemKind {
    ArcError,            // an arc that cannot be resolved or would need too many chords
    ArcEndOffCircle,     // an I/J arc whose end is not on its circle
    Unsupported,         // a G code the console does not run
    MachineMoveIgnored,  // a G53 line with axis words: not executed (the program still loads)
    TextIgnored,         // text the word pattern cannot read: ignored (the program still loads)
    LineTooLong,
    FileUnreadable,
    NumberOutOfRange,
};

struct GcodeProblem {
    GcodeProblemKind kind = GcodeProblemKind::ArcError;
    bool rejectsProgram = true;         // false only for notices; the program then loads
    std::string key;                    // UI text key
    std::vector<std::int32_t> numbers;  // the integers the key's placeholders take, in order
    std::string path;                   // the file, for FileUnreadable (the key's one text placeholder)
    std::string text;                   // ready-made English text of the problem
};
