// The About page in the main window: the language's file loaded each time the page is chosen, and
// a web view that goes nowhere else and opens no windows; without the view's module, the failure
// text. The view is the platform's browser (WebKitGTK); its loads are waited for, bounded.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/webview.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"

namespace {

using framehx::FrameHarness;
using framehx::HarnessOptions;

HarnessOptions InLanguage(const char* code) {
    HarnessOptions options = framehx::WithSettings(std::string("[General]\nLanguage=") + code + "\n");
    options.simulator = false;
    return options;
}

// What reaches the page from its web view after the frame's own handlers.
struct ViewWatch {
    std::vector<wxString> navigations;  // every navigation the view asked for
    std::vector<wxString> refused;      // those the frame vetoed
    std::vector<wxString> loaded;
    std::vector<wxString> newWindows;  // new-window requests, each refused
    int scriptResults = 0;

    explicit ViewWatch(wxWindow* page) {
        page->Bind(wxEVT_WEBVIEW_NAVIGATING, [this](wxWebViewEvent& e) {
            navigations.push_back(e.GetURL());
            if (!e.IsAllowed()) refused.push_back(e.GetURL());
        });
        page->Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent& e) { loaded.push_back(e.GetURL()); });
        page->Bind(wxEVT_WEBVIEW_NEWWINDOW, [this](wxWebViewEvent& e) {
            EXPECT_FALSE(e.IsAllowed()) << e.GetURL().utf8_string();
            newWindows.push_back(e.GetURL());
        });
        page->Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, [this](wxWebViewEvent&) { ++scriptResults; });
    }
};

wxWebView* ViewOf(FrameHarness& h) {
    return h->aboutView ? wxDynamicCast(h->aboutView->Window(), wxWebView) : nullptr;
}

void Select(FrameHarness& h, wxWindow* page) {
    h->mainNotebook->SetSelection(static_cast<size_t>(h->mainNotebook->GetPageIndex(page)));
    h.Pump();
}

struct LanguageCase {
    const char* code;
    const char* file;
    const char* title;  // of the file, as the view reads it
};

class AboutTabLanguage : public testing::TestWithParam<LanguageCase> {};

