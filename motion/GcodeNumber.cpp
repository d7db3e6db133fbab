#include "motion/GcodeNumber.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Powers of ten a float holds exactly.
constexpr float kExactPow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr std::uint32_t kExactMantissa = 1u << 24;

// Most G-code numbers have few digits: with an integer mantissa and a power of ten both exact
// as floats, one division is correctly rounded, so the slow general path is rarely needed.
bool FastToFloat(std::string_view text, float& out) {
    std::size_t k = 0;
    const bool negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+') ++k;
    std::uint32_t mantissa = 0;
    int fractionDigits = -1;  // -1 until the point is seen
    for (; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '.') {
            fractionDigits = 0;
            continue;
        }
        mantissa = mantissa * 10 + static_cast<std::uint32_t>(c - '0');
        if (mantissa > kExactMantissa) return false;
        if (fractionDigits >= 0 && ++fractionDigits > 10) return false;
    }
    const int scale = fractionDigits < 0 ? 0 : fractionDigits;
    const float value = static_cast<float>(mantissa) / kExactPow10[scale];
    out = negative ? -value : value;
    return true;
}

}  // namespace

bool GcodeNumberToFloat(std::string_view text, float& out) {
    if (text.empty()) return false;
    if (FastToFloat(text, out)) return true;
    const char* first = text.data();
    const char* last = first + text.size();
    if (*first == '+') ++first;
    float value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != last) return false;
    if (!std::isfinite(value) || std::fpclassify(value) == FP_SUBNORMAL) return false;
    if (value == 0 && text.find_first_of("123456789") != std::string_view::npos) return false;
    out = value;
    return true;
}

bool NarrowToFloat(double value, float& out) {
    // Rounding may still carry a value just above the largest float to infinity.
    if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max()))) return false;
    const auto narrowed = static_cast<float>(value);
    if (!std::isfinite(narrowed)) return false;
    out = narrowed;
    return true;
}

bool TruncateToInt32(float value, std::int32_t& out) {
    const double t = std::trunc(static_cast<double>(value));
    if (!(t >= std::numeric_limits<std::int32_t>::min() && t <= std::numeric_limits<std::int32_t>::max())) {
        return false;
    }
    out = static_cast<std::int32_t>(t);
    return true;
}
