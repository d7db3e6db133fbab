/*
 * Copies the characters outside comments in one pass, counting open parentheses.
 */
#include "motion/GcodeComments.h"

void StripCommentsInto(std::string_view line, std::string& out) {
    out.clear();
    int depth = 0;
    for (char c : line) {
        if (c == '(') {
            ++depth;
        } else if (depth <= 0) {
            if (c == ';') break;
            // A stray ')' is kept; an unclosed '(' drops everything after it.
            out.push_back(c);
        } else if (c == ')') {
            --depth;
        }
    }
}

std::string StripComments(std::string_view line) {
    std::string out;
    StripCommentsInto(line, out);
    return out;
}
