// The About page's browser view. It lives in a module of its own (zelka-aboutview.so beside the
// executable), loaded the first time the page is shown: the browser's libraries are a large part
// of what the console would otherwise load at start, for a page few open.
#pragma once

#include <wx/string.h>

#include <functional>

class wxWindow;

class AboutView {
public:
    virtual ~AboutView() = default;
    // The view's window, a child of the page it was made on (the page owns it).
    virtual wxWindow* Window() = 0;
    // Shows the HTML text, with no base URL.
    virtual void ShowHtml(const wxString& html) = 0;
    virtual void LoadUrl(const wxString& url) = 0;
};

struct AboutViewHooks {
    // Whether the view may go to the URL; the view is kept where it is otherwise.
    std::function<bool(const wxString& url)> allowNavigation;
};

// The module's one entry, found by kMakeAboutViewSymbol: the view on `parent`, or null when the
// platform could not make one. Requests for new windows are always refused.
using MakeAboutViewFunction = AboutView* (*)(wxWindow* parent, const AboutViewHooks& hooks);

inline constexpr char kAboutViewModuleName[] = "zelka-aboutview.so";
inline constexpr char kMakeAboutViewSymbol[] = "ZelkaMakeAboutView";
