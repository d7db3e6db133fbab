// The run strip and the jog panel on the running window, with the main tab's view row: every
// control with its id, the feed entry under the override (round trip, inches, refusals, what
// reaches the board), the jog override, the jog faces after layout, the cutting rows, and what
// the settings load shows (the display unit, the arc-monitor lamp).
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/gbsizer.h>
#include <wx/image.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "core/UiTexts.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"
#include "tests/window_support/ScreenCapture.h"
#include "ui/Banner.h"
#include "ui/FlatButton.h"
#include "ui/FlatSlider.h"
#include "ui/LedIndicator.h"
#include "ui/RoundedCard.h"
#include "ui/RoundedChoice.h"
#include "ui/RoundedEntry.h"
#include "ui/Theme.h"
#include "ui/pages/JogPanel.h"

namespace {

using framehx::FrameHarness;
using framehx::HarnessOptions;
using framehx::WithSettings;

// ---- what the window is built of

TEST(RunAndJogPanelControls, EveryControlExistsWithItsId) {
    framehx::AssertionsFail assertions;
    FrameHarness h;
    MyFrame& f = h.Frame();
    struct Case {
        const char* name;
        wxWindow* control;
        int id;  // 0: a default id (the toolkit's own, negative)
        wxString label;
    };
    std::vector<Case> cases = {
        {"btnConnect", f.btnConnect, 0, Tr(wxT("button.connect"))},
        {"btnRun", f.btnRun, 0, Tr(wxT("button.run"))},
        {"btnPause", f.btnPause, 0, Tr(wxT("button.pause"))},
        {"btnReverse", f.btnReverse, 0, wxT("Reverse")},
        {"runStrip", f.runStrip, 0, wxString()},
        {"bannerPanel", f.bannerPanel, 0, wxString()},
        {"bannerText", f.bannerText, 0, wxString()},
        {"feedOverrideSlider", f.feedOverrideSlider, 0, wxString()},
        {"feedEntry", f.feedEntry, 0, wxT("0")},
        {"feedUnitLabel", f.feedUnitLabel, 0, wxT("mm/min")},
        {"jogCard", f.jogCard, 0, wxString()},
        {"btnTorch", f.btnTorch, 0, wxT("Torch")},
        {"btnThc", f.btnThc, 0, wxT("THC")},
        {"btnOut3", f.btnOut3, 0, wxT("Aux Out")},
        {"ledEStop", f.ledEStop, 0, wxString()},
        {"ledLimits", f.ledLimits, 0, wxString()},
        {"ledProbe", f.ledProbe, 0, wxString()},
        {"jogStepChoice", f.jogStepChoice, 0, wxString()},
        {"btnJogSpeedDown", f.btnJogSpeedDown, 0, wxString()},
        {"btnJogSpeedUp", f.btnJogSpeedUp, 0, wxString()},
        {"jogPctEntry", f.jogPctEntry, 501, wxT("100%")},
        {"jogOverrideSlider", f.jogOverrideSlider, 0, wxString()},
        {"thcSetPointEntry", f.thcSetPointEntry, 0, wxString()},
        {"cutOffsetEntry", f.cutOffsetEntry, 0, wxString()},
        {"pierceTimeEntry", f.pierceTimeEntry, 0, wxString()},
        {"lineEntry", f.lineEntry, 500, wxString()},
        {"btnZeroX", f.btnZeroX, 1, wxString()},
        {"btnZeroY", f.btnZeroY, 2, wxString()},
        {"btnZeroZ", f.btnZeroZ, 3, wxString()},
        {"btnZeroA", f.btnZeroA, 4, wxString()},
    };
    const char* jogNames[] = {"X+", "X-", "Y+", "Y-", "Z+", "Z-", "A+", "A-"};
    for (int i = 0; i < 8; ++i) cases.push_back({jogNames[i], f.jogButtons[i], 116 + i, wxString()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.control, nullptr);
        if (c.id == 0)
            EXPECT_LT(c.control->GetId(), 0);
        else
            EXPECT_EQ(c.control->GetId(), c.id);
        if (!c.label.empty()) {
            auto* text = dynamic_cast<wxTextCtrl*>(c.control);
            EXPECT_EQ(text ? text->GetValue() : c.control->GetLabel(), c.label);
        }
    }
    EXPECT_FALSE(f.btnPause->IsEnabled());
    EXPECT_FALSE(f.btnReverse->IsEnabled());
    EXPECT_TRUE(f.btnRun->IsEnabled());
    EXPECT_EQ(f.feedOverrideSlider->GetValue(), 100);
    EXPECT_EQ(f.thcSetPointEntry->GetLabel(),
              wxString::Format("%.1f", double{f.controllerConfig.thcSetpointV}));
    EXPECT_EQ(f.cutOffsetEntry->GetLabel(), wxT("10.0"));

    // The jog grid reads A+ Y+ Z+ / X- (step choice) X+ / A- Y- Z-, the faces carry the captions.
    auto* grid = dynamic_cast<wxGridBagSizer*>(f.jogButtons[0]->GetContainingSizer());
    ASSERT_NE(grid, nullptr);
    const wxGBPosition cells[] = {{1, 2}, {1, 0}, {0, 1}, {2, 1}, {0, 2}, {2, 2}, {0, 0}, {2, 0}};
    ASSERT_EQ(f.jogButtonGlyphs.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(jogNames[i]);
        EXPECT_EQ(grid->GetItemPosition(f.jogButtons[i]), cells[i]);
        EXPECT_EQ(f.jogButtonGlyphs[i].caption, wxString::FromUTF8(jogNames[i]));
        EXPECT_EQ(f.jogButtonGlyphs[i].button, f.jogButtons[i]);
    }
    EXPECT_EQ(grid->GetItemPosition(f.jogStepChoice), wxGBPosition(1, 1));
}

// The view row under the preview belongs to the right pane: on GTK a control whose parent is
// another window than its sizer's is not seen.
TEST(RunAndJogPanelControls, ViewRowButtonsAreShownInsideTheRightPane) {
    HarnessOptions options;
    options.show = true;
    FrameHarness h(options);
    MyFrame& f = h.Frame();
    wxWindow* rightPane = f.previewPanel->GetParent();
    ASSERT_TRUE(h.PumpUntil([&] { return f.btnRecut->IsShownOnScreen() && rightPane->GetSize().x > 0; }));
    const wxRect pane(rightPane->GetClientSize());
    for (FlatButton* button : {f.btnRedraw, f.btnTrace, f.btnRecut}) {
        SCOPED_TRACE(button->GetLabel().utf8_string());
        EXPECT_EQ(button->GetParent(), rightPane);
        EXPECT_TRUE(button->IsShownOnScreen());
        EXPECT_TRUE(pane.Contains(button->GetRect())) << button->GetRect().x << "," << button->GetRect().y;
        EXPECT_GT(button->GetRect().y, f.previewPanel->GetRect().GetBottom());
    }
}

// Widening the window widens the preview: the program side keeps its 460 pixels, and the sash
// never goes below 160.
TEST(RunAndJogPanelControls, TheProgramSideKeepsItsWidthAndItsMinimum) {
    HarnessOptions options;
    options.show = true;
    FrameHarness h(options);
    MyFrame& f = h.Frame();
    auto* splitter = dynamic_cast<wxSplitterWindow*>(f.previewPanel->GetParent()->GetParent());
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->GetName(), wxT("splitter"));
    EXPECT_EQ(splitter->GetMinimumPaneSize(), 160);
    EXPECT_EQ(splitter->GetSashGravity(), 0.0);
    f.Maximize(false);
    f.SetSize(wxSize(1300, 860));
    ASSERT_TRUE(h.PumpUntil([&] { return splitter->IsSplit() && f.previewPanel->GetSize().x > 100; }));
    EXPECT_EQ(splitter->GetSashPosition(), 460);
    const int preview = f.previewPanel->GetSize().x;
    f.SetSize(wxSize(1700, 860));
    ASSERT_TRUE(h.PumpUntil([&] { return f.previewPanel->GetSize().x > preview; }));
    EXPECT_EQ(splitter->GetSashPosition(), 460);
    for (const int asked : {40, 1, 159}) {
        SCOPED_TRACE(asked);
        splitter->SetSashPosition(asked);
        EXPECT_EQ(splitter->GetSashPosition(), 160);
    }
    // A sash moved once the window had its size stays where it was put.
    const int wide = splitter->GetSize().x;
    f.SetSize(wxSize(1500, 860));
    ASSERT_TRUE(h.PumpUntil([&] { return splitter->GetSize().x < wide; }));
    EXPECT_EQ(splitter->GetSashPosition(), 160);
}

