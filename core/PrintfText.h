// printf-style formatting into a std::string, whatever the length (C locale: a point for decimals).
#pragma once

#include <cstdarg>
#include <string>

__attribute__((format(printf, 1, 2))) std::string PrintfText(const char* format, ...);
__attribute__((format(printf, 1, 0))) std::string PrintfTextV(const char* format, std::va_list args);
