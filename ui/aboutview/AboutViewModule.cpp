// The About page's browser view, built as a module the console loads when the page is first shown
// (the console itself links no browser). UI thread only. The view goes nowhere the frame's hook
// refuses and opens no windows.
#include <glib-object.h>
#include <wx/webview.h>

#include "ui/AboutView.h"

namespace {

// The toolkit answers the browser's request for a new window (a script's window.open) by handing
// back the same view, which the browser refuses by aborting the whole process. With no handler
// left on that request the browser opens nothing. Link targets that ask for a new window come as
// a new-window event instead, which is refused.
void DropNewWindowRequests(wxWebView* view) {
    auto* native = static_cast<GObject*>(view->GetNativeBackend());
    if (!native) return;
    const guint request = g_signal_lookup("create", G_OBJECT_TYPE(native));
    if (request == 0) return;
    while (const gulong handler =
               g_signal_handler_find(native, G_SIGNAL_MATCH_ID, request, 0, nullptr, nullptr, nullptr))
        g_signal_handler_disconnect(native, handler);
}

class WebAboutView final : public AboutView {
public:
    explicit WebAboutView(wxWebView* view) : view_(view) {}
    wxWindow* Window() override { return view_; }
    void ShowHtml(const wxString& html) override { view_->SetPage(html, wxString()); }
    void LoadUrl(const wxString& url) override { view_->LoadURL(url); }

private:
    wxWebView* view_;  // owned by its parent page
};

}  // namespace

extern "C" __attribute__((visibility("default"))) AboutView* ZelkaMakeAboutView(wxWindow* parent,
                                                                                const AboutViewHooks& hooks) {
    wxWebView* view = wxWebView::New(parent, wxID_ANY, wxT("about:blank"), wxDefaultPosition, wxDefaultSize,
                                     wxWebViewBackendDefault, 0, wxT("wxWebView"));
    if (!view) return nullptr;
    DropNewWindowRequests(view);
    // Both go on to the page as well (the veto stands), where the navigation can be watched.
    view->Bind(wxEVT_WEBVIEW_NAVIGATING, [allow = hooks.allowNavigation](wxWebViewEvent& event) {
        if (!allow || !allow(event.GetURL())) event.Veto();
        event.Skip();
    });
    view->Bind(wxEVT_WEBVIEW_NEWWINDOW, [](wxWebViewEvent& event) {
        event.Veto();
        event.Skip();
    });
    return new WebAboutView(view);
}

// The entry's type as the console calls it.
static_assert(std::is_same_v<decltype(&ZelkaMakeAboutView), MakeAboutViewFunction>);