// Each choice of the page loads the file again; other page changes leave the view alone.
TEST_P(AboutTabLanguage, EachChoiceOfThePageLoadsTheLanguagesFile) {
    const LanguageCase& c = GetParam();
    framehx::AssertionsFail assertions;
    FrameHarness h(InLanguage(c.code));
    EXPECT_EQ(h->mainNotebook->GetPageIndex(h->aboutPage),
              static_cast<int>(h->mainNotebook->GetPageCount()) - 1);
    EXPECT_EQ(h->mainNotebook->GetPageText(h->mainNotebook->GetPageCount() - 1), Tr(wxT("tab.about")));
    // The browser starts only when the page is first chosen, not with the window.
    EXPECT_EQ(h->aboutView, nullptr);
    EXPECT_TRUE(h->aboutPage->GetChildren().empty());
    ViewWatch watch(h->aboutPage);
    const auto loadsOf = [&](const wxString& url) {
        return std::count(watch.loaded.begin(), watch.loaded.end(), url);
    };

    Select(h, h->aboutPage);
    wxWebView* const view = ViewOf(h);
    ASSERT_NE(view, nullptr) << "no web view on this platform";
    EXPECT_EQ(view->GetParent(), h->aboutPage);
    const wxString url = h->aboutPageUrl;
    EXPECT_TRUE(url.StartsWith(wxT("file:///")) && url.EndsWith(wxString(wxT("/")) + c.file)) << url;
    ASSERT_TRUE(h.PumpUntil([&] { return loadsOf(url) == 1; }));
    const wxString title = wxString::FromUTF8(c.title);
    EXPECT_TRUE(h.PumpUntil([&] { return view->GetCurrentTitle() == title; }))
        << view->GetCurrentTitle().utf8_string();

    Select(h, h->settingsPanel);
    h->programNotebook->SetSelection(1);  // a page change of the inner notebook
    h.Pump();
    Select(h, h->aboutPage);
    ASSERT_TRUE(h.PumpUntil([&] { return loadsOf(url) == 2; }));
    EXPECT_EQ(ViewOf(h), view) << "one view for the window's life";
    EXPECT_EQ(h->aboutPage->GetChildren().size(), 1u);
    // Loads go in order: a load on the way to the second one would be among these.
    const auto aboutNavigations = std::count(watch.navigations.begin(), watch.navigations.end(), url);
    EXPECT_EQ(aboutNavigations, 2);
    EXPECT_TRUE(watch.refused.empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, AboutTabLanguage,
                         testing::Values(LanguageCase{"en", "about_en.html", "About Zelka"},
                                         LanguageCase{"es", "about_es.html", "Acerca de Zelka"},
                                         LanguageCase{"fr", "about_fr.html", "À propos de Zelka"}),
                         [](const testing::TestParamInfo<LanguageCase>& p) {
                             return std::string(p.param.code);
                         });

// The loaded page may not take the view elsewhere, nor open a window (a script's window.open
// once aborted the whole console).
TEST(AboutTab, TheViewStaysOnItsPageAndOpensNoWindow) {
    framehx::AssertionsFail assertions;
    FrameHarness h(InLanguage("en"));
    ViewWatch watch(h->aboutPage);
    Select(h, h->aboutPage);
    wxWebView* view = ViewOf(h);
    ASSERT_NE(view, nullptr) << "no web view on this platform";
    const wxString page = h->aboutPageUrl;
    ASSERT_TRUE(h.PumpUntil([&] { return !watch.loaded.empty() && watch.loaded.back() == page; }));

    // A local file outside the page's folder: it exists, so only the veto keeps the view off it.
    testsupport::WriteFile(h.Dir() / "outside.html", "<html><body>outside</body></html>");
    const wxString outside = wxT("file://") + wxString::FromUTF8((h.Dir() / "outside.html").string());
    const wxString away[] = {outside, wxT("http://127.0.0.1:9/")};
    for (const wxString& url : away) {
        view->LoadURL(url);
        EXPECT_TRUE(h.PumpUntil([&] { return !watch.refused.empty() && watch.refused.back() == url; }))
            << url;
    }

    // A link that asks for a new window, then a script's window.open.
    const std::size_t toplevels = wxTopLevelWindows.size();
    view->RunScriptAsync(
        "var a = document.createElement('a'); a.href = 'about_es.html'; a.target = '_blank';"
        "document.body.appendChild(a); a.click(); 'clicked'");
    EXPECT_TRUE(h.PumpUntil([&] { return watch.scriptResults == 1; }));
    view->RunScriptAsync("window.open('about_es.html', 'otra'); 'opened'");
    EXPECT_TRUE(h.PumpUntil([&] { return watch.scriptResults == 2; }));
    // The view still answers, on the page it loaded.
    view->RunScriptAsync("document.title");
    EXPECT_TRUE(h.PumpUntil([&] { return watch.scriptResults == 3; }));
    EXPECT_EQ(wxTopLevelWindows.size(), toplevels);
    EXPECT_EQ(view->GetCurrentURL(), page);
    EXPECT_EQ(watch.loaded.back(), page);
}

// A view module that is not there, or is no view module, leaves the page with the failure text
// and a line in the session log; each later choice of the page leaves it as it is.
TEST(AboutTab, WithoutItsModuleThePageShowsTheFailureText) {
    Dl_info libc{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&std::strlen), &libc), 0);
    struct Case {
        const char* name;
        std::string module;  // empty: missing, in the case's folder
    };
    const Case cases[] = {{"missing", ""}, {"without the entry", libc.dli_fname}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameHarness h(InLanguage("en"));
        h->aboutViewModulePath = c.module.empty() ? (h.Dir() / "missing-view.so").string() : c.module;
        DiagLog.SetOption(true);
        Select(h, h->aboutPage);
        Select(h, h->settingsPanel);
        Select(h, h->aboutPage);
        DiagLog.SetOption(false);
        EXPECT_EQ(h->aboutView, nullptr);
        ASSERT_EQ(h->aboutPage->GetChildren().size(), 1u);
        const wxWindow* text = h->aboutPage->GetChildren().front();
        EXPECT_EQ(text->GetName(), wxT("staticText"));
        EXPECT_EQ(text->GetLabel(), Tr(wxT("about.browser_create_failed")));
        const std::string log = testsupport::ReadFile(h.Dir() / "Zelka_DiagLog.txt");
        EXPECT_NE(log.find("sin visor web: " + h->aboutViewModulePath), std::string::npos) << log;
    }
}

}  // namespace