TEST(RunAndJogPanelControls, AFreshJogPanel) {
    framehx::AssertionsFail assertions;
    FrameHarness h;
    MyFrame& f = h.Frame();
    EXPECT_EQ(f.jogStepChoice->GetStringSelection(), wxT("Cont"));
    EXPECT_EQ(f.jogStepChoice->GetCount(), 4u);
    EXPECT_EQ(f.jogOverrideSlider->GetValue(), 100);
    EXPECT_EQ(f.jogOverrideSlider->GetFillColour(), wxColour(22, 163, 74));
    EXPECT_TRUE(f.btnThc->IsBlinking());
    EXPECT_FALSE(f.btnTorch->IsBlinking());
    EXPECT_FALSE(f.btnOut3->IsBlinking());

    // The speed buttons, the percent entry and "Reset speed" take no room and are not seen.
    auto* grid = dynamic_cast<wxGridBagSizer*>(f.jogButtons[0]->GetContainingSizer());
    ASSERT_NE(grid, nullptr);
    for (int row = 3; row <= 5; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(grid->FindItemAtPosition(wxGBPosition(row, column)), nullptr) << row << "," << column;
    FlatButton* reset = nullptr;
    for (wxWindow* child : f.jogOverrideSlider->GetParent()->GetChildren())
        if (child->GetLabel() == wxT("Reset speed")) reset = dynamic_cast<FlatButton*>(child);
    ASSERT_NE(reset, nullptr);
    for (wxWindow* hidden :
         {static_cast<wxWindow*>(f.btnJogSpeedDown), static_cast<wxWindow*>(f.btnJogSpeedUp),
          static_cast<wxWindow*>(f.jogPctEntry), static_cast<wxWindow*>(reset)}) {
        EXPECT_FALSE(hidden->IsShown());
        EXPECT_EQ(hidden->GetContainingSizer(), nullptr);
    }

    // The faces were drawn for the slider's width after the card was laid out.
    const int expected = std::clamp((f.jogOverrideSlider->GetSize().x - 16) / 3, 66, 200);
    EXPECT_EQ(f.jogGlyphWidth, expected);
    for (wxBitmapButton* button : f.jogButtons) EXPECT_EQ(button->GetBitmapLabel().GetWidth(), expected);
}

// The idle main tab with both panels as the operator sees it: every probed control shows its
// own colour on screen, so none is hidden behind another window or drawn where it does not sit.
TEST(RunAndJogPanelControls, TheIdleMainTabShowsEveryPanelOnScreen) {
    HarnessOptions options;
    options.show = true;
    FrameHarness h(options);
    MyFrame& f = h.Frame();
    f.Maximize(false);
    f.SetSize(wxSize(1400, 900));
    f.Move(0, 0);
    ASSERT_TRUE(
        h.PumpUntil([&] { return f.btnRecut->IsShownOnScreen() && f.previewPanel->GetSize().x > 100; }));
    const std::vector<framehx::ScreenProbe> probes = {
        {"Run", f.btnRun, ThemeRunGreen, 0.5},
        {"Pause, disabled", f.btnPause, wxColour(225, 228, 233), 0.5},
        {"Connect", f.btnConnect, ThemeAccentBlue, 0.5},
        {"feed card", f.feedOverrideSlider->GetParent(), ThemeSectionFill, 0.2},
        {"X read-out", f.droEntryX->GetParent(), ThemeConsoleBackground, 0.6},
        {"redraw", f.btnRedraw, ThemeAccentBlue, 0.5},
        {"trace", f.btnTrace, ThemeToggleRing, 0.3},
        {"jog X+", f.jogButtons[0], ThemeAccentBlue, 0.3},
        {"jog Z+", f.jogButtons[4], wxColour(13, 148, 136), 0.3},
        {"jog section", f.jogOverrideSlider->GetParent(), f.jogPanelColour, 0.2},
        {"cutting section", f.cutOffsetEntry->GetParent(), ThemeSectionFill, 0.2},
    };
    const wxString path = wxString::FromUTF8((h.Dir() / "main_tab.png").string());
    bool skipped = false;
    const std::vector<std::string> bad = framehx::ScreenShows(h, path, probes, 3, skipped);
    if (skipped) GTEST_SKIP() << "ImageMagick's import is not installed";
    for (const std::string& b : bad) ADD_FAILURE() << b;
}

struct PanelLoadCase {
    const char* name;
    std::string settings;
    wxString feedUnit;
    wxString offsetLabel;
    wxString offsetText;
    bool arcMonitorLamp;
};

void PrintTo(const PanelLoadCase& c, std::ostream* os) {
    *os << c.name;
}

class RunAndJogPanelLoad : public testing::TestWithParam<PanelLoadCase> {};

// The pages are built before the load: the unit names and the arc-monitor lamp follow the load.
TEST_P(RunAndJogPanelLoad, ShowsTheLoadedUnitAndArcMonitor) {
    const PanelLoadCase& c = GetParam();
    FrameHarness h(WithSettings(c.settings));
    MyFrame& f = h.Frame();
    EXPECT_EQ(f.feedUnitLabel->GetLabel(), c.feedUnit);
    wxWindow* offsetLabel = nullptr;
    for (const UnitLabel& label : f.unitLabels)
        if (label.format == wxT("Offset (%s):")) offsetLabel = label.control;
    ASSERT_NE(offsetLabel, nullptr);
    EXPECT_EQ(offsetLabel->GetLabel(), c.offsetLabel);
    EXPECT_EQ(f.cutOffsetEntry->GetLabel(), c.offsetText);
    EXPECT_EQ(f.btnArcMonitor->IsBlinking(), c.arcMonitorLamp);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RunAndJogPanelLoad,
    testing::Values(PanelLoadCase{"MmArcMonitorOff", "[ArcMonitor]\nEnabled=0\n", wxT("mm/min"),
                                  wxT("Offset (mm):"), wxT("10.0"), false},
                    PanelLoadCase{"InchArcMonitorOn", "[General]\nUnits=in\n[ArcMonitor]\nEnabled=1\n",
                                  wxT("in/min"), wxT("Offset (in):"), wxT("0.394"), true}),
    [](const testing::TestParamInfo<PanelLoadCase>& param) { return std::string(param.param.name); });

// ---- the feed entry and the feed override

wxTextCtrl* FeedText(MyFrame& f) {
    return f.feedEntry->GetTextCtrl();
}

void TypeFeedAndEnter(FrameHarness& h, const wxString& text) {
    h.TypeText(FeedText(h.Frame()), text);
    h.SendCharHook(FeedText(h.Frame()), WXK_RETURN);
}

void PressEnter(FrameHarness& h) {
    h.SendCharHook(FeedText(h.Frame()), WXK_RETURN);
}

TEST(RunPanelFeed, RoundTripAtHalfOverride) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    h.SlideTo(f.feedOverrideSlider, 50);
    EXPECT_EQ(f.feedOverridePct, 50);
    TypeFeedAndEnter(h, wxT("1500"));
    EXPECT_EQ(f.session.defaultFeed.load(), 1500.0);  // a typed number is the base feed

    // The override moves the text; Enter on a text only the override wrote changes nothing.
    h.SlideTo(f.feedOverrideSlider, 100);
    EXPECT_EQ(f.feedEntry->GetLabel(), wxT("3000"));
    PressEnter(h);
    EXPECT_EQ(f.session.defaultFeed.load(), 1500.0);
    for (int round = 0; round < 10; ++round)
        for (const int percent : {55, 70, 35, 90, 10, 65, 15, 85, 45, 100, 25, 95, 30, 50})
            h.SlideTo(f.feedOverrideSlider, percent);
    EXPECT_EQ(f.feedEntry->GetLabel(), wxT("1500"));  // no drift
    PressEnter(h);
    EXPECT_EQ(f.session.defaultFeed.load(), 1500.0);

    // A program without F keeps the base; the entry shows it at the override.
    testsupport::WriteFile(h.Dir() / "square.nc", "G0 X0 Y0\nG1 X10\n");
    ASSERT_TRUE(h.LoadFile(wxString::FromUTF8((h.Dir() / "square.nc").string())));
    EXPECT_EQ(f.feedEntry->GetLabel(), wxT("750"));
    PressEnter(h);
    EXPECT_EQ(f.session.defaultFeed.load(), 1500.0);

    // Typed and then rescaled before Enter: the typed number counts.
    h.TypeText(FeedText(f), wxT("2000"));
    h.SlideTo(f.feedOverrideSlider, 100);
    EXPECT_EQ(f.feedEntry->GetLabel(), wxT("4000"));
    PressEnter(h);
    EXPECT_EQ(f.session.defaultFeed.load(), 2000.0);
}

