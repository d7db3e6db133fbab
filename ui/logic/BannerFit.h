// How the run strip's banner shows a text longer than the banner is wide: at the largest point
// size from the banner's own down to a floor at which the text fits, on one line or split into
// two, so that a message such as the emergency stop's "release it and press Reset" is read whole.
#pragma once

#include <wx/string.h>

#include <functional>
#include <vector>

struct TextExtent {
    int width = 0;
    int height = 0;
};

// The extent of a text in the banner's font at a point size.
using MeasureText = std::function<TextExtent(const wxString& text, int pointSize)>;

struct BannerFit {
    int pointSize = 0;
    std::vector<wxString> lines;  // one or two; empty for an empty text
    int width = 0;                // of the widest line
    int lineHeight = 0;
    bool operator==(const BannerFit&) const = default;
};

inline constexpr int kBannerSmallestPointSize = 8;

// The first that fits `width` (and, for two lines, `height`): one line at `pointSize` or up to two
// points smaller; two lines, split at the space that makes the longer half shortest, from
// `pointSize` down to the floor; one line at the smaller sizes down to the floor. When nothing
// fits, the split (or the line, when there is no space) at the floor, to be centred and clipped;
// when the space is not known yet (a width or height of 0 or less), one line at `pointSize`.
BannerFit FitBannerText(const wxString& text, int width, int height, int pointSize,
                        const MeasureText& measure);
