#include "motion/GcodeNumber.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Powers of ten a float (a double) holds exactly.
constexpr float kExactPow10f[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kExactFloatMantissa = std::uint64_t{1} << 24;
constexpr std::uint64_t kExactDoubleMantissa = std::uint64_t{1} << 53;

// The digits of a number as an integer mantissa and the count of its decimals; false when the
// mantissa could leave 64 bits.
struct Decimal {
    bool negative = false;
    std::uint64_t mantissa = 0;
    int scale = 0;
};

bool ReadDecimal(std::string_view text, Decimal& out) {
    std::size_t k = 0;
    out.negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+') ++k;
    if (text.size() - k > 19) return false;  // keeps the mantissa within 64 bits
    std::uint64_t mantissa = 0;
    int scale = 0;
    bool fraction = false;
    for (; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '.') {
            fraction = true;
            continue;
        }
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
        scale += fraction ? 1 : 0;
    }
    out.mantissa = mantissa;
    out.scale = scale;
    return true;
}

// Trailing zeros of the fraction (CAM output pads to four decimals) change nothing.
void DropTrailingZeros(Decimal& d) {
    while (d.scale > 0 && d.mantissa % 10 == 0) {
        d.mantissa /= 10;
        --d.scale;
    }
}

// Most G-code numbers have few significant digits: with an integer mantissa and a power of ten
// both exact, one division is correctly rounded, so the slow general path is rarely needed.
bool FastToFloat(std::string_view text, float& out) {
    Decimal d;
    if (!ReadDecimal(text, d)) return false;
    if (d.mantissa > kExactFloatMantissa || d.scale > 10) DropTrailingZeros(d);
    float value = 0;
    if (d.mantissa <= kExactFloatMantissa && d.scale <= 10) {
        value = static_cast<float>(d.mantissa) / kExactPow10f[d.scale];
    } else if (d.mantissa <= kExactDoubleMantissa && d.scale <= 22) {
        // The double quotient is correctly rounded; narrowing it rounds correctly too unless it
        // lies within one double step of a point halfway between two floats.
        const double wide = static_cast<double>(d.mantissa) / kExactPow10[d.scale];
        const std::uint64_t low = std::bit_cast<std::uint64_t>(wide) & ((std::uint64_t{1} << 29) - 1);
        const std::uint64_t half = std::uint64_t{1} << 28;
        if (low + 1 >= half && low <= half + 1) return false;
        value = static_cast<float>(wide);
    } else {
        return false;
    }
    out = d.negative ? -value : value;
    return true;
}

bool FastToDouble(std::string_view text, double& out) {
    Decimal d;
    if (!ReadDecimal(text, d)) return false;
    if (d.mantissa > kExactDoubleMantissa || d.scale > 22) DropTrailingZeros(d);
    if (d.mantissa > kExactDoubleMantissa || d.scale > 22) return false;
    const double value = static_cast<double>(d.mantissa) / kExactPow10[d.scale];
    out = d.negative ? -value : value;
    return true;
}

// The general path: the nearest value of T; false when it is out of T's finite range.
template <typename T>
bool ReadFixed(std::string_view text, T& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (*first == '+') ++first;
    T value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != last || !std::isfinite(value)) return false;
    out = value;
    return true;
}

}  // namespace

bool GcodeNumberToDouble(std::string_view text, double& out) {
    if (text.empty()) return false;
    return FastToDouble(text, out) || ReadFixed(text, out);
}

bool GcodeNumberToFloat(std::string_view text, float& out) {
    if (text.empty()) return false;
    if (FastToFloat(text, out)) return true;
    float value = 0;
    if (!ReadFixed(text, value) || std::fpclassify(value) == FP_SUBNORMAL) return false;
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