TEST(RunPanelFeed, InchesAreTypedInInchesAndStoredInMm) {
    FrameHarness h(WithSettings("[General]\nUnits=in\n"));
    MyFrame& f = h.Frame();
    TypeFeedAndEnter(h, wxT("60"));
    EXPECT_DOUBLE_EQ(f.session.defaultFeed.load(), 1524.0);
    h.SlideTo(f.feedOverrideSlider, 10);
    EXPECT_EQ(f.feedEntry->GetLabel(), wxT("6"));
    h.SlideTo(f.feedOverrideSlider, 100);
    EXPECT_EQ(f.feedEntry->GetLabel(), wxT("60"));
    f.ShowFeedValue(1500);
    EXPECT_EQ(f.feedEntry->GetLabel(), wxT("59"));
    PressEnter(h);
    EXPECT_DOUBLE_EQ(f.session.defaultFeed.load(), 1524.0);
}

TEST(RunPanelFeed, EnterRefusesWhatIsNoPositiveFiniteFeed) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    const double before = f.session.defaultFeed.load();
    for (const char* text : {"0", "-5", "abc", "", "inf", "nan", "-inf", "0x10", "1e39", "1500mm/min"}) {
        SCOPED_TRACE(text);
        TypeFeedAndEnter(h, wxString::FromUTF8(text));
        EXPECT_EQ(f.session.defaultFeed.load(), before);
        EXPECT_EQ(f.feedEntry->GetLabel(), wxString::FromUTF8(text));  // the entry keeps the typed text
    }
    TypeFeedAndEnter(h, wxT("1500 mm/min"));
    EXPECT_EQ(f.session.defaultFeed.load(), 1500.0);
}

