// One of each custom widget on one panel, to look at the whole set at once (the widget gallery
// program and the screenshot test use it).
#pragma once

#include <wx/panel.h>

class wxAuiNotebook;
class wxStaticBitmap;
class FlatButton;
class FlatSlider;
class RoundedEntry;
class RoundedChoice;
class LedIndicator;
class RoundedCard;
class PendantOutline;
class RoundedStaticBox;
class RoundedBanner;
class BannerText;
class VisibleSplitter;
class GcodeListBox;

struct WidgetGallery {
    wxPanel* root = nullptr;
    RoundedCard* card = nullptr;
    FlatButton* button = nullptr;           // filled, ring and blinking lamp
    FlatButton* secondaryButton = nullptr;  // light outlined style
    FlatButton* disabledButton = nullptr;
    FlatSlider* slider = nullptr;
    RoundedEntry* entry = nullptr;
    RoundedChoice* choice = nullptr;
    LedIndicator* ledOn = nullptr;
    LedIndicator* ledOff = nullptr;
    wxAuiNotebook* notebook = nullptr;
    wxStaticBitmap* jogIcon = nullptr;
    wxStaticBitmap* arrowIcon = nullptr;
    wxStaticBitmap* pill = nullptr;
    PendantOutline* outline = nullptr;
    RoundedStaticBox* section = nullptr;
    RoundedBanner* banner = nullptr;
    BannerText* bannerText = nullptr;
    VisibleSplitter* splitter = nullptr;
    GcodeListBox* program = nullptr;
};

// Builds the gallery on a new panel of parent (parent's sizer is left to the caller).
WidgetGallery BuildWidgetGallery(wxWindow* parent);
