// How the program list follows the running line: the list stays where it is while the line moves
// on within the rows it shows whole, and turns the page (the line at the top) once the line leaves
// them. A line that moves on within the page then repaints two rows and leaves the scroll bar
// alone; a list that scrolled on every line would repaint every row and lay out its scroll bar
// with each status. Window-free.
#pragma once

#include <cstddef>
#include <optional>

// The first row the list should show for `row` to be seen whole, or nullopt when it already is:
// the list shows rows from `firstShown`, each `rowHeight` pixels high, in `viewHeight` pixels. A
// view too low for one whole row counts as one row.
std::optional<std::size_t> PageTopForRow(std::size_t row, std::size_t firstShown, int rowHeight,
                                         int viewHeight);