TEST(RunPanelFeed, TheOverrideReachesTheBoardOnlyWhileConnected) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    std::size_t mark = h.PacketMark();
    h.SlideTo(f.feedOverrideSlider, 50);
    EXPECT_EQ(f.feedOverridePct, 50);
    EXPECT_TRUE(h.CommandsSince(mark).empty());

    ASSERT_TRUE(h.ConnectSession());
    mark = h.PacketMark();
    h.SlideTo(f.feedOverrideSlider, 70);
    ASSERT_TRUE(h.PumpUntil([&] { return !h.CommandsSince(mark).empty(); }));
    EXPECT_EQ(h.CommandsSince(mark), std::vector<std::string>{"FeedOverride percent=70"});

    // The remote's feed keys: at 100, +5 does nothing; -5 steps the slider and sends.
    mark = h.PacketMark();
    h.SlideTo(f.feedOverrideSlider, 100);
    ASSERT_TRUE(h.PumpUntil([&] { return !h.CommandsSince(mark).empty(); }));
    mark = h.PacketMark();
    f.AdjustFeedOverride(+5);
    EXPECT_EQ(f.feedOverridePct, 100);
    f.AdjustFeedOverride(-5);
    EXPECT_EQ(f.feedOverridePct, 95);
    EXPECT_EQ(f.feedOverrideSlider->GetValue(), 95);
    ASSERT_TRUE(h.PumpUntil([&] { return !h.CommandsSince(mark).empty(); }));
    EXPECT_EQ(h.CommandsSince(mark), std::vector<std::string>{"FeedOverride percent=95"});
}

