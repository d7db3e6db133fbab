/*
 * Parses a typed line number and scans the segments from the front for the place to start.
 */
#include "job/logic/RunFromLine.h"

#include "link/SettingsNumbers.h"

std::optional<long long> ParseProgramLine(const wxString& text) {
    return ParseSettingInteger(text.utf8_string());
}

std::uint32_t FromLineStartIndex(const std::vector<MotionSegment>& segments, long long line) {
    for (std::size_t k = 0; k < segments.size(); ++k)
        if (segments[k].sourceIndex >= line) return static_cast<std::uint32_t>(k);
    return static_cast<std::uint32_t>(segments.size());
}
