// Each widget painted into an image, with a few pixels probed: fills and tones, the ring, the
// lamp, the track, frames, tabs and glyphs. Probes sit away from anti-aliased edges.
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/listbox.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "ui/Banner.h"
#include "ui/ColoredTabArt.h"
#include "ui/FlatButton.h"
#include "ui/FlatSlider.h"
#include "ui/GcodeListBox.h"
#include "ui/IconGlyphs.h"
#include "ui/LedIndicator.h"
#include "ui/PendantOutline.h"
#include "ui/RoundedCard.h"
#include "ui/RoundedChoice.h"
#include "ui/RoundedEntry.h"
#include "ui/RoundedStaticBox.h"
#include "ui/TabColorTag.h"
#include "ui/Theme.h"
#include "ui/VisibleSplitter.h"
#include "ui/logic/CardFill.h"

namespace {

using uitest::CountNear;
using uitest::kPanelBackground;
using uitest::PixelAt;
using uitest::RenderToImage;
using uitest::SendMouse;

// The two label colours that a fill can give, as returned by TextColourForFill.
const wxColour kWhite(255, 255, 255);
const wxColour kDarkText(31, 42, 55);

class WidgetRender : public uitest::WidgetTest {
protected:
    // Sets the size directly, with no sizer, because RenderToImage paints at the client size. The
    // panel owns the button. Buttons made in one test overlap on the panel, which does not matter:
    // each is painted into a bitmap of its own.
    FlatButton* MakeButton(const wxString& label, const wxColour& fill, wxSize size = wxSize(160, 44)) {
        auto* button = new FlatButton(panel, wxID_ANY, label);
        button->SetSize(size);
        button->SetBackgroundColour(fill);
        return button;
    }
};

// The tones are the accent blue scaled by 1.08 for hover and by 0.9 for pressed, so (62, 110, 158)
// becomes (66, 118, 170) and (55, 99, 142). The disabled tone is a flat grey. The secondary style
// has its own light fill and ignores the accent blue that was set.
TEST_F(WidgetRender, FlatButtonTonesFollowHoverPressedAndDisabled) {
    FlatButton* button = MakeButton("", ThemeAccentBlue);
    EXPECT_PIXEL(RenderToImage(button), 0, 0, kPanelBackground);  // corners show the parent
    EXPECT_PIXEL(RenderToImage(button), 80, 22, ThemeAccentBlue);
    SendMouse(button, wxEVT_ENTER_WINDOW, 80, 22, false);
    EXPECT_PIXEL(RenderToImage(button), 80, 22, wxColour(66, 118, 170));
    SendMouse(button, wxEVT_LEFT_DOWN, 80, 22, true);
    EXPECT_PIXEL(RenderToImage(button), 80, 22, wxColour(55, 99, 142));
    // Ends the press first, so the next probe shows the disabled tone on its own.
    SendMouse(button, wxEVT_LEFT_UP, 80, 22, false);
    button->Disable();
    EXPECT_PIXEL(RenderToImage(button), 80, 22, wxColour(225, 228, 233));

    FlatButton* secondary = MakeButton("", ThemeAccentBlue);
    secondary->SetSecondary();
    EXPECT_PIXEL(RenderToImage(secondary), 80, 22, wxColour(248, 250, 252));
    secondary->SetRing(*wxRED, 4);  // the secondary style never draws the ring
    // At x = 2 a ring 4 px wide would cover the probe, as it does on the normal style in the ring
    // test.
    EXPECT_PIXEL(RenderToImage(secondary), 2, 22, wxColour(248, 250, 252));
}

// Each button must show enough pixels of the expected text colour and none of the other. Wide
// letters give strokes with a solid core, where a thin one might consist of blended pixels alone.
TEST_F(WidgetRender, FlatButtonLabelColourByLuminanceOfTheFill) {
    FlatButton* dark = MakeButton("WWWW", ThemeAccentBlue);
    FlatButton* light = MakeButton("WWWW", ThemeWarnAmber);
    // Keeps clear of the rounded corners, where the parent's colour shows.
    const wxRect textArea(40, 8, 80, 28);
    EXPECT_GT(CountNear(RenderToImage(dark), textArea, kWhite, 30), 10);
    EXPECT_EQ(CountNear(RenderToImage(dark), textArea, kDarkText, 30), 0);
    EXPECT_GT(CountNear(RenderToImage(light), textArea, kDarkText, 30), 10);
    EXPECT_EQ(CountNear(RenderToImage(light), textArea, kWhite, 30), 0);
}

// Follows the lamp through its states: grey while idle, bright with a halo in the lit phase, dark
// without a halo in the other, and back to the same grey when blinking stops.
TEST_F(WidgetRender, FlatButtonRingAndLamp) {
    FlatButton* button = MakeButton("", ThemeRunGreen);
    button->SetRing(*wxRED, 4);
    const wxImage ringed = RenderToImage(button);
    // A ring 4 px wide covers x and y from 0 to 3, so both probes sit inside it, one on the left
    // edge and one on the top edge.
    EXPECT_PIXEL(ringed, 2, 22, *wxRED);
    EXPECT_PIXEL(ringed, 80, 2, *wxRED);
    EXPECT_PIXEL(ringed, 80, 22, ThemeRunGreen);

    button->SetIndicator(true);
    button->SetIndicatorColour(ThemeIndicatorOrange);
    // The lamp's centre lies 23 px from the right edge and half way down: 160 - 23 = 137 and 44 /
    // 2 = 22.
    const int cx = 160 - 23, cy = 22;
    // Probed 4 px below the centre. The lamp is shaded, so the checks use ranges of red and blue
    // instead of one exact colour.
    const wxColour idle = PixelAt(RenderToImage(button), cx, cy + 4);
    EXPECT_LT(std::abs(idle.Red() - idle.Blue()), 30) << uitest::Rgb(idle);  // grey while not blinking
    button->SetBlinking(true);
    const wxImage lit = RenderToImage(button);
    EXPECT_GT(PixelAt(lit, cx, cy + 4).Red(), 180);
    EXPECT_LT(PixelAt(lit, cx, cy + 4).Blue(), 100);
    EXPECT_NE(PixelAt(lit, cx - 11, cy), ThemeRunGreen);  // the halo reaches past the lamp
    wxTimerEvent tick(button->BlinkTimer());
    button->HandleWindowEvent(tick);
    const wxColour dark = PixelAt(RenderToImage(button), cx, cy + 4);
    EXPECT_LT(dark.Red(), 120) << uitest::Rgb(dark);
    EXPECT_PIXEL(RenderToImage(button), cx - 11, cy, ThemeRunGreen);  // no halo in the dark phase
    button->SetBlinking(false);
    const wxColour off = PixelAt(RenderToImage(button), cx, cy + 4);
    // Exact equality: the stopped lamp must leave no trace of either blink phase.
    EXPECT_EQ(off, idle);
}

// A blink repaints only the lamp's area: every pixel that differs between the two phases lies in
// it, on buttons of the heights the window uses, with and without a ring.
TEST_F(WidgetRender, WhatABlinkChangesLiesInTheLampArea) {
    // Three sizes, each with and without a ring. The ring is drawn along the edges, where a low
    // button brings the lamp and its halo close to it.
    for (const wxSize size : {wxSize(160, 30), wxSize(221, 31), wxSize(160, 44)})
        for (const bool ring : {false, true}) {
            FlatButton* button = MakeButton("Arc", ThemeAccentBlue, size);
            if (ring) button->SetRing(*wxRED, 4);
            button->SetIndicator(true);
            button->SetBlinking(true);
            const wxImage lit = RenderToImage(button);
            // Moves from the lit phase to the dark one by hand, so the two images differ by one
            // blink and nothing else.
            wxTimerEvent tick(button->BlinkTimer());
            button->HandleWindowEvent(tick);
            const wxImage dark = RenderToImage(button);
            const wxRect area = button->LampArea();
            int changed = 0, outside = 0;
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x)
                    if (PixelAt(lit, x, y) != PixelAt(dark, x, y)) {
                        ++changed;
                        if (!area.Contains(x, y)) ++outside;
                    }
            // Guards the next check: if the two images were equal, no pixel could lie outside and
            // the test would prove nothing.
            EXPECT_GT(changed, 100) << size.x << "x" << size.y;
            EXPECT_EQ(outside, 0) << size.x << "x" << size.y << (ring ? " with a ring" : "");
            // Removes the button before the next size is made, so that they do not pile up on the
            // panel.
            button->Destroy();
        }
}