// While connected the status rewrites the entry with the base feed, but never while the operator
// types in it: the focus is on the entry's inner text control.
TEST(RunPanelFeed, TheStatusLeavesTheOperatorsTypingAlone) {
    HarnessOptions options;
    options.show = true;
    FrameHarness h(options);
    MyFrame& f = h.Frame();
    ASSERT_TRUE(h.ConnectSession());
    ASSERT_TRUE(h.PumpUntil([&] { return f.feedEntry->GetLabel() == wxT("10"); }));  // the base feed
    FeedText(f)->SetFocus();
    ASSERT_TRUE(h.PumpUntil([&] { return wxWindow::FindFocus() == FeedText(f); }));
    h.TypeText(FeedText(f), wxT("1234"));
    const std::uint64_t seen = f.session.StatusesAccepted();
    ASSERT_TRUE(h.PumpUntil([&] { return f.session.StatusesAccepted() >= seen + 5; }));
    EXPECT_EQ(f.feedEntry->GetLabel(), wxT("1234"));
    PressEnter(h);
    EXPECT_EQ(f.session.defaultFeed.load(), 1234.0);
}

// The override set before the connection reaches the board with it: Connect is clicked on the
// strip's own button. The banner is read as the connect leaves it: the first idle status tick
// replaces that text with the idle one.
TEST(RunPanelFeed, ConnectByItsButtonSendsTheOverrideSetBefore) {
    HarnessOptions options;
    options.show = true;
    FrameHarness h(options);
    MyFrame& f = h.Frame();
    h.SlideTo(f.feedOverrideSlider, 60);
    const std::size_t mark = h.PacketMark();
    h.MouseClickUnpumped(f.btnConnect);
    EXPECT_TRUE(f.session.connected.load());
    EXPECT_EQ(f.bannerText->GetLabel(),
              TrFormat(wxT("banner.connected_firmware"), unsigned{f.controllerConfig.fwMajor},
                       unsigned{f.controllerConfig.fwMinor}));
    EXPECT_TRUE(h.PumpUntil([&] {
        const std::vector<std::string> commands = h.CommandsSince(mark);
        return std::find(commands.begin(), commands.end(), "FeedOverride percent=60") != commands.end();
    }));
}

