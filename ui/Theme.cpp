/*
 * Defines the palette as global constants and computes further colours from a given one.
 * ScaleColour and MixColours work per channel and pass each result through ClampChannel, so a
 * large factor cannot wrap a channel round; TextColourForFill decides by Luminance. Alpha is not
 * carried over, as results are built from red, green and blue alone.
 */
#include "ui/Theme.h"

#include <cmath>

// Constructed at program start: global initialisers in other files must not read these, as the
// order between files is unspecified.
const wxColour ThemePageBackground(214, 220, 228);
const wxColour ThemeWhite(255, 255, 255);
const wxColour ThemeSectionFill(226, 234, 247);
const wxColour ThemeBorder(183, 192, 206);
const wxColour ThemeTextDark(31, 42, 55);
const wxColour ThemeTextMuted(107, 119, 133);
const wxColour ThemeAccentBlue(62, 110, 158);
const wxColour ThemeRunGreen(22, 163, 74);
const wxColour ThemeTeal(13, 148, 136);
const wxColour ThemePauseGold(169, 130, 10);
const wxColour ThemeReverseBlue(62, 110, 158);
const wxColour ThemeAlertRed(220, 38, 38);
const wxColour ThemeToggleRing(62, 110, 158);
const wxColour ThemeWarnAmber(245, 158, 11);
const wxColour ThemeConsoleBackground(15, 23, 42);
const wxColour ThemeListRowFill(233, 238, 245);
const wxColour ThemeConsoleText(94, 224, 160);
const wxColour ThemePreviewCut(80, 140, 255);
const wxColour ThemePreviewRapid(245, 215, 70);
const wxColour ThemePreviewGrid(28, 38, 58);
const wxColour ThemePreviewAxes(160, 175, 195);
const wxColour ThemePreviewTrace(255, 176, 32);
const wxColour ThemeIndicatorOrange(255, 140, 0);

namespace {

// Clamping in floating point first keeps the conversion defined for any factor (NaN gives 0);
// for in-range values it equals truncation toward zero followed by the clamp.
unsigned char ClampChannel(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<unsigned char>(v);
}

}  // namespace

wxColour ScaleColour(const wxColour& colour, double factor) {
    return wxColour(ClampChannel(colour.Red() * factor), ClampChannel(colour.Green() * factor),
                    ClampChannel(colour.Blue() * factor));
}

wxColour MixColours(const wxColour& a, const wxColour& b, double t) {
    // Without this a NaN would come out of ClampChannel as black; with it the result is a.
    if (std::isnan(t)) t = 0.0;
    auto mix = [t](int from, int to) {
        // Truncating the step, not the sum, shows when going down: 255 to 62 at t = 0.5 steps by
        // -96.5, cut to -96, and gives 159, not 158.
        return ClampChannel(from + std::trunc(static_cast<double>(to - from) * t));
    };
    return wxColour(mix(a.Red(), b.Red()), mix(a.Green(), b.Green()), mix(a.Blue(), b.Blue()));
}

double Luminance(const wxColour& colour) {
    return (0.299 * colour.Red() + 0.587 * colour.Green() + 0.114 * colour.Blue()) / 255.0;
}

wxColour TextColourForFill(const wxColour& fill, double threshold) {
    // A luminance equal to the threshold takes the dark text. ThemeRunGreen comes to about 0.434,
    // so a threshold of 0.5 gives white and 0.4 gives dark.
    return Luminance(fill) < threshold ? wxColour(255, 255, 255) : wxColour(31, 42, 55);
}
