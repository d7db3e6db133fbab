/*
 * Formats into a stack buffer first; longer text is formatted again, straight into a string of the
 * measured length.
 */
#include "core/PrintfText.h"

#include <cstdio>

std::string PrintfTextV(const char* format, std::va_list args) {
    char small[256];
    std::va_list again;
    // The first vsnprintf uses up args, so the second pass needs this copy.
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    std::string out;  // stays empty on an encoding error
    // 255 bytes still fit with the terminator; 256 take the second pass.
    if (length > 0 && static_cast<std::size_t>(length) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(length));
    } else if (length > 0) {
        out.resize(static_cast<std::size_t>(length));
        std::vsnprintf(out.data(), out.size() + 1, format, again);
    }
    va_end(again);
    return out;
}

std::string PrintfText(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string out = PrintfTextV(format, args);
    va_end(args);
    return out;
}