// ---- the jog panel

TEST(JogPanel, OverrideSliderAndResetSpeed) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    ASSERT_TRUE(h.ConnectSession());
    const std::size_t mark = h.PacketMark();
    h.SlideTo(f.jogOverrideSlider, 70);
    EXPECT_EQ(f.jogOverridePct, 70);
    EXPECT_EQ(f.jogPctEntry->GetValue(), wxT("70%"));
    h.SlideTo(f.jogOverrideSlider, 44);  // steps of 10
    EXPECT_EQ(f.jogOverridePct, 40);

    FlatButton* reset = nullptr;
    for (wxWindow* child : f.jogOverrideSlider->GetParent()->GetChildren())
        if (child->GetLabel() == wxT("Reset speed")) reset = dynamic_cast<FlatButton*>(child);
    ASSERT_NE(reset, nullptr);
    h.Click(reset);
    EXPECT_EQ(f.jogOverridePct, 100);
    EXPECT_EQ(f.jogOverrideSlider->GetValue(), 100);
    EXPECT_EQ(f.jogPctEntry->GetValue(), wxT("100%"));
    h.Pump();
    EXPECT_TRUE(h.CommandsSince(mark).empty());  // applied when the next jog starts

    // Enter in the hidden entry still sets the override.
    h.TypeAndEnter(f.jogPctEntry, wxT(" 50% "));
    EXPECT_EQ(f.jogOverridePct, 50);
    EXPECT_EQ(f.jogOverrideSlider->GetValue(), 50);
}

