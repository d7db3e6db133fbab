// The width of the jog buttons' faces, which follows the jog override slider under them.
#pragma once

#include <optional>

inline constexpr int kJogGlyphMinWidth = 66;
inline constexpr int kJogGlyphMaxWidth = 200;

// The face width for a slider `sliderWidth` pixels wide: a third of it less the grid's gaps
// ((w - 16) / 3), held to 66..200; nullopt when the slider has no width yet or the faces already
// have that width (nothing to redraw).
std::optional<int> JogGlyphWidthFor(int sliderWidth, int currentWidth);
