// The console's fixed palette and the two functions that derive hover, pressed, shaded and
// highlight tones from it.
#pragma once

#include <wx/colour.h>

// Several names share one value on purpose: each serves its own role and may change alone.
extern const wxColour ThemePageBackground;
extern const wxColour ThemeWhite;
extern const wxColour ThemeSectionFill;
extern const wxColour ThemeBorder;
extern const wxColour ThemeTextDark;
extern const wxColour ThemeTextMuted;
extern const wxColour ThemeAccentBlue;
extern const wxColour ThemeRunGreen;
extern const wxColour ThemeTeal;
extern const wxColour ThemePauseGold;
extern const wxColour ThemeReverseBlue;
extern const wxColour ThemeAlertRed;
extern const wxColour ThemeToggleRing;
extern const wxColour ThemeWarnAmber;
extern const wxColour ThemeConsoleBackground;
extern const wxColour ThemeListRowFill;
extern const wxColour ThemeConsoleText;
extern const wxColour ThemePreviewCut;
extern const wxColour ThemePreviewRapid;
extern const wxColour ThemePreviewGrid;
extern const wxColour ThemePreviewAxes;
extern const wxColour ThemePreviewTrace;
extern const wxColour ThemeIndicatorOrange;

// Each channel times factor, truncated toward zero and clamped to 0..255; the result is opaque.
wxColour ScaleColour(const wxColour& colour, double factor);

// a + trunc((b - a) * t) per channel, clamped to 0..255; opaque. t = 0 gives a, 1 gives b.
wxColour MixColours(const wxColour& a, const wxColour& b, double t);

// Perceived brightness of a colour, 0..1: (0.299 R + 0.587 G + 0.114 B) / 255.
double Luminance(const wxColour& colour);

// The text colour that reads on a fill: white below the threshold, dark (31, 42, 55) otherwise.
wxColour TextColourForFill(const wxColour& fill, double threshold);
