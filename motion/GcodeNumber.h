// Number conversion for G-code words.
#pragma once

#include <cstdint>
#include <string_view>

// The number (as the word scanner delimits it: sign, digits, point) as the nearest 32-bit
// float; false when a float cannot hold it (too large, or non-zero and below the smallest
// normal float).
bool GcodeNumberToFloat(std::string_view text, float& out);

// The same number as the nearest double (the value as written, for decisions the float storage
// would blur); false when it is not finite.
bool GcodeNumberToDouble(std::string_view text, double& out);

// The double as the nearest float; false when it is not finite or beyond the float range.
bool NarrowToFloat(double value, float& out);

// The value truncated toward zero; false outside the 32-bit signed range.
bool TruncateToInt32(float value, std::int32_t& out);
