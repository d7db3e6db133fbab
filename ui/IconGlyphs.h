// Bitmaps drawn at run time instead of image files: the jog-button faces and the axis zero pills.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/geometry.h>

#include <cstdint>
#include <vector>

// Glyph kinds of DrawIconBitmap.
enum IconKind : std::int32_t {
    kIconNone = 0,
    kIconArrowUp = 1,
    kIconArrowDown = 2,
    kIconArrowLeft = 3,
    kIconArrowRight = 4
};

inline constexpr int kIconHeight = 44;

// The triangle of an arrow kind for a bitmap whose horizontal centre is cx; empty for other kinds.
std::vector<wxPoint2DDouble> IconGlyphPoints(std::int32_t kind, double cx);

// A width x 44 face (width raised to 8): a rounded face on the background, with the caption in
// white, or without caption the white arrow of kind.
wxBitmap DrawIconBitmap(const wxColour& background, const wxColour& face, std::int32_t kind, int width,
                        const wxString& caption);

// The axis zero buttons' faces: 40 x 40, the text in the read-outs' font (15-point bold, fixed
// pitch), white on the console background.
inline constexpr int kTextPillWidth = 40;
inline constexpr int kTextPillHeight = 40;
wxBitmap MakeTextPill(const wxString& text);
