/*
 * Searches for a point size and line split that let a text fit a given area. FitBannerText chooses
 * one split up front, then tries sizes in a fixed order and returns the first that fits, with
 * OneLine and TwoLines doing the measuring through the caller's function.
 */
#include "ui/logic/BannerFit.h"

#include <algorithm>

namespace {

struct Split {
    wxString first;
    wxString second;
    bool found = false;
};

// The split at a space whose longer half is the shortest in characters: a good guess at the
// narrowest pair without measuring every candidate.
Split SplitNearTheMiddle(const wxString& text) {
    Split best;
    // Longer than either half can be, so the first usable split is always taken.
    size_t bestLonger = text.length() + 1;
    for (size_t i = 0; i < text.length(); ++i) {
        if (text[i] != ' ') continue;
        wxString first = text.substr(0, i);
        wxString second = text.substr(i + 1);
        first.Trim(true);
        second.Trim(false);
        // A space at either end of the text leaves one half empty and is no split.
        if (first.empty() || second.empty()) continue;
        const size_t longer = std::max(first.length(), second.length());
        // On a tie the earlier space stays. "one two three" gives 3 and 9, then 7 and 5, so it
        // splits into "one two" and "three".
        if (longer < bestLonger) {
            bestLonger = longer;
            best = {std::move(first), std::move(second), true};
        }
    }
    return best;
}

BannerFit OneLine(const wxString& text, int pointSize, const MeasureText& measure) {
    const TextExtent extent = measure(text, pointSize);
    return {pointSize, {text}, extent.width, extent.height};
}

BannerFit TwoLines(const Split& split, int pointSize, const MeasureText& measure) {
    const TextExtent a = measure(split.first, pointSize);
    const TextExtent b = measure(split.second, pointSize);
    return {pointSize, {split.first, split.second}, std::max(a.width, b.width), std::max(a.height, b.height)};
}

}  // namespace

BannerFit FitBannerText(const wxString& text, int width, int height, int pointSize,
                        const MeasureText& measure) {
    // A space is measured so that an empty banner still reports a line height.
    if (text.empty()) return {pointSize, {}, 0, measure(wxString(" "), pointSize).height};
    if (width <= 0 || height <= 0) return OneLine(text, pointSize, measure);
    const Split split = SplitNearTheMiddle(text);
    // A banner whose own size is under the smallest keeps that size as its floor, so text is never
    // enlarged.
    const int floor = std::min(pointSize, kBannerSmallestPointSize);
    // A line a little smaller reads better than two; two lines better than a much smaller one.
    const int slightlySmaller = std::max(floor, pointSize - 2);
    // From 14 points the order is one line at 14, 13, 12, two lines at 14 down to 8, then one line
    // at 11 down to 8. Single lines are checked for width only.
    for (int size = pointSize; size >= slightlySmaller; --size) {
        BannerFit line = OneLine(text, size, measure);
        if (line.width <= width) return line;
    }
    // The size starts again from the top, since each half is narrower than the whole line.
    for (int size = pointSize; split.found && size >= floor; --size) {
        BannerFit pair = TwoLines(split, size, measure);
        if (pair.width <= width && 2 * pair.lineHeight <= height) return pair;
    }
    for (int size = slightlySmaller - 1; size >= floor; --size) {
        BannerFit line = OneLine(text, size, measure);
        if (line.width <= width) return line;
    }
    // Nothing fitted: the result may exceed the area, and the caller must cope with that.
    return split.found ? TwoLines(split, floor, measure) : OneLine(text, floor, measure);
}