// The card is made wider than the jog faces need (a wider cutting section widens the column):
// its size event lays the card out before it reads the slider, so the faces follow the slider's
// new width at once.
TEST(JogPanel, FacesFollowTheSliderAfterLayout) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    wxWindow* cutting = f.cutOffsetEntry->GetParent();
    const int height = f.jogCard->GetSize().y;
    struct Case {
        int sectionWidth;
        int face;  // 0: not fixed by the table, only by the slider's width
    };
    for (const Case& c : {Case{360, 0}, Case{600, 0}, Case{900, 200}}) {
        SCOPED_TRACE(c.sectionWidth);
        cutting->SetMinSize(wxSize(c.sectionWidth, -1));
        f.jogCard->SetSize(wxSize(c.sectionWidth + 60, height));
        h.Pump();
        const int slider = f.jogOverrideSlider->GetSize().x;
        EXPECT_GE(slider, c.sectionWidth - 20);
        const int expected = std::clamp((slider - 16) / 3, 66, 200);
        if (c.face) {
            EXPECT_EQ(expected, c.face);
        }
        EXPECT_EQ(f.jogGlyphWidth, expected);
        for (wxBitmapButton* button : f.jogButtons) {
            EXPECT_EQ(button->GetBitmapLabel().GetWidth(), expected);
            EXPECT_EQ(button->GetBitmapLabel().GetHeight(), 44);
        }
    }
}

struct CutRowButtons {
    FlatButton* minus = nullptr;
    FlatButton* plus = nullptr;
};

CutRowButtons ButtonsOf(RoundedEntry* entry) {
    CutRowButtons buttons;
    wxSizer* row = entry->GetContainingSizer();
    if (!row || row->GetItemCount() != 3) return buttons;
    buttons.minus = dynamic_cast<FlatButton*>(row->GetItem(std::size_t{0})->GetWindow());
    buttons.plus = dynamic_cast<FlatButton*>(row->GetItem(std::size_t{2})->GetWindow());
    return buttons;
}

TEST(JogPanel, CuttingRowsStoreWhatReadsAndStepInRange) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    ASSERT_TRUE(h.ConnectSession());

    // THC set point: 0.1 typed is stored; "-" shows 0.0, keeps 0.1 (not above 0) and still sends.
    const CutRowButtons thc = ButtonsOf(f.thcSetPointEntry);
    ASSERT_TRUE(thc.minus && thc.plus);
    h.TypeText(f.thcSetPointEntry->GetTextCtrl(), wxT("0.1"));
    EXPECT_FLOAT_EQ(f.controllerConfig.thcSetpointV, 0.1f);
    std::size_t mark = h.PacketMark();
    h.Click(thc.minus);
    EXPECT_EQ(f.thcSetPointEntry->GetLabel(), wxT("0.0"));
    EXPECT_FLOAT_EQ(f.controllerConfig.thcSetpointV, 0.1f);
    ASSERT_TRUE(h.PumpUntil([&] { return !h.CommandsSince(mark).empty(); }));
    EXPECT_EQ(h.CommandsSince(mark), std::vector<std::string>{"SetConfig"});
    // Typing alone sends nothing; Enter sends the block with the new value.
    mark = h.PacketMark();
    h.TypeText(f.thcSetPointEntry->GetTextCtrl(), wxT("120.5"));
    EXPECT_FLOAT_EQ(f.controllerConfig.thcSetpointV, 120.5f);
    h.Pump();
    EXPECT_TRUE(h.CommandsSince(mark).empty());
    h.TypeAndEnter(f.thcSetPointEntry->GetTextCtrl(), wxT("121"));
    ASSERT_TRUE(h.PumpUntil([&] { return !h.CommandsSince(mark).empty(); }));
    EXPECT_TRUE(h.Sim().WithModel(
                    [](const boardsim::BoardModel& m) { return m.CurrentConfig().thcSetpointV; }) == 121.0f);

    // Pierce time: "+" at 99950 gives 100000; a typed 250000 is stored as typed.
    const CutRowButtons pierce = ButtonsOf(f.pierceTimeEntry);
    ASSERT_TRUE(pierce.minus && pierce.plus);
    h.TypeText(f.pierceTimeEntry->GetTextCtrl(), wxT("99950"));
    h.Click(pierce.plus);
    EXPECT_EQ(f.pierceTimeEntry->GetLabel(), wxT("100000"));
    EXPECT_EQ(f.settings.torchTimeS, 100000.0);
    h.TypeAndEnter(f.pierceTimeEntry->GetTextCtrl(), wxT("250000"));
    EXPECT_EQ(f.settings.torchTimeS, 250000.0);

    // Unreadable text changes nothing; a step then starts from the stored value.
    const CutRowButtons offset = ButtonsOf(f.cutOffsetEntry);
    ASSERT_TRUE(offset.minus && offset.plus);
    h.TypeText(f.cutOffsetEntry->GetTextCtrl(), wxT("abc"));
    EXPECT_EQ(f.settings.torchOffsetMm, 10.0);
    h.Click(offset.plus);
    EXPECT_EQ(f.cutOffsetEntry->GetLabel(), wxT("10.1"));
    EXPECT_DOUBLE_EQ(f.settings.torchOffsetMm, 10.1);
}