// A label too long for its button starts at x = 8 and is cut where the lamp's space begins: no
// stroke of it between there and the lamp.
TEST_F(WidgetRender, FlatButtonLabelStaysLeftOfTheLamp) {
    // Twenty wide letters do not fit in 120 px, so the label is certain to be cut.
    FlatButton* button = MakeButton("WWWWWWWWWWWWWWWWWWWW", ThemeAccentBlue, wxSize(120, 44));
    button->SetIndicator(true);
    const wxImage image = RenderToImage(button);
    EXPECT_GT(CountNear(image, wxRect(8, 8, 6, 28), kWhite, 30), 0);  // starts at x = 8
    EXPECT_EQ(CountNear(image, wxRect(0, 0, 7, 44), kWhite, 30), 0);
    // The lamp takes 38 px on the right, so the text may run up to x = 81. This rectangle covers
    // 76 to 81 and must hold strokes; the next covers 82 to 86 and must hold none.
    EXPECT_GT(CountNear(image, wxRect(120 - 44, 8, 6, 28), kWhite, 30), 0);
    EXPECT_EQ(CountNear(image, wxRect(120 - 38, 8, 5, 28), kWhite, 30), 0);
}

// The best size is the label's extent ("Ay" when empty) plus (40, 18), and the lamp's space on top
// when the lamp is shown.
TEST_F(WidgetRender, FlatButtonBestSize) {
    // The extra width is 40 without the lamp and 78 with it, so the lamp accounts for 38.
    struct Case {
        const char* label;
        bool lamp;
        int extra;
    };
    for (const Case& c : {Case{"", false, 40}, Case{"Ay", false, 40}, Case{"Ay", true, 78},
                          Case{"Surveillance arc", true, 78}}) {
        SCOPED_TRACE(std::string(c.label) + (c.lamp ? " with the lamp" : ""));
        auto* button = new FlatButton(panel, wxID_ANY, c.label);
        button->SetIndicator(c.lamp);
        // Measures with the button's own font set on a client DC, so the expected size follows the
        // fonts of the machine the test runs on.
        wxClientDC dc(button);
        dc.SetFont(button->GetFont());
        const wxSize text = dc.GetTextExtent(*c.label ? c.label : "Ay");
        EXPECT_EQ(button->GetBestSize().x, text.x + c.extra);
        EXPECT_EQ(button->GetBestSize().y, text.y + 18);
        EXPECT_GE(button->GetBestSize().x, button->NeededWidth());
    }
}

