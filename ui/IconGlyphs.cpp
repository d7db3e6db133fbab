/*
 * Draws small bitmaps in memory: icon faces with a white arrow or caption, and pills with centred
 * text. DrawIconBitmap fills the background, lays a rounded face on it and then draws the caption
 * if there is one, else the shape from IconGlyphPoints. Each call makes a new bitmap, and only the
 * caption font's point size is kept between calls.
 */
#include "ui/IconGlyphs.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <algorithm>
#include <memory>

#include "ui/Theme.h"

// The heights are fixed and only cx moves the shape: the up arrow at cx = 40 has its tip at (40,
// 10) and its base from (28, 31) to (52, 31). An unknown kind gives no points, which leaves the
// face blank.
std::vector<wxPoint2DDouble> IconGlyphPoints(std::int32_t kind, double cx) {
    switch (kind) {
        case kIconArrowUp:
            return {{cx, 10}, {cx - 12, 31}, {cx + 12, 31}};
        case kIconArrowDown:
            return {{cx, 34}, {cx - 12, 13}, {cx + 12, 13}};
        case kIconArrowLeft:
            return {{cx - 12, 22}, {cx + 9, 10}, {cx + 9, 34}};
        case kIconArrowRight:
            return {{cx + 12, 22}, {cx - 9, 10}, {cx - 9, 34}};
        default:
            return {};
    }
}

namespace {

// Captions are 22 pixels high. The toolkit finds a font for a pixel height by measuring text at
// one point size after another, so the search runs once and its point size is kept.
wxFont CaptionFont() {
    static const double points =
        wxFont(wxFontInfo(wxSize(0, 22)).Family(wxFONTFAMILY_DEFAULT).Bold()).GetFractionalPointSize();
    return wxFont(wxFontInfo(points).Family(wxFONTFAMILY_DEFAULT).Bold());
}

}  // namespace

wxBitmap DrawIconBitmap(const wxColour& background, const wxColour& face, std::int32_t kind, int width,
                        const wxString& caption) {
    // Keeps the face, 4 pixels narrower than the bitmap, at least 4 wide even for a zero or
    // negative width.
    width = std::max(width, 8);
    const int cx = width / 2;
    wxBitmap bitmap(width, kIconHeight);
    {
        // The inner block matters: at its end the graphics context goes first, then the DC, so
        // drawing is finished and the bitmap released before it is returned.
        wxMemoryDC dc(bitmap);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (!gc) return bitmap;
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(background));
        gc->DrawRectangle(0, 0, width, kIconHeight);
        gc->SetBrush(wxBrush(face));
        gc->DrawRoundedRectangle(2, 2, width - 4, 40, 9);
        if (!caption.empty()) {
            gc->SetFont(CaptionFont(), *wxWHITE);
            double tw = 0, th = 0;
            gc->GetTextExtent(caption, &tw, &th);
            // The face runs from 2 to 42, so 22 is its middle.
            gc->DrawText(caption, cx - tw / 2, 22 - th / 2);
        } else {
            const std::vector<wxPoint2DDouble> points = IconGlyphPoints(kind, cx);
            if (!points.empty()) {
                wxGraphicsPath path = gc->CreatePath();
                path.MoveToPoint(points[0]);
                for (std::size_t i = 1; i < points.size(); ++i) path.AddLineToPoint(points[i]);
                path.CloseSubpath();
                gc->SetBrush(*wxWHITE_BRUSH);
                gc->FillPath(path);
            }
        }
    }
    return bitmap;
}

wxBitmap MakeTextPill(const wxString& text) {
    const int w = kTextPillWidth;
    const int h = kTextPillHeight;
    wxBitmap bitmap(w, h);
    {
        wxMemoryDC dc(bitmap);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (!gc) return bitmap;
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(ThemeWhite));
        // The corners outside the rounded shape keep this white.
        gc->DrawRectangle(0, 0, w, h);
        gc->SetBrush(wxBrush(ThemeConsoleBackground));
        gc->DrawRoundedRectangle(0, 0, w, h, 9);
        gc->SetFont(wxFont(wxFontInfo(15).Family(wxFONTFAMILY_TELETYPE).Bold()), *wxWHITE);
        double tw = 0, th = 0;
        gc->GetTextExtent(text, &tw, &th);
        gc->DrawText(text, (w - tw) / 2, (h - th) / 2);
    }
    return bitmap;
}
