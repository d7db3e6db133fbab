// The widget gallery on screen: a screenshot of the test's display (ImageMagick's import), with
// pixels probed where each widget shows its colours. The picture stays in the working folder as
// "widget_gallery_screenshot.png" for a look by eye.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/statbmp.h>
#include <wx/utils.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "ui/Banner.h"
#include "ui/FlatButton.h"
#include "ui/FlatSlider.h"
#include "ui/GcodeListBox.h"
#include "ui/LedIndicator.h"
#include "ui/PendantOutline.h"
#include "ui/RoundedCard.h"
#include "ui/RoundedEntry.h"
#include "ui/RoundedStaticBox.h"
#include "ui/Theme.h"
#include "ui/WidgetGallery.h"

namespace {

using uitest::PixelAt;

class GalleryScreenshot : public testing::Test {
protected:
    void SetUp() override {
        previousHandler = wxSetAssertHandler(&uitest::FailOnAssert);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
        frame = new wxFrame(nullptr, wxID_ANY, "Zelka widget gallery", wxPoint(0, 0), wxSize(900, 620));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        gallery = BuildWidgetGallery(frame);
        sizer->Add(gallery.root, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Layout();
        frame->Show();
        uitest::Pump();
    }
    void TearDown() override {
        frame->Destroy();
        uitest::Pump();
        wxSetAssertHandler(previousHandler);
    }

    // What differs from the expected colours on one screenshot; empty when all is well.
    std::vector<std::string> Mismatches(const wxImage& shot) const;

    wxFrame* frame = nullptr;
    WidgetGallery gallery;
    wxAssertHandler_t previousHandler = nullptr;
};

std::vector<std::string> GalleryScreenshot::Mismatches(const wxImage& shot) const {
    std::vector<std::string> bad;
    auto at = [&shot](wxWindow* window, int x, int y) {
        const wxPoint p = window->ClientToScreen(wxPoint(x, y));
        return PixelAt(shot, p.x, p.y);
    };
    auto expect = [&](const char* what, wxWindow* window, int x, int y, const wxColour& colour) {
        const wxColour seen = at(window, x, y);
        if (!uitest::Near(seen, colour, 2))
            bad.push_back(std::string(what) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                          "): " + uitest::Rgb(seen) + " wanted " + uitest::Rgb(colour));
    };
    const WidgetGallery& g = gallery;
    expect("page", g.root, 3, 3, ThemePageBackground);
    expect("card", g.card, g.card->GetClientSize().x / 2, 3, ThemeWhite);
    expect("button fill", g.button, 12, 6, ThemeRunGreen);
    expect("button ring", g.button, 2, g.button->GetClientSize().y / 2, ThemeAccentBlue);
    expect("secondary button", g.secondaryButton, 12, 8, wxColour(248, 250, 252));
    expect("disabled button", g.disabledButton, 12, 8, wxColour(225, 228, 233));
    expect("slider fill", g.slider, 8, 27, ThemeAccentBlue);
    expect("slider track", g.slider, 170, 27, wxColour(224, 228, 235));
    expect("entry", g.entry, 4, g.entry->GetClientSize().y / 2, ThemeConsoleBackground);
    const wxColour lamp = at(g.ledOn, 11, g.ledOn->GetClientSize().y / 2 + 4);
    if (lamp.Red() < lamp.Green() + 60) bad.push_back("red lamp is " + uitest::Rgb(lamp));
    expect("banner", g.banner, 12, 24, ThemeRunGreen);
    expect("banner text", g.bannerText, 0, 0, ThemeRunGreen);  // clears to the banner's colour
    // The painted group box: white inside its frame, the outline drawn at its left edge.
    const int boxMiddle = g.section->GetClientSize().y / 2;
    expect("section box", g.section, 4, boxMiddle, ThemeWhite);
    if (uitest::Near(at(g.section, 0, boxMiddle), ThemeWhite, 12) &&
        uitest::Near(at(g.section, 1, boxMiddle), ThemeWhite, 12))
        bad.push_back("section box has no outline");
    expect("pendant outline", g.outline, g.outline->GetClientSize().x / 2, g.outline->GetClientSize().y / 2,
           wxColour(255, 250, 244));
    const int row = g.program->OnMeasureItem(0);
    expect("program row", g.program, 200, row / 2, ThemeTeal);
    expect("current program row", g.program, 200, row + row / 2, ThemeAccentBlue);
    expect("jog icon", g.jogIcon, 6, 6, ThemeAccentBlue);
    expect("zero pill", g.pill, 20, 3, ThemeConsoleBackground);
    return bad;
}

TEST_F(GalleryScreenshot, EveryWidgetShowsItsColoursOnScreen) {
    const wxString path = wxFileName::GetCwd() + "/widget_gallery_screenshot.png";
    // Other window tests share the display and may cover the gallery for a moment: raise it and
    // look again before calling a mismatch a fault.
    std::vector<std::string> bad;
    for (int attempt = 0; attempt < 4; ++attempt) {
        frame->Raise();
        for (int i = 0; i < 5; ++i) {
            frame->Refresh();
            frame->Update();
            uitest::Pump();
        }
        wxRemoveFile(path);
        // Bounded: a screenshot that stalls (seen on a busy shared display) is taken again. A
        // plain blocking wait: the windows are painted already, and the toolkit's synchronous
        // execution was seen to miss the child's end under load.
        const std::string command = "timeout -k 2 15 import -window root '" + path.ToStdString() + "'";
        const int status = std::system(command.c_str());
        const long rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (rc == 127) GTEST_SKIP() << "skipped: ImageMagick's import is not installed";
        if (rc == 124 || rc == 137) {
            bad = {"the screenshot did not finish within 15 s"};
            continue;
        }
        ASSERT_EQ(rc, 0);
        wxImage shot;
        ASSERT_TRUE(shot.LoadFile(path, wxBITMAP_TYPE_PNG));
        bad = Mismatches(shot);
        if (bad.empty()) break;
    }
    for (const std::string& b : bad) ADD_FAILURE() << b;
}

}  // namespace
