// The About page's file by language, its fallback to English, and where its view may go.
#include <gtest/gtest.h>
#include <wx/filename.h>

#include <set>

#include "tests/support/TestSupport.h"
#include "ui/logic/AboutPage.h"

namespace {

// The lookup is passed in as a callback, so the table covers installed and missing translations
// without any real files. An empty path is the expected result when not even English is found.
TEST(AboutPagePath, TheLanguagesFileOrEnglish) {
    struct Case {
        const char* name;
        int language;
        std::set<wxString> installed;
        wxString path;
    };
    const std::set<wxString> all = {wxT("about_en.html"), wxT("about_es.html"), wxT("about_fr.html")};
    const Case cases[] = {
        {"English", 0, all, wxT("res/about_en.html")},
        {"Spanish", 1, all, wxT("res/about_es.html")},
        {"French", 2, all, wxT("res/about_fr.html")},
        {"an unknown language number", 7, all, wxT("res/about_en.html")},
        {"French with only English installed", 2, {wxT("about_en.html")}, wxT("res/about_en.html")},
        {"none installed", 1, {}, wxString()},
    };
    for (const Case& c : cases) {
        std::vector<wxString> asked;
        // Records each name in the order asked, and answers with an empty string for a file that
        // is not installed.
        const auto find = [&](const wxString& name) {
            asked.push_back(name);
            return c.installed.count(name) ? wxT("res/") + name : wxString();
        };
        EXPECT_EQ(AboutPagePath(c.language, find), c.path) << c.name;
        // The path alone can't show that the language's own file was tried first: for language 2
        // with only English installed, the result is res/about_en.html either way.
        EXPECT_EQ(asked.front(), AboutPageFileName(c.language)) << c.name;
    }
}

TEST(AboutNavigationAllowed, OnlyTheBlankPageAndTheLoadedPagesFolder) {
    const wxString page = wxT("file:///opt/zelka/resources/about_es.html");
    struct Case {
        const char* url;
        bool allowed;
    };
    // The refused rows pin down how the folder is compared. %2e%2e is an escaped "..", so it must
    // count as a step up, and resources-copia begins with the same text as resources, so a bare
    // prefix match would let it in. An empty host and localhost both pass, another host does not.
    const Case cases[] = {
        {"about:blank", true},
        {"file:///opt/zelka/resources/about_es.html", true},
        {"file:///opt/zelka/resources/about_es.html#uso", true},
        {"file:///opt/zelka/resources/about_en.html", true},
        {"file://localhost/opt/zelka/resources/about_fr.html", true},
        {"file:///opt/zelka/resources/img/logo%20grande.png", true},
        {"file:///opt/zelka/resources/./about_en.html", true},
        {"https://example.com/", false},
        {"http://127.0.0.1:2055/", false},
        {"file:///opt/zelka/settings.ini", false},
        {"file:///opt/zelka/resources/../settings.ini", false},
        {"file:///opt/zelka/resources/%2e%2e/settings.ini", false},
        {"file:///opt/zelka/resources-copia/about_es.html", false},
        {"file:///opt/zelka/resources/", false},
        {"file://otra-maquina/opt/zelka/resources/about_es.html", false},
        {"file:///opt/zelka/resources/about%00.html", false},
        {"file:///opt/zelka/resources/about%2.html", false},
        {"data:text/html,<p>hola</p>", false},
        {"javascript:alert(1)", false},
        {"about:srcdoc", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AboutNavigationAllowed(wxString::FromUTF8(c.url), page), c.allowed) << c.url;
}

// With an empty page there is no folder to compare against, so even a file URL that the table
// above accepts is refused.
TEST(AboutNavigationAllowed, BeforeAnyPageOnlyTheBlankPage) {
    EXPECT_TRUE(AboutNavigationAllowed(wxT("about:blank"), wxString()));
    EXPECT_FALSE(AboutNavigationAllowed(wxT("file:///opt/zelka/resources/about_en.html"), wxString()));
}

// The URL the page is loaded from is absolute and escaped, and the view may go to it.
TEST(AboutPageUrl, AnAbsoluteEscapedFileUrlThatIsAllowed) {
    testsupport::TempDir dir;
    // The relative path below resolves against this directory. Declared after dir, so it is
    // destroyed before it.
    testsupport::ScopedChdir chdir(dir.Path());
    const wxString url = AboutPageUrl(wxString::FromUTF8("recursos con espacio/about_fr.html"));
    const wxString folder = wxString::FromUTF8(dir.Path().string());
    EXPECT_TRUE(url.StartsWith(wxT("file:///"))) << url;
    EXPECT_TRUE(url.EndsWith(wxT("/recursos%20con%20espacio/about_fr.html"))) << url;
    EXPECT_TRUE(AboutNavigationAllowed(url, url));
    EXPECT_TRUE(AboutNavigationAllowed(url.BeforeLast('/') + wxT("/about_en.html"), url));
    // folder is the parent of "recursos con espacio", so this page lies one level above the loaded
    // one.
    EXPECT_FALSE(AboutNavigationAllowed(wxT("file://") + folder + wxT("/about_en.html"), url));
}

}  // namespace
