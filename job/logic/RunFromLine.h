// Run from a line, free of the window: the typed line number and where feeding starts.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "motion/MotionSegment.h"

// The line number typed into the line entry (base 10); nullopt when it is no number.
std::optional<long long> ParseProgramLine(const wxString& text);
// The first segment of line n or of the first line after it that has one (a comment-only line
// has none); the buffer size when no segment is left.
std::uint32_t FromLineStartIndex(const std::vector<MotionSegment>& segments, long long line);
