#include "motion/NumberText.h"

#include <charconv>

namespace {

// Large enough for any double in either format (fixed with one decimal of 1e308 included).
constexpr int kBufferSize = 400;

template <typename... Args>
void AppendChars(std::string& out, Args... args) {
    char buffer[kBufferSize];
    const std::to_chars_result result = std::to_chars(buffer, buffer + kBufferSize, args...);
    out.append(buffer, result.ptr);
}

}  // namespace

void AppendGeneral(std::string& out, double value) {
    AppendChars(out, value, std::chars_format::general, 6);
}

void AppendFixed1(std::string& out, double value) {
    AppendChars(out, value, std::chars_format::fixed, 1);
}

void AppendInt(std::string& out, std::int64_t value) {
    AppendChars(out, value);
}
