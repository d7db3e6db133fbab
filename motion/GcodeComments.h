// Comment removal for G-code lines: "( ... )" comments nest, ";" outside them ends the line.
#pragma once

#include <string>
#include <string_view>

std::string StripComments(std::string_view line);

// The same into a buffer the caller reuses (the parser's hot path).
void StripCommentsInto(std::string_view line, std::string& out);
