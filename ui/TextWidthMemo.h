// A width measured from a text in a font, kept until either changes. The sizers ask the custom
// widgets for their least width many times in every layout of the window, and each measure is a
// trip through the font machinery, while a widget's text and font rarely change.
#pragma once

#include <wx/font.h>
#include <wx/string.h>

class TextWidthMemo {
public:
    // The width `measure` gives; it runs again only when the text or the font differ from the
    // last call's.
    template <typename Measure>
    int Width(const wxString& text, const wxFont& font, Measure&& measure) const {
        if (!known_ || text != text_ || !SameFont(font)) {
            width_ = measure();
            text_ = text;
            font_ = font;
            fontDescription_ = font.GetNativeFontInfoDesc();
            known_ = true;
        }
        return width_;
    }

private:
    // Not the font's own comparison, which measures a text in each font to compare their pixel
    // sizes: a window without a font of its own hands out a new copy of the default one each time.
    bool SameFont(const wxFont& font) const {
        return font.IsSameAs(font_) || font.GetNativeFontInfoDesc() == fontDescription_;
    }

    mutable bool known_ = false;
    mutable wxString text_;
    mutable wxFont font_;
    mutable wxString fontDescription_;
    mutable int width_ = 0;
};