TEST(JogPanel, CuttingRowsRefuseNonFiniteAndHexTexts) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    const float thc = f.controllerConfig.thcSetpointV;
    const double offset = f.settings.torchOffsetMm;
    const double pierce = f.settings.torchTimeS;
    for (const char* text : {"inf", "nan", "-inf", "0x10", "1e39", "1e400", "12abc"}) {
        SCOPED_TRACE(text);
        for (RoundedEntry* entry : {f.thcSetPointEntry, f.cutOffsetEntry, f.pierceTimeEntry}) {
            h.TypeText(entry->GetTextCtrl(), wxString::FromUTF8(text));
            h.SendCharHook(entry->GetTextCtrl(), WXK_RETURN);
        }
        EXPECT_EQ(f.controllerConfig.thcSetpointV, thc);
        EXPECT_EQ(f.settings.torchOffsetMm, offset);
        EXPECT_EQ(f.settings.torchTimeS, pierce);
    }
}

TEST(JogPanel, OffsetInInches) {
    FrameHarness h(WithSettings("[General]\nUnits=in\n"));
    MyFrame& f = h.Frame();
    EXPECT_EQ(f.cutOffsetEntry->GetLabel(), wxT("0.394"));
    const CutRowButtons offset = ButtonsOf(f.cutOffsetEntry);
    ASSERT_TRUE(offset.plus);
    h.Click(offset.plus);
    EXPECT_EQ(f.cutOffsetEntry->GetLabel(), wxT("0.398"));
    EXPECT_NEAR(f.settings.torchOffsetMm, 0.394 * 25.4 + 0.1, 1e-9);
    h.TypeText(f.cutOffsetEntry->GetTextCtrl(), wxT("1"));
    EXPECT_DOUBLE_EQ(f.settings.torchOffsetMm, 25.4);
}

// The speed buttons' pictures take the accent colour and lose their transparency to the jog
// section's colour; a missing file gives no picture.
TEST(JogPanel, TintedIconsAreFlattenedOntoTheSection) {
    wxInitAllImageHandlers();  // the frame registers them; no frame here
    testsupport::TempDir dir;
    const testsupport::ScopedChdir chdir(dir.Path());
    std::filesystem::create_directories(dir.Path() / "resources");
    wxImage picture(3, 1);
    picture.SetRGB(0, 0, 0, 0, 0);
    picture.SetRGB(1, 0, 255, 255, 255);
    picture.SetRGB(2, 0, 10, 20, 30);
    picture.SetAlpha();
    picture.SetAlpha(0, 0, 0);
    picture.SetAlpha(1, 0, 128);
    picture.SetAlpha(2, 0, 255);
    ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8((dir.Path() / "resources" / "tint_test.png").string()),
                                 wxBITMAP_TYPE_PNG));
    const wxColour back(223, 242, 227);
    const wxImage tinted = LoadTintedIcon(wxT("tint_test.png"), back).ConvertToImage();
    ASSERT_TRUE(tinted.IsOk());
    EXPECT_FALSE(tinted.HasAlpha());
    auto pixel = [&](int x) {
        return wxColour(tinted.GetRed(x, 0), tinted.GetGreen(x, 0), tinted.GetBlue(x, 0));
    };
    EXPECT_EQ(pixel(0), back);
    EXPECT_EQ(pixel(1), wxColour((62 * 128 + 223 * 127) / 255, (110 * 128 + 242 * 127) / 255,
                                 (158 * 128 + 227 * 127) / 255));
    EXPECT_EQ(pixel(2), ThemeAccentBlue);
    EXPECT_FALSE(LoadTintedIcon(wxT("no_such_picture.png"), back).IsOk());
}

}  // namespace
