// Locale-free number text for the plan dump and the plan-test report, appended to a string.
#pragma once

#include <cstdint>
#include <string>

// "%g": six significant digits, trailing zeros dropped, exponent only for extreme magnitudes
// (what a default-formatted stream writes).
void AppendGeneral(std::string& out, double value);
// "%.1f": fixed point with one decimal.
void AppendFixed1(std::string& out, double value);
void AppendInt(std::string& out, std::int64_t value);
