// The About page without the window: which file it shows and where its web view may go.
#pragma once

#include <wx/string.h>

#include <functional>

// "about_es.html" for Spanish (1), "about_fr.html" for French (2), "about_en.html" otherwise.
wxString AboutPageFileName(int language);

// The language's page as `find` locates it (the resource lookup), the English one when the
// language has none; empty when neither is found.
wxString AboutPagePath(int language, const std::function<wxString(const wxString&)>& find);

// The file URL of a page path (made absolute against the working folder).
wxString AboutPageUrl(const wxString& path);

// Whether the about view may go to `url`: the blank page (the placeholder and failure texts are
// shown there), or a local file inside the folder of `pageUrl`, the page it loaded itself (empty
// while it has loaded none). Everything else, other schemes and hosts included, is refused.
bool AboutNavigationAllowed(const wxString& url, const wxString& pageUrl);
