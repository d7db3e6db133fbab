/*
 * Turns the page only for a row not shown whole: 105 pixels of 20-pixel rows hold 5.
 */
#include "ui/logic/ListFollow.h"

#include <algorithm>

std::optional<std::size_t> PageTopForRow(std::size_t row, std::size_t firstShown, int rowHeight,
                                         int viewHeight) {
    const std::size_t whole =
        rowHeight > 0 ? static_cast<std::size_t>(std::max(1, viewHeight / rowHeight)) : std::size_t{1};
    // Testing the order first keeps the unsigned difference from wrapping.
    if (row >= firstShown && row - firstShown < whole) return std::nullopt;
    return row;
}
