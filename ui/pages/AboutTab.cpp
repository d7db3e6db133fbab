// The About page, the last page of the main notebook (the optional pages go in front of it): an
// embedded web view that shows the about file of the UI language, reloaded each time the page is
// chosen. UI thread only. The view goes nowhere but the page it loaded itself (its folder's local
// files and the blank page of the placeholder texts) and opens no windows.
//
// The view is made the first time the page is chosen, not with the window, from a module of its
// own: the browser's libraries and the helper processes it starts would double the console's
// start-up for a page few open. Without the module the page shows the failure text.
//
// Members: aboutPage, aboutViewMade (the view was tried once), aboutViewModulePath (where the
// module is; empty beside the executable), aboutViewModule, aboutView (null until then, and when
// no view could be made), aboutPageUrl (the file URL the view was last sent to; the navigation
// veto reads it).
#include <wx/aui/auibook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/LogChannels.h"
#include "core/ResourcePath.h"
#include "core/UiLanguage.h"
#include "core/UiTexts.h"
#include "job/MyFrame.h"
#include "platform/ExecutableFolder.h"
#include "ui/TabColorTag.h"
#include "ui/Theme.h"
#include "ui/logic/AboutPage.h"

void MyFrame::BuildAboutTab() {
    auto* page = new wxPanel(mainNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL | wxBORDER_NONE, wxT("panel"));
    SetTabColour(page);
    page->SetBackgroundColour(ThemePageBackground);
    page->SetSizer(new wxBoxSizer(wxVERTICAL));
    mainNotebook->AddPage(page, Tr(wxT("tab.about")), false);
    aboutPage = page;
    // However the page comes to the front (chosen, or left in front when a page goes): its view.
    page->Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown()) MakeAboutView();
    });
    mainNotebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &MyFrame::OnAboutPageShown, this);
}

void MyFrame::MakeAboutView() {
    if (aboutViewMade || !aboutPage) return;
    aboutViewMade = true;
    std::string path = aboutViewModulePath;
    std::string error;
    if (path.empty()) {
        // Never a guess at the root folder when the executable's own is not known.
        const std::string folder = ExecutableFolder();
        if (folder.empty())
            error = std::string(kAboutViewModuleName) + ": carpeta del ejecutable desconocida";
        else
            path = folder + "/" + kAboutViewModuleName;
    }
    // Kept mapped: the browser leaves threads and exit handlers behind in the process.
    if (!path.empty()) aboutViewModule = SharedLibrary::Open(path, true, error);
    MakeAboutViewFunction make = nullptr;
    if (aboutViewModule) {
        make = reinterpret_cast<MakeAboutViewFunction>(aboutViewModule->Symbol(kMakeAboutViewSymbol));
        if (!make) error = path + ": sin " + kMakeAboutViewSymbol;
    }
    if (make) {
        AboutViewHooks hooks;
        hooks.allowNavigation = [this](const wxString& url) {
            return AboutNavigationAllowed(url, aboutPageUrl);
        };
        aboutView.reset(make(aboutPage, hooks));
        if (!aboutView) error = "el visor web no se pudo crear";
    }
    wxSizer* sizer = aboutPage->GetSizer();
    if (aboutView) {
        aboutView->ShowHtml(Tr(wxT("about.placeholder_html")));
        sizer->Add(aboutView->Window(), 1, wxEXPAND | wxALL, 10);
    } else {
        DiagLog.Write("ABOUT", "pagina Acerca de sin visor web: " + error);
        auto* text = new wxStaticText(aboutPage, wxID_ANY, Tr(wxT("about.browser_create_failed")),
                                      wxDefaultPosition, wxDefaultSize, 0, wxT("staticText"));
        sizer->Add(text, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 20);
    }
    aboutPage->Layout();
}

void MyFrame::OnAboutPageShown(wxAuiNotebookEvent& event) {
    // Other handlers of the notebook see every change too.
    event.Skip();
    const int selection = event.GetSelection();
    if (selection == wxNOT_FOUND || event.GetEventObject() != mainNotebook) return;
    if (mainNotebook->GetPage(static_cast<size_t>(selection)) != aboutPage) return;
    MakeAboutView();
    LoadAboutPage();
}

void MyFrame::LoadAboutPage() {
    if (!aboutView) return;
    const wxString path = AboutPagePath(UiLanguage, FindResourcePath);
    if (path.empty()) {
        aboutPageUrl.clear();
        aboutView->ShowHtml(Tr(wxT("about.load_failed_html")));
        return;
    }
    aboutPageUrl = AboutPageUrl(path);
    aboutView->LoadUrl(aboutPageUrl);
}
