/*
 * Picks the About page's file for a language and decides which addresses its view may open.
 * AboutNavigationAllowed reduces both the requested URL and the page's own to plain absolute paths
 * through LocalFilePath, then compares them as bytes. A URL that cannot be reduced is refused, so
 * a parsing failure never widens what is allowed.
 */
#include "ui/logic/AboutPage.h"

#include <wx/filename.h>
#include <wx/filesys.h>

#include <optional>
#include <string>
#include <vector>

wxString AboutPageFileName(int language) {
    if (language == 1) return wxT("about_es.html");
    if (language == 2) return wxT("about_fr.html");
    return wxT("about_en.html");
}

wxString AboutPagePath(int language, const std::function<wxString(const wxString&)>& find) {
    const wxString path = find(AboutPageFileName(language));
    return path.empty() ? find(wxT("about_en.html")) : path;
}

wxString AboutPageUrl(const wxString& path) {
    wxFileName file(path);
    file.MakeAbsolute();
    return wxFileSystem::FileNameToURL(file);
}

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The absolute path (UTF-8 bytes, percent escapes undone, dot segments resolved) of a local file
// URL; nothing for any other URL or a malformed one.
std::optional<std::string> LocalFilePath(const wxString& url) {
    const std::string text = url.utf8_string();
    static const std::string scheme = "file://";
    if (text.size() < scheme.size() || wxString::FromUTF8(text.substr(0, scheme.size())).Lower() != scheme)
        return std::nullopt;
    std::string rest = text.substr(scheme.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::string host = rest.substr(0, slash);
    if (!host.empty() && wxString::FromUTF8(host).Lower() != wxT("localhost")) return std::nullopt;
    rest = rest.substr(slash);
    // Cut before decoding, so an escaped %3F or %23 stays part of the file name. With neither
    // mark, find_first_of gives npos and the whole text is kept.
    rest = rest.substr(0, rest.find_first_of("?#"));

    std::string decoded;
    for (std::size_t k = 0; k < rest.size(); ++k) {
        if (rest[k] != '%') {
            decoded += rest[k];
            continue;
        }
        // Both digits must be present: "/a%4" has size 4 with the % at index 2, and 4 >= 4 rejects
        // it.
        if (k + 2 >= rest.size()) return std::nullopt;
        const int high = HexValue(rest[k + 1]);
        const int low = HexValue(rest[k + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        const char byte = static_cast<char>(high * 16 + low);
        // A zero byte would end the path early for C file functions, so the URL counts as
        // malformed.
        if (byte == '\0') return std::nullopt;
        decoded += byte;
        k += 2;
    }

    // Splitting after decoding makes escaped dots and slashes count as real ones.
    // "/a/./b//%2e%2e/c" gives a, then b, which the ".." removes, then c: "/a/c".
    std::vector<std::string> segments;
    std::size_t begin = 1;
    while (begin <= decoded.size()) {
        std::size_t end = decoded.find('/', begin);
        if (end == std::string::npos) end = decoded.size();
        const std::string segment = decoded.substr(begin, end - begin);
        if (segment == "..") {
            // Climbing above the root makes the URL malformed instead of stopping at the root.
            if (segments.empty()) return std::nullopt;
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        begin = end + 1;
    }
    std::string path;
    for (const std::string& segment : segments) path += "/" + segment;
    return path;
}

}  // namespace

bool AboutNavigationAllowed(const wxString& url, const wxString& pageUrl) {
    if (url == wxT("about:blank")) return true;
    // Tested after the blank page, which is thus reachable before any page has been loaded.
    if (pageUrl.empty()) return false;
    const std::optional<std::string> target = LocalFilePath(url);
    const std::optional<std::string> page = LocalFilePath(pageUrl);
    if (!target || !page) return false;
    // The trailing slash is kept so that a sibling with the same beginning does not match: for
    // "/x/doc/about_en.html" the folder is "/x/doc/", which "/x/docs/a.html" does not start with.
    const std::string folder = page->substr(0, page->rfind('/') + 1);
    return target->size() > folder.size() && target->compare(0, folder.size(), folder) == 0;
}
