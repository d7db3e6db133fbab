/*
 * Derives the face width from the slider's and answers only on a change: 316 pixels give 100.
 */
#include "ui/logic/JogGlyphWidth.h"

#include <algorithm>

std::optional<int> JogGlyphWidthFor(int sliderWidth, int currentWidth) {
    if (sliderWidth <= 0) return std::nullopt;
    const int width = std::clamp((sliderWidth - 16) / 3, kJogGlyphMinWidth, kJogGlyphMaxWidth);
    if (width == currentWidth) return std::nullopt;
    return width;
}
