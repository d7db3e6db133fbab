// The About page, the last page of the main notebook (the optional pages go in front of it): an
// embedded web view that shows the about file of the UI language, reloaded each time the page is
// chosen. UI thread only. The view goes nowhere but the page it loaded itself (its folder's local
// files and the blank page of the placeholder texts) and opens no windows.
//
// The view is made the first time the page is chosen, not with the window: the browser starts
// helper processes of its own, which would double the console's start-up for a page few open.
//
// Members: aboutPage, aboutViewMade (the view was tried once), aboutWebView (null until then, and
// when the platform has no web view), aboutPageUrl (the file URL the view was last sent to; the
// navigation veto reads it).
#include <glib-object.h>
#include <wx/aui/auibook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/webview.h>

#include "core/ResourcePath.h"
#include "core/UiLanguage.h"
#include "core/UiTexts.h"
#include "job/MyFrame.h"
#include "ui/TabColorTag.h"
#include "ui/Theme.h"
#include "ui/logic/AboutPage.h"

namespace {

// The toolkit answers the browser's request for a new window (a script's window.open) by handing
// back the same view, which the browser refuses by aborting the whole process. With no handler
// left on that request the browser opens nothing. Link targets that ask for a new window come as
// a new-window event instead, which the frame refuses.
void DropNewWindowRequests(wxWebView* view) {
    auto* native = static_cast<GObject*>(view->GetNativeBackend());
    if (!native) return;
    const guint request = g_signal_lookup("create", G_OBJECT_TYPE(native));
    if (request == 0) return;
    while (const gulong handler =
               g_signal_handler_find(native, G_SIGNAL_MATCH_ID, request, 0, nullptr, nullptr, nullptr))
        g_signal_handler_disconnect(native, handler);
}

}  // namespace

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
    wxSizer* sizer = aboutPage->GetSizer();
    aboutWebView = wxWebView::New(aboutPage, wxID_ANY, wxT("about:blank"), wxDefaultPosition, wxDefaultSize,
                                  wxWebViewBackendDefault, 0, wxT("wxWebView"));
    if (aboutWebView) {
        DropNewWindowRequests(aboutWebView);
        aboutWebView->Bind(wxEVT_WEBVIEW_NAVIGATING, &MyFrame::OnAboutNavigating, this);
        aboutWebView->Bind(wxEVT_WEBVIEW_NEWWINDOW, &MyFrame::OnAboutNewWindow, this);
        aboutWebView->SetPage(Tr(wxT("about.placeholder_html")), wxString());
        sizer->Add(aboutWebView, 1, wxEXPAND | wxALL, 10);
    } else {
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
    if (!aboutWebView) return;
    const wxString path = AboutPagePath(UiLanguage, FindResourcePath);
    if (path.empty()) {
        aboutPageUrl.clear();
        aboutWebView->SetPage(Tr(wxT("about.load_failed_html")), wxString());
        return;
    }
    aboutPageUrl = AboutPageUrl(path);
    aboutWebView->LoadURL(aboutPageUrl);
}

// Both go on to the page as well (the veto stands), where the navigation can be watched.
void MyFrame::OnAboutNavigating(wxWebViewEvent& event) {
    if (!AboutNavigationAllowed(event.GetURL(), aboutPageUrl)) event.Veto();
    event.Skip();
}

void MyFrame::OnAboutNewWindow(wxWebViewEvent& event) {
    event.Veto();
    event.Skip();
}
