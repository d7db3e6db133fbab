// The run strip under the main notebook: Connect, the status banner, the feed override with the
// feed entry, and Run, Pause and Reverse. Built once by the constructor on the UI thread; the
// constructor binds the buttons and the status display drives the banner and the buttons.
//
// The strip's own handlers run on the UI thread: the override slider and AdjustFeedOverride
// (feedOverridePct, the feed text, a FeedOverride packet while connected) and the feed entry (the
// session's defaultFeed, an atomic the plan and feed threads read). Every text the console puts
// into the feed entry goes through ShowFeedValue or the rescale, which remember it in
// feedEntryMemory: Enter takes only what the operator typed, and rescaling starts from the
// unrounded value, so the override neither compounds into the base feed nor drifts.
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/DisplayUnits.h"
#include "core/UiTexts.h"
#include "job/MyFrame.h"
#include "ui/Banner.h"
#include "ui/FlatButton.h"
#include "ui/FlatSlider.h"
#include "ui/RoundedCard.h"
#include "ui/RoundedEntry.h"
#include "ui/Theme.h"
#include "ui/logic/FeedEntryText.h"
#include "ui/pages/MainTab.h"

namespace {

constexpr double kMmPerInch = 25.4;
constexpr int kFeedOverrideStep = 5;
const wxColour kBannerGrey(200, 200, 200);

wxFont BoldFont(int points) {
    return wxFont(points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
}

FlatButton* StripButton(wxWindow* strip, const wxString& label, const wxColour& colour, const wxSize& minSize,
                        const wxSize& size = wxDefaultSize) {
    auto* button = new FlatButton(strip, wxID_ANY, label, wxDefaultPosition, size);
    button->SetBackgroundColour(colour);
    button->SetFont(BoldFont(13));
    button->SetMinSize(minSize);
    return button;
}

}  // namespace

void MyFrame::BuildRunPanel(wxGridBagSizer* sizer) {
    runStrip = new RoundedCard(this, ThemeWhite, ThemeAccentBlue, 10, 3);
    runStrip->SetMinSize(wxSize(-1, 70));
    sizer->Add(runStrip, wxGBPosition(1, 0), wxGBSpan(1, 2), wxEXPAND | wxALL, 2);
    auto* grid = new wxGridBagSizer(1, 5);

    bannerPanel = new RoundedBanner(runStrip);
    bannerPanel->SetMinSize(wxSize(-1, 48));
    // The idle grey the banner paints without a colour, set so the text clears to it too.
    bannerPanel->SetBackgroundColour(kBannerGrey);
    bannerText = new BannerText(bannerPanel, wxID_ANY, wxEmptyString);
    bannerText->SetForegroundColour(*wxWHITE);
    bannerText->SetFont(BoldFont(12));
    auto* bannerSizer = new wxBoxSizer(wxVERTICAL);
    bannerSizer->AddStretchSpacer(1);
    bannerSizer->Add(bannerText, 0, wxALIGN_CENTER);
    bannerSizer->AddStretchSpacer(1);
    bannerPanel->SetSizer(bannerSizer);
    for (wxWindow* banner : {static_cast<wxWindow*>(bannerPanel), static_cast<wxWindow*>(bannerText)}) {
        banner->Bind(wxEVT_MOUSEWHEEL, &MyFrame::OnBannerWheel, this);
        banner->Bind(wxEVT_LEFT_DCLICK, &MyFrame::OnBannerDoubleClick, this);
    }

    btnConnect =
        StripButton(runStrip, Tr(wxT("button.connect")), ThemeAccentBlue, wxSize(150, 48), wxSize(-1, 40));
    btnRun = StripButton(runStrip, Tr(wxT("button.run")), ThemeRunGreen, wxSize(120, 40));
    btnPause = StripButton(runStrip, Tr(wxT("button.pause")), ThemePauseGold, wxSize(120, 40));
    btnPause->Disable();
    btnReverse = StripButton(runStrip, wxT("Reverse"), ThemeReverseBlue, wxSize(130, 40));
    btnReverse->Disable();

    auto* feedCard = new RoundedCard(runStrip, ThemeSectionFill, ThemeBorder, 8, 1);
    feedCard->SetMinSize(wxSize(-1, 48));
    feedOverrideSlider =
        new FlatSlider(feedCard, wxID_ANY, feedOverridePct, 10, 100, Tr(wxT("jog.feed_override")));
    feedOverrideSlider->SetBackgroundColour(ThemeSectionFill);
    feedOverrideSlider->SetMinSize(wxSize(150, 40));
    feedOverrideSlider->SetStep(kFeedOverrideStep);
    feedOverrideSlider->SetValue(feedOverrideSlider->GetValue());  // snapped to the step at once
    feedEntry = new RoundedEntry(feedCard, wxID_ANY, wxEmptyString, wxSize(86, 30));
    feedEntry->SetFont(BoldFont(15));
    feedEntry->SetBackgroundColour(*wxWHITE);
    ShowFeedValue(0);
    feedUnitLabel = new wxStaticText(feedCard, wxID_ANY, UnitName() + wxT("/min"));
    // The display unit is known only after the settings load, which re-labels it.
    unitLabels.push_back({feedUnitLabel, wxT("%s/min")});
    auto* feedSizer = new wxBoxSizer(wxHORIZONTAL);
    feedSizer->Add(feedOverrideSlider, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 10);
    feedSizer->Add(feedEntry, 0, wxALIGN_CENTER_VERTICAL);
    feedSizer->Add(feedUnitLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
    feedCard->SetSizer(feedSizer);
    feedOverrideSlider->Bind(wxEVT_SLIDER, &MyFrame::OnFeedSliderChanged, this);
    feedEntry->Bind(wxEVT_TEXT_ENTER, &MyFrame::OnFeedEntryEntered, this);
    feedEntry->Bind(wxEVT_TEXT, &MyFrame::OnFeedEntryTyped, this);

    int column = 0;
    for (wxWindow* cell : {static_cast<wxWindow*>(btnConnect), static_cast<wxWindow*>(bannerPanel),
                           static_cast<wxWindow*>(feedCard), static_cast<wxWindow*>(btnRun),
                           static_cast<wxWindow*>(btnPause), static_cast<wxWindow*>(btnReverse)})
        grid->Add(cell, wxGBPosition(0, column++), wxGBSpan(1, 1), wxEXPAND | wxALL, 4);
    grid->AddGrowableRow(0);
    grid->AddGrowableCol(1, 4);
    auto* stripSizer = new wxBoxSizer(wxVERTICAL);
    stripSizer->Add(grid, 1, wxEXPAND | wxALL, 8);
    runStrip->SetSizer(stripSizer);
    runStrip->SetMinSize(wxSize(-1, 70));
    runStrip->Layout();
}

void MyFrame::OnFeedSliderChanged(wxCommandEvent&) {
    const std::int32_t old = feedOverridePct;
    feedOverridePct = feedOverrideSlider->GetValue();
    RescaleSpeedText(feedEntry, feedEntryMemory, old, feedOverridePct);
    if (session.connected.load())
        session.client.SendFeedOverride(static_cast<std::uint16_t>(feedOverridePct));
}

void MyFrame::OnFeedEntryEntered(wxCommandEvent&) {
    if (!feedEntry) return;
    if (const std::optional<double> mmPerMin =
            EnteredBaseFeed(feedEntry->GetLabel(), feedEntryMemory, DisplayInches))
        session.defaultFeed = *mmPerMin;
}

void MyFrame::OnFeedEntryTyped(wxCommandEvent& event) {
    // The console's own writes emit no text event: this is the operator.
    NoteFeedTyped(feedEntryMemory);
    event.Skip();
}

void MyFrame::AdjustFeedOverride(int delta) {
    if (!feedOverrideSlider) return;
    const std::int32_t old = feedOverridePct;
    const std::int32_t snapped = feedOverrideSlider->SnapValue(old + delta);
    if (snapped != feedOverrideSlider->GetValue()) {
        feedOverrideSlider->SetValue(snapped);
        feedOverrideSlider->Refresh();
    }
    feedOverridePct = feedOverrideSlider->GetValue();
    if (feedOverridePct == old) return;
    RescaleSpeedText(feedEntry, feedEntryMemory, old, feedOverridePct);
    if (session.connected.load())
        session.client.SendFeedOverride(static_cast<std::uint16_t>(feedOverridePct));
}

void MyFrame::ShowFeedValue(double mmPerMin) {
    if (!feedEntry) return;
    const wxString text = RememberFeedText(feedEntryMemory, DisplayInches ? mmPerMin / kMmPerInch : mmPerMin);
    if (feedEntry->GetLabel() == text) return;
    feedEntry->SetLabel(text);
    feedEntry->Refresh();
}