// A size given at creation (or set by a builder) stays the least a control takes, but never below
// the width its text needs: a label and the lamp, the widest item and the arrow, the widest value
// an entry is made for, a slider's caption beside its value.
TEST_F(WidgetRender, AControlMadeNarrowerThanItsTextTakesTheWidthItsTextNeeds) {
    // Each row knows how to make a control with a given minimum size and how to ask for the width
    // it needs, so one loop can treat four unrelated classes alike.
    struct Case {
        const char* what;
        std::function<wxWindow*(const wxSize&)> make;
        std::function<int(wxWindow*)> needed;
    };
    const Case cases[] = {
        {"button with the lamp",
         [this](const wxSize& size) {
             auto* button = new FlatButton(panel, wxID_ANY, wxString::FromUTF8("Surveillance arc"),
                                           wxDefaultPosition, size);
             // Switched on after creation: the needed width has to grow with the lamp although the
             // size was given earlier.
             button->SetIndicator(true);
             return button;
         },
         [](wxWindow* w) { return static_cast<FlatButton*>(w)->NeededWidth(); }},
        {"choice",
         [this](const wxSize& size) {
             auto* choice = new RoundedChoice(panel, wxID_ANY, size);
             for (const char* item : {"Finales de carrera", "Palpador", "Parada de emergencia"})
                 choice->Append(item);
             return choice;
         },
         [](wxWindow* w) { return static_cast<RoundedChoice*>(w)->NeededWidth(); }},
        {"entry",
         [this](const wxSize& size) {
             auto* entry = new RoundedEntry(panel, wxID_ANY, "0.0", size);
             // The same text is measured by the last function of this row. The "0.0" that the
             // entry shows is shorter and must not decide the width.
             entry->SetWidestText("100000");
             return entry;
         },
         [](wxWindow* w) { return static_cast<RoundedEntry*>(w)->NeededWidth("100000"); }},
        {"slider",
         [this](const wxSize& size) {
             auto* slider =
                 new FlatSlider(panel, wxID_ANY, 100, 10, 100, wxString::FromUTF8("Correction d'avance"));
             // The slider takes its size from here and not from its constructor, as a builder
             // would do it.
             slider->SetMinSize(size);
             return slider;
         },
         [](wxWindow* w) { return static_cast<FlatSlider*>(w)->NeededWidth(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 40 px is less than any of these texts needs, which the check two lines below makes sure
        // of. The minimum width must then rise to the needed one, while the height of 30 stays as
        // given.
        wxWindow* narrow = c.make(wxSize(40, 30));
        const int needed = c.needed(narrow);
        EXPECT_GT(needed, 40);
        EXPECT_EQ(narrow->GetEffectiveMinSize().x, needed);
        EXPECT_EQ(narrow->GetEffectiveMinSize().y, 30);
        // The opposite case: a size larger than needed must be kept, not shrunk to the text.
        wxWindow* wide = c.make(wxSize(needed + 50, 30));
        EXPECT_EQ(wide->GetEffectiveMinSize().x, needed + 50);
    }
}

// The width a control's text needs follows every change of that text and of its font, however
// often it was asked before (the widths are kept between layouts): after each change it is what a
// control made in the new state needs.
TEST_F(WidgetRender, TheWidthATextNeedsFollowsItsTextAndFont) {
    // Large enough that the needed width is sure to grow, so each change can be seen in the
    // result.
    const wxFont bigger = panel->GetFont().Scaled(1.6f);
    const wxString longer = wxString::FromUTF8("Paramètres de coupe en Z, plus longs");
    struct Case {
        const char* what;
        std::function<wxWindow*()> make;
        std::function<void(wxWindow*)> change;
        std::function<int(wxWindow*)> needed;
    };
    // The casts are needed because the table keeps every control as a wxWindow. The later lambdas
    // capture these by value, since they are copied into the table.
    const auto button = [](wxWindow* w) { return static_cast<FlatButton*>(w); };
    const auto choice = [](wxWindow* w) { return static_cast<RoundedChoice*>(w); };
    const auto entry = [](wxWindow* w) { return static_cast<RoundedEntry*>(w); };
    const auto box = [](wxWindow* w) { return static_cast<RoundedStaticBox*>(w); };
    const auto buttonNeeds = [=](wxWindow* w) { return button(w)->NeededWidth(); };
    const auto choiceNeeds = [=](wxWindow* w) { return choice(w)->NeededWidth(); };
    // The entry is asked about a fixed text, so its answer should change with the font alone.
    const auto entryNeeds = [=](wxWindow* w) { return entry(w)->NeededWidth(wxT("12000.000")); };
    const auto boxNeeds = [=](wxWindow* w) { return box(w)->NeededWidth(); };
    const auto makeButton = [this] { return new FlatButton(panel, wxID_ANY, wxT("Torch")); };
    const auto makeChoice = [this] {
        auto* c = new RoundedChoice(panel, wxID_ANY);
        c->Append(wxT("mm"));
        return c;
    };
    const auto makeEntry = [this] { return new RoundedEntry(panel, wxID_ANY, wxT("0.0")); };
    const auto makeBox = [this] { return new RoundedStaticBox(panel, wxT("Jog")); };
    const Case cases[] = {
        {"button label", makeButton, [=](wxWindow* w) { button(w)->SetLabel(longer); }, buttonNeeds},
        {"button sub-label", makeButton, [=](wxWindow* w) { button(w)->SetSubLabel(longer); }, buttonNeeds},
        {"button font", makeButton, [=](wxWindow* w) { w->SetFont(bigger); }, buttonNeeds},
        {"choice item", makeChoice, [=](wxWindow* w) { choice(w)->Append(longer); }, choiceNeeds},
        {"choice font", makeChoice, [=](wxWindow* w) { w->SetFont(bigger); }, choiceNeeds},
        {"entry font", makeEntry, [=](wxWindow* w) { w->SetFont(bigger); }, entryNeeds},
        {"box title", makeBox, [=](wxWindow* w) { w->SetLabel(longer); }, boxNeeds},
        {"box font", makeBox, [=](wxWindow* w) { w->SetFont(bigger); }, boxNeeds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wxWindow* asked = c.make();
        // The first ask may store the width and the next line reads it again; only a control that
        // has already been asked can give an outdated answer after the change.
        const int before = c.needed(asked);
        EXPECT_EQ(c.needed(asked), before);
        c.change(asked);
        // The reference: it gets the same change before it is ever asked, so it cannot hold a
        // width from the old state.
        wxWindow* fresh = c.make();
        c.change(fresh);
        // Without this a change that had no effect at all would pass, because both controls would
        // still agree.
        EXPECT_GT(c.needed(asked), before);
        EXPECT_EQ(c.needed(asked), c.needed(fresh));
        // The layout sees the minimum size and not NeededWidth, so that has to follow the change
        // as well.
        EXPECT_EQ(asked->GetEffectiveMinSize().x, fresh->GetEffectiveMinSize().x);
    }
    // The entry's widest text is a text of its own.
    RoundedEntry* e = static_cast<RoundedEntry*>(makeEntry());
    // Asks for a short text, a longer one and the short one again. A kept width that ignored which
    // text it belongs to would give the wrong answer the second or the third time.
    const int five = e->NeededWidth(wxT("12345"));
    EXPECT_GT(e->NeededWidth(wxT("1234567890")), five);
    EXPECT_EQ(e->NeededWidth(wxT("12345")), five);
}

// A custom control without a font or colours of its own shows what the toolkit gives a control
// made beside it, however often it is asked, after a font of its own is taken back, and after the
// desktop's look changes (the answer is kept between asks).
TEST_F(WidgetRender, ACustomControlsDefaultLookIsTheToolkitsDefault) {
    // The expected look comes from a plain control on the same panel and from the list box class,
    // not from constants, so the test holds under any desktop theme.
    const wxVisualAttributes control = (new wxControl(panel, wxID_ANY))->GetDefaultAttributes();
    const wxVisualAttributes list = wxListBox::GetClassDefaultAttributes();
    struct Case {
        const char* what;
        std::function<wxWindow*()> make;
        // A reference to one of the two locals above, which outlive the table.
        const wxVisualAttributes& native;
    };
    const Case cases[] = {
        {"button", [this] { return new FlatButton(panel, wxID_ANY, wxT("Torch")); }, control},
        {"slider", [this] { return new FlatSlider(panel, wxID_ANY, 50, 0, 100, wxT("Feed")); }, control},
        {"banner text", [this] { return new BannerText(panel, wxID_ANY, wxT("Ready")); }, control},
        {"choice", [this] { return new RoundedChoice(panel, wxID_ANY); }, control},
        {"entry", [this] { return new RoundedEntry(panel, wxID_ANY, wxT("0.0")); }, control},
        {"program list", [this] { return new GcodeListBox(panel, wxID_ANY); }, list},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fonts are compared by their native description, because two font objects can describe
        // the same font.
        const auto same = [&c](wxWindow* w) {
            EXPECT_EQ(w->GetFont().GetNativeFontInfoDesc(), c.native.font.GetNativeFontInfoDesc());
            EXPECT_EQ(w->GetForegroundColour(), c.native.colFg);
        };
        wxWindow* w = c.make();
        same(w);
        // Asked twice in a row: the second answer may come from what was kept by the first and
        // must match it.
        same(w);
        const wxFont bigger = c.native.font.Scaled(1.6f);
        w->SetFont(bigger);
        EXPECT_EQ(w->GetFont().GetNativeFontInfoDesc(), bigger.GetNativeFontInfoDesc());
        // The null font takes back the control's own font, after which the default must show again
        // and not the enlarged one.
        w->SetFont(wxNullFont);
        same(w);
        // Sends the event for a changed desktop look directly to the control. The look has not
        // really changed, so the values asked for afterwards must still match the toolkit's.
        wxSysColourChangedEvent changed;
        changed.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(changed);
        same(w);
    }
}

// The items of a choice made without a size still show whole left of its arrow.
TEST_F(WidgetRender, ChoiceBestSizeFitsTheWidestItem) {
    // 120 px is the least, and "mm" fits in it. Once the widest item and the arrow need more, the
    // best width is exactly the needed one.
    auto* choice = new RoundedChoice(panel, wxID_ANY);
    choice->Append("mm");
    EXPECT_EQ(choice->GetBestSize().x, 120);
    choice->Append(wxString::FromUTF8("Parada de emergencia"));
    EXPECT_GT(choice->NeededWidth(), 120);
    EXPECT_EQ(choice->GetBestSize().x, choice->NeededWidth());
}

TEST_F(WidgetRender, SliderFillsFromMinWithAtLeastTenPixels) {
    auto* slider = new FlatSlider(panel, wxID_ANY, 10, 10, 100, "Jog");
    slider->SetSize(180, 36);
    const wxColour track(224, 228, 235);
    // y = 27 runs through the track in the lower part of the 36 px; the texts are above it.
    EXPECT_PIXEL(RenderToImage(slider), 4, 27, track);  // at the minimum nothing is filled
    // One step of 90 would fill 178 / 90, about 2 px. The fill is raised to 10 px, so x = 8 is
    // blue while x = 20 is still track.
    slider->SetValue(11);
    EXPECT_PIXEL(RenderToImage(slider), 8, 27, ThemeAccentBlue);
    EXPECT_PIXEL(RenderToImage(slider), 20, 27, track);
    slider->SetValue(55);  // half of 178: 89 px
    const wxImage half = RenderToImage(slider);
    EXPECT_PIXEL(half, 80, 27, ThemeAccentBlue);
    EXPECT_PIXEL(half, 100, 27, track);
    EXPECT_PIXEL(half, 90, 15, kPanelBackground);  // the slider takes its parent's background
    EXPECT_GT(CountNear(half, wxRect(130, 0, 50, 20), ThemeAccentBlue, 40), 5);  // "55%"
}

// Both fields are rounded, so their corner pixel shows the panel, and both paint their fill right
// inside the frame. The entry is probed at x = 4, in the margin left of its inner control.
TEST_F(WidgetRender, EntryAndChoiceFields) {
    auto* entry = new RoundedEntry(panel, wxID_ANY, "");
    entry->SetSize(140, 36);
    entry->SetBackgroundColour(ThemeConsoleBackground);
    const wxImage e = RenderToImage(entry);
    EXPECT_PIXEL(e, 0, 0, kPanelBackground);
    EXPECT_PIXEL(e, 4, 18, ThemeConsoleBackground);
    // The frame is one anti-aliased pixel, so no exact colour is expected: somewhere in the top
    // three rows a pixel must be neither the panel nor the fill.
    EXPECT_TRUE(uitest::OutlineInColumn(e, 70, 0, 2, kPanelBackground, ThemeConsoleBackground));

    auto* choice = new RoundedChoice(panel, wxID_ANY);
    choice->SetSize(120, 30);
    choice->Append("mm");
    const wxImage c = RenderToImage(choice);
    EXPECT_PIXEL(c, 0, 0, kPanelBackground);
    EXPECT_PIXEL(c, 60, 4, kWhite);
    // The chevron is drawn near x = 101 to 110, around the middle of the 30 px height. Its strokes
    // are thin, hence the wide tolerance and the low count.
    EXPECT_GT(CountNear(c, wxRect(120 - 19, 15 - 3, 10, 7), kDarkText, 60), 2);  // the chevron
    EXPECT_GT(CountNear(c, wxRect(10, 5, 30, 20), kDarkText, 60), 5);            // the text
}

// The lamp sits at the left with its halo around it. At x = 1 the probe is outside the lamp but
// inside the halo, so it shows the panel while the lamp is off and something else once it is on.
TEST_F(WidgetRender, LedLampHaloAndBestSize) {
    auto* led = new LedIndicator(panel, "");
    led->SetSize(100, 24);
    const wxImage off = RenderToImage(led);
    EXPECT_PIXEL(off, 1, 12, kPanelBackground);  // no halo while off
    const wxColour offLamp = PixelAt(off, 11, 16);
    // Grey means that red and blue are close; the shading of the lamp rules out an exact colour.
    EXPECT_LT(std::abs(offLamp.Red() - offLamp.Blue()), 30);
    led->SetState(true, ThemeRunGreen);
    const wxImage on = RenderToImage(led);
    EXPECT_NE(PixelAt(on, 1, 12), kPanelBackground);  // the halo
    const wxColour onLamp = PixelAt(on, 11, 16);
    EXPECT_GT(onLamp.Green(), onLamp.Red() + 60) << uitest::Rgb(onLamp);

    wxClientDC dc(led);
    dc.SetFont(led->GetFont());
    const wxSize ay = dc.GetTextExtent("Ay");
    // The lamp and the gaps take 31 px beside the text. The height is the text's plus 8 but at
    // least 24: a text 16 px high gives 24, one of 20 gives 28.
    EXPECT_EQ(led->GetBestSize(), wxSize(ay.x + 31, ay.y <= 16 ? 24 : ay.y + 8));
}

// The corner outside the rounding shows the panel. The card reports its fill as its background
// colour, which children can then take over.
TEST_F(WidgetRender, CardFillAndOutline) {
    auto* card = new RoundedCard(panel, ThemeSectionFill, ThemeBorder, 10, 1);
    card->SetSize(200, 100);
    const wxImage image = RenderToImage(card);
    EXPECT_PIXEL(image, 0, 0, kPanelBackground);
    EXPECT_PIXEL(image, 100, 50, ThemeSectionFill);
    EXPECT_TRUE(uitest::OutlineInRow(image, 50, 0, 1, kPanelBackground, ThemeSectionFill));
    EXPECT_EQ(card->GetBackgroundColour(), ThemeSectionFill);

    auto* thick = new RoundedCard(panel, ThemeSectionFill, ThemeBorder, 10, 1.5);  // a 1 px pen at 0.75
    thick->SetSize(200, 100);
    const wxImage inset = RenderToImage(thick);
    // With the outline at 1.5 the pixel at x = 1 is still touched by the pen and x = 3 is already
    // pure fill. The value is not an exact one because the pen is blended over neighbouring
    // pixels.
    EXPECT_NE(PixelAt(inset, 1, 50), ThemeSectionFill);
    EXPECT_PIXEL(inset, 3, 50, ThemeSectionFill);
}

// A card asked to repaint only a part that lies in its fill paints that part in its colour alone:
// every pixel counted as fill must be the fill in the card's whole painting.
TEST_F(WidgetRender, WhatACardCountsAsFillIsOnlyItsFillColour) {
    // Varies the radius with a thin outline, then the outline with the largest radius, since both
    // narrow the area that is pure fill.
    struct Case {
        double radius, border;
    };
    for (const Case c : {Case{10, 1}, Case{8, 1}, Case{6, 1}, Case{10, 1.5}, Case{10, 3}}) {
        auto* card = new RoundedCard(panel, ThemeSectionFill, ThemeBorder, c.radius, c.border);
        card->SetSize(120, 60);
        const wxImage image = RenderToImage(card);
        // Asks about every pixel as a part of 1 x 1. A pixel wrongly counted as fill would be
        // painted over in the card's colour and leave a gap in the outline or a corner.
        int counted = 0, wrong = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x)
                if (LiesInCardFill(x, y, 1, 1, 120, 60, c.radius, c.border)) {
                    ++counted;
                    // An exact comparison without tolerance: a pixel only slightly blended with
                    // the outline already counts as wrong.
                    if (PixelAt(image, x, y) != ThemeSectionFill) ++wrong;
                }
        EXPECT_EQ(wrong, 0) << "radius " << c.radius << ", outline " << c.border;
        // The opposite guard: a function that counts nothing as fill would have no wrong pixels.
        // At least 5400 of the 7200 pixels must be recognised.
        EXPECT_GT(counted, 120 * 60 * 3 / 4) << "radius " << c.radius << ", outline " << c.border;
        card->Destroy();
    }
}

TEST_F(WidgetRender, IconBitmapsAndPill) {
    // A width of 4 is raised to 8, while the height stays at 44 for any width.
    const wxImage narrow = DrawIconBitmap(*wxBLACK, ThemeAccentBlue, 0, 4, "").ConvertToImage();
    EXPECT_EQ(narrow.GetSize(), wxSize(8, 44));

    const wxImage plain =
        DrawIconBitmap(ThemeSectionFill, ThemeAccentBlue, kIconNone, 66, "").ConvertToImage();
    EXPECT_PIXEL(plain, 0, 0, ThemeSectionFill);
    EXPECT_PIXEL(plain, 33, 22, ThemeAccentBlue);  // only face: no glyph

    // The arrow's tip is at (33, 10) and its base at y = 31, so (33, 25) is inside the glyph and
    // (33, 6) is above it, on the face of the button.
    const wxImage up =
        DrawIconBitmap(ThemeSectionFill, ThemeAccentBlue, kIconArrowUp, 66, "").ConvertToImage();
    EXPECT_PIXEL(up, 33, 25, kWhite);
    EXPECT_PIXEL(up, 33, 6, ThemeAccentBlue);
    const wxImage right =
        DrawIconBitmap(ThemeSectionFill, ThemeAccentBlue, kIconArrowRight, 66, "").ConvertToImage();
    // The right arrow starts at x = 24 and points to the right, so (30, 22) is inside it and (20,
    // 12) is left of it.
    EXPECT_PIXEL(right, 30, 22, kWhite);
    EXPECT_PIXEL(right, 20, 12, ThemeAccentBlue);

    const wxImage caption =
        DrawIconBitmap(ThemeSectionFill, ThemeAccentBlue, kIconArrowUp, 66, "X+").ConvertToImage();
    // The caption is checked by the number of white pixels in the middle of the face, because its
    // exact strokes depend on the font.
    EXPECT_GT(CountNear(caption, wxRect(10, 8, 46, 28), kWhite, 30), 20);
    EXPECT_PIXEL(caption, 33, 39, ThemeAccentBlue);  // the caption replaces the arrow

    const wxImage pill = MakeTextPill("X").ConvertToImage();
    // The pill has a fixed size, whatever its text. Its corners are white and not the panel's
    // colour, since a bitmap has no parent to take one from.
    EXPECT_EQ(pill.GetSize(), wxSize(kTextPillWidth, kTextPillHeight));
    EXPECT_PIXEL(pill, 0, 0, ThemeWhite);
    EXPECT_PIXEL(pill, 20, 3, ThemeConsoleBackground);
    EXPECT_GT(CountNear(pill, wxRect(10, 8, 20, 24), kWhite, 30), 10);
}

TEST_F(WidgetRender, PendantOutlineShapes) {
    auto* outline = new PendantOutline(panel);
    // Leaves an inner area of 100 x 200 after the 2 px inset, the same size as in the test of the
    // points.
    outline->SetSize(104, 204);
    const wxColour inside(255, 250, 244), stroke(232, 124, 42);
    const wxImage pendant = RenderToImage(outline);
    EXPECT_PIXEL(pendant, 52, 100, inside);
    EXPECT_PIXEL(pendant, 52, 2, stroke);             // top edge
    EXPECT_PIXEL(pendant, 5, 150, kPanelBackground);  // the waist is narrower than the head
    // The shape is a plain member that is read when painting, so the next rendering shows it
    // without any call in between.
    outline->shape = 2;
    const wxImage remote = RenderToImage(outline);
    EXPECT_PIXEL(remote, 30, 150, inside);
    EXPECT_PIXEL(remote, 95, 180, kPanelBackground);  // the remote's lower right is cut away
    // Shape 1 has no outline points and is still drawn: its body covers the lower right, which
    // shape 2 leaves open.
    outline->shape = 1;
    EXPECT_PIXEL(RenderToImage(outline), 95, 180, inside);
    outline->SetSize(23, 100);  // too small: background only
    // Tolerance 0 over the whole area: all 2300 pixels must be background, so not even a trace of
    // an outline is drawn.
    EXPECT_EQ(CountNear(RenderToImage(outline), wxRect(0, 0, 23, 100), kPanelBackground, 0), 23 * 100);
}

// Compares a section box, which has a title and a white fill, with a box that has neither. The
// accented title has to come back unchanged.
TEST_F(WidgetRender, StaticBoxIsAPaintedPanelWithItsName) {
    RoundedStaticBox* box = MakeSectionBox(panel, wxString::FromUTF8("Señales"));
    EXPECT_EQ(box->GetName(), "groupBox");
    EXPECT_EQ(box->GetLabel(), wxString::FromUTF8("Señales"));
    box->SetSize(200, 120);
    const wxImage titled = RenderToImage(box);
    EXPECT_PIXEL(titled, 100, 60, ThemeWhite);
    EXPECT_TRUE(uitest::OutlineInRow(titled, 60, 0, 1, kPanelBackground, ThemeWhite));
    // The title sits in the top edge of the frame, starting near x = 16.
    EXPECT_GT(CountNear(titled, wxRect(16, 0, 40, 14), ThemeTextMuted, 50), 5);

    auto* untitled = new RoundedStaticBox(panel, "");
    untitled->SetSize(200, 120);
    wxClientDC dc(untitled);
    dc.SetFont(untitled->GetFont());
    // Measured from a single blank, which has the height of a line but no strokes. The frame of
    // the untitled box starts half of that below the top.
    const int half = dc.GetTextExtent(" ").y / 2;
    const wxImage outline = RenderToImage(untitled);
    EXPECT_PIXEL(outline, 100, 0, kPanelBackground);  // the frame is lowered by half a line
    // Both sides of this outline are panel colour, because the box has no fill, so the same colour
    // is passed twice.
    EXPECT_TRUE(
        uitest::OutlineInColumn(outline, 100, half - 1, half + 2, kPanelBackground, kPanelBackground));
    EXPECT_PIXEL(outline, 100, 60, kPanelBackground);  // no fill colour: transparent inside
}

// Until a colour is set the banner paints a grey of its own, not the panel's colour. The text is a
// separate window on top of it and has to clear itself to the banner's colour, or it would show as
// a box.
TEST_F(WidgetRender, BannerAndItsText) {
    auto* banner = new RoundedBanner(panel);
    banner->SetSize(300, 48);
    EXPECT_PIXEL(RenderToImage(banner), 150, 24, wxColour(200, 200, 200));  // no colour set yet
    banner->SetBackgroundColour(ThemeRunGreen);
    const wxImage image = RenderToImage(banner);
    EXPECT_PIXEL(image, 150, 24, ThemeRunGreen);
    EXPECT_TRUE(uitest::OutlineInColumn(image, 150, 0, 1, kPanelBackground, ThemeRunGreen));
    EXPECT_PIXEL(image, 0, 0, kPanelBackground);

    auto* text = new BannerText(banner, wxID_ANY, "WWW");
    text->SetForegroundColour(*wxWHITE);
    // Grown by 40 px in width and 10 in height, which leaves about 20 px on each side of the
    // centred text. That is why the first 18 columns must be free of white.
    text->SetSize(text->GetBestSize() + wxSize(40, 10));
    const wxImage textImage = RenderToImage(text);
    const wxSize size = text->GetClientSize();
    EXPECT_PIXEL(textImage, 2, 2, ThemeRunGreen);  // clears to the banner's colour
    EXPECT_GT(CountNear(textImage, wxRect(20, 5, size.x - 40, size.y - 10), kWhite, 30), 10);
    EXPECT_EQ(CountNear(textImage, wxRect(0, 0, 18, size.y), kWhite, 30), 0);  // centred
}

// The run strip's banner is about 320 px wide at 1280x800; its alarm and warning texts are up to
// 79 characters in Spanish and French.
TEST_F(WidgetRender, ABannerTextLongerThanItsBannerIsShownWholeInsideIt) {
    auto* banner = new RoundedBanner(panel);
    banner->SetBackgroundColour(ThemeRunGreen);
    auto* text = new BannerText(banner, wxID_ANY, wxEmptyString);
    text->SetForegroundColour(*wxWHITE);
    // The font matters to the result: a bold 12 point text is wider than the default and makes the
    // longest labels exceed the banner.
    wxFont font = text->GetFont().Bold();  // as the run strip's
    font.SetPointSize(12);
    text->SetFont(font);
    // The text sits between two equal spacers, which centre it vertically, and keeps its own
    // width. The sizer therefore asks the text for its size, which is what has to adapt to the
    // banner.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddStretchSpacer(1);
    sizer->Add(text, 0, wxALIGN_CENTER);
    sizer->AddStretchSpacer(1);
    banner->SetSizer(sizer);
    banner->SetSize(323, 48);
    // From a short text that fits easily to two that are far too long for one line of 323 px.
    const char* texts[] = {
        "Ready",
        "EMERGENCY STOP - release it and press Reset",
        "Atención: las entradas de final de carrera del controlador están desactivadas",
        "Attention : l'entrée d'arrêt d'urgence du contrôleur est désactivée",
    };
    for (const char* label : texts) {
        text->SetLabel(wxString::FromUTF8(label));
        // The new label changes the size the text asks for; the sizer takes that into account only
        // at the next layout.
        banner->Layout();
        const wxRect inside = text->GetRect();
        // The text must keep 8 px from both sides of the banner and stay within its 48 rows, 0 to
        // 47.
        EXPECT_GE(inside.x, 8) << label;
        EXPECT_LE(inside.GetRight(), 323 - 8) << label;
        EXPECT_GE(inside.y, 0) << label;
        EXPECT_LE(inside.GetBottom(), 47) << label;
        // Text at both ends of the control: nothing is cut off by the banner.
        const wxImage image = RenderToImage(text);
        const wxSize size = text->GetClientSize();
        // Checks the first and the last quarter for strokes. If the text were wider than its
        // control, or the control were larger than the text shown, one of the ends could be empty.
        EXPECT_GT(CountNear(image, wxRect(0, 0, size.x / 4, size.y), kWhite, 60), 0) << label;
        EXPECT_GT(CountNear(image, wxRect(size.x * 3 / 4, 0, size.x / 4, size.y), kWhite, 60), 0) << label;
    }
}

TEST_F(WidgetRender, SplitterPaintsItsSashOnlyWhileSplit) {
    auto* splitter = new VisibleSplitter(panel, wxID_ANY, wxDefaultPosition, wxSize(400, 200));
    auto* a = new wxPanel(splitter);
    auto* b = new wxPanel(splitter);
    b->Hide();
    // Starts with one pane, so the splitter exists but has no sash yet.
    splitter->Initialize(a);
    // Clears the bitmap to black first, a colour the splitter does not use at the probes, so black
    // afterwards means that nothing was painted there.
    auto paint = [splitter] {
        wxBitmap bitmap(400, 200, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            splitter->Render(dc);
        }
        return bitmap.ConvertToImage();
    };
    // The place where the sash will be after the split; painting it now would put a stripe across
    // the single pane.
    EXPECT_PIXEL(paint(), 151, 10, *wxBLACK);
    splitter->SplitVertically(a, b, 150);
    // Sets the position once more and then asserts it, because the probes below are fixed pixels
    // and mean nothing if the sash lies elsewhere.
    splitter->SetSashPosition(150);
    ASSERT_TRUE(splitter->IsSplit());
    ASSERT_EQ(splitter->GetSashPosition(), 150);
    const wxImage split = paint();
    EXPECT_PIXEL(split, 151, 10, ThemeWhite);
    // The grip sits in the middle of the 200 px height; the probe at y = 10 is well above it and
    // shows the plain band.
    EXPECT_PIXEL(split, 156, 100, wxColour(130, 139, 153));  // the grip
}

// The toolkit draws the sash itself whenever the panes are resized, outside any paint event.
TEST_F(WidgetRender, TheToolkitsOwnSashDrawingDrawsTheBandWithinTheSash) {
    // The using-declaration makes DrawSash public, so the test can call it as the toolkit does,
    // without a paint event.
    struct Splitter : VisibleSplitter {
        using VisibleSplitter::DrawSash;
        using VisibleSplitter::VisibleSplitter;
    };
    auto* splitter = new Splitter(panel, wxID_ANY, wxDefaultPosition, wxSize(400, 200));
    auto* a = new wxPanel(splitter);
    auto* b = new wxPanel(splitter);
    splitter->SplitVertically(a, b, 150);
    splitter->SetSashPosition(150);
    ASSERT_EQ(splitter->GetSashPosition(), 150);
    const int sash = splitter->GetSashSize();
    // With at least two pixels the first and the last column of the sash are different probes.
    ASSERT_GE(sash, 2);
    wxBitmap bitmap(400, 200, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        splitter->DrawSash(dc);
    }
    const wxImage image = bitmap.ConvertToImage();
    // Checks the first and last column of the sash and the pixel just outside on each side. With
    // the sash at 150, columns 150 to 150 + sash - 1 belong to it; drawing further would leave
    // marks on a pane that is not repainted.
    EXPECT_PIXEL(image, 150, 10, ThemeWhite);
    EXPECT_PIXEL(image, 150 + sash - 1, 10, ThemeWhite);
    EXPECT_PIXEL(image, 150 + sash, 10, *wxBLACK);  // the second pane is left alone
    EXPECT_PIXEL(image, 149, 10, *wxBLACK);
}

// The selected row stands for the current line and is filled in the accent blue, the others in
// teal. The draw methods are called directly with a DC, so no scrolling or paint event is
// involved.
TEST_F(WidgetRender, ProgramRowsColouredByCurrentLine) {
    auto* list = new GcodeListBox(panel, wxID_ANY, wxDefaultPosition, wxSize(300, 200));
    std::vector<GcodeBlock> blocks(2);
    blocks[0].rawLine = "N10 G0 X0";
    blocks[1].rawLine = "N20 G1 X5";
    // The rows are handed over as a shared pointer to const data, so the list cannot change the
    // program it shows.
    list->SetRows(std::make_shared<const ProgramRows>(blocks));
    list->SetSelection(1);
    EXPECT_EQ(list->OnMeasureItem(0), list->FromDIP(23));
    wxBitmap bitmap(300, 23, 24);
    wxMemoryDC dc(bitmap);
    const wxRect row(0, 0, 300, 23);
    list->OnDrawBackground(dc, row, 0);
    list->OnDrawItem(dc, row, 0);
    // Takes the bitmap out of the DC before it is read; a bitmap that is still selected should not
    // be used elsewhere. It is selected again for the next drawing.
    dc.SelectObject(wxNullBitmap);
    const wxImage other = bitmap.ConvertToImage();
    // Probed at the last column: the colour must run across the full width and not just behind the
    // text.
    EXPECT_PIXEL(other, 299, 11, ThemeTeal);
    EXPECT_GT(CountNear(other, wxRect(8, 0, 40, 23), kWhite, 40), 5);
    dc.SelectObject(bitmap);
    list->OnDrawBackground(dc, row, 1);
    list->OnDrawItem(dc, row, 5);  // beyond the lines: nothing drawn
    dc.SelectObject(wxNullBitmap);
    const wxImage current = bitmap.ConvertToImage();
    EXPECT_PIXEL(current, 299, 11, ThemeAccentBlue);
    // All 6900 pixels must be exactly the fill, which proves that the row beyond the lines drew no
    // text.
    EXPECT_EQ(CountNear(current, wxRect(0, 0, 300, 23), ThemeAccentBlue, 0), 300 * 23);
}

// The art keeps the base height and adds 10 px below the caption. The test draws one tab in three
// states into the same bitmap, then compares the measured sizes of several arts.
TEST_F(WidgetRender, TabArtHighlightsTheActiveTabAboveTheExtraHeight) {
    ColoredTabArt art(ThemeSectionFill, -1, 10);
    // The extra height is scaled with the display, and the probes below are fixed pixels.
    ASSERT_EQ(panel->FromDIP(10), 10) << "the probes assume the standard resolution";
    auto* page = new wxPanel(panel);
    wxAuiNotebookPage tab;
    // The page carries the colour tag, so the art needs the window to find the highlight.
    tab.window = page;
    tab.caption = "MDI";
    tab.active = true;
    tab.hover = false;
    wxBitmap bitmap(200, 60, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    wxRect out, button;
    int extent = 0;
    art.DrawTab(dc, panel, tab, wxRect(0, 0, 200, 60), 0, &out, &button, &extent);
    dc.SelectObject(wxNullBitmap);
    const wxImage active = bitmap.ConvertToImage();
    EXPECT_EQ(out.x, 0);
    // The width of the tab drawn and the extent reported must agree, because the next tab starts
    // where the extent ends.
    EXPECT_EQ(out.width, extent);
    EXPECT_EQ(out.height, 60);
    EXPECT_TRUE(button.IsEmpty());
    EXPECT_PIXEL(active, 8, 25, wxColour(225, 236, 254));  // no tag: the default highlight
    EXPECT_PIXEL(active, 8, 55, ThemeSectionFill);         // the bottom 10 px stay background
    // The highlight also keeps a small distance from the bottom 10 px and from the left side: y =
    // 47 and x = 2 are both still background.
    EXPECT_PIXEL(active, 8, 47, ThemeSectionFill);
    EXPECT_PIXEL(active, 2, 25, ThemeSectionFill);

    SetTabColour(page);  // white tag on a section-fill notebook
    tab.active = false;
    dc.SelectObject(bitmap);
    // Drawn over the active tab without clearing the bitmap, so an inactive tab has to paint over
    // the old highlight itself.
    art.DrawTab(dc, panel, tab, wxRect(0, 0, 200, 60), 0, &out, &button, &extent);
    // Meant for the next drawing; the inactive tab is already in the bitmap that is read below.
    tab.active = true;
    dc.SelectObject(wxNullBitmap);
    EXPECT_PIXEL(bitmap.ConvertToImage(), 8, 25, ThemeSectionFill);  // inactive: no highlight
    dc.SelectObject(bitmap);
    art.DrawTab(dc, panel, tab, wxRect(0, 0, 200, 60), 0, &out, &button, &extent);
    dc.SelectObject(wxNullBitmap);
    EXPECT_PIXEL(bitmap.ConvertToImage(), 8, 25, ThemeWhite);

    // Size: 20 px wider than the base art's; the clone keeps the rules.
    std::unique_ptr<wxAuiTabArt> clone(art.Clone());
    wxMemoryDC measure;
    wxBitmap scratch(10, 10, 24);
    // A memory DC needs a bitmap selected before it can measure text; its size does not matter.
    measure.SelectObject(scratch);
    int x1 = 0, x2 = 0;
    const wxSize mine = art.GetTabSize(measure, panel, "MDI", wxBitmapBundle(), true, 0, &x1);
    const wxSize cloned = clone->GetTabSize(measure, panel, "MDI", wxBitmapBundle(), true, 0, &x2);
    EXPECT_EQ(mine, cloned);
    EXPECT_EQ(x1, mine.x);
    // Differs from the first art in the extra height alone, so the two sizes must differ by
    // exactly 10 px in height and nothing in width.
    ColoredTabArt flat(ThemeSectionFill, -1, 0);
    const wxSize noExtra = flat.GetTabSize(measure, panel, "MDI", wxBitmapBundle(), true, 0, &x2);
    EXPECT_EQ(mine, noExtra + wxSize(0, 10));
    ColoredTabArt main(ThemeWhite, 12, 0);
    const wxSize fixed = main.GetTabSize(measure, panel, "MDI", wxBitmapBundle(), true, 0, &x2);
    // GetCharHeight has to be read after GetTabSize, because it measures the font that this call
    // selected. The height is then the fixed 12 plus one line, while the width is the same as with
    // the base art's own height.
    EXPECT_EQ(fixed.y, 12 + measure.GetCharHeight());  // the bold font is left selected
    EXPECT_EQ(fixed.x, noExtra.x);
}

}  // namespace
