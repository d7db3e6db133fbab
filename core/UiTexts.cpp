/*
 * Reads "key=text" files into the UiTexts table and looks texts up in it. A file is read whole,
 * checked as UTF-8, split into lines, and each pair is handed to a sink that decides whether to
 * store it. LoadUiTextsFrom stores English first and the chosen language over it, so a key absent
 * from the translation keeps its English text. Tr falls back to the key itself.
 */
#include "core/UiTexts.h"

#include <wx/ffile.h>
#include <wx/filename.h>

#include <string>

#include "core/ResourcePath.h"
#include "core/UiLanguage.h"

UiTextTable UiTexts;

namespace {

// ASCII white space only: a text may end in a non-breaking space on purpose.
bool IsTrimmedSpace(wchar_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

wxString TrimEnd(const wxString& text) {
    size_t end = text.length();
    while (end > 0 && IsTrimmedSpace(text[end - 1])) --end;
    return text.Left(end);
}

}  // namespace

void ParseUiTextLines(const wxString& content, const UiTextSink& sink) {
    const size_t n = content.length();
    int lineNumber = 0;
    for (size_t start = 0; start < n;) {
        size_t end = content.find('\n', start);
        // The last line may lack a line break; the carriage return of a CRLF line goes with
        // TrimEnd.
        if (end == wxString::npos) end = n;
        // Counted before any line is skipped, so the number matches the one an editor shows.
        ++lineNumber;
        const wxString line = TrimEnd(content.Mid(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        const size_t eq = line.find('=');
        if (eq == wxString::npos || eq == 0) continue;
        // Spaces before the '=' are dropped, but those after it belong to the text: "a = b" stores
        // " b" under "a".
        const wxString key = TrimEnd(line.Left(eq));
        if (key.empty()) continue;
        wxString text = line.Mid(eq + 1);
        text.Replace(wxT("\\n"), wxT("\n"));
        sink(key, text, lineNumber);
    }
}

bool ReadUiTextFile(const wxString& path, wxString& content) {
    if (path.empty() || !wxFileName::FileExists(path)) return false;
    wxFFile file(path, wxT("rb"));
    if (!file.IsOpened()) return false;
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const size_t got = file.Read(buffer, sizeof buffer);
        bytes.append(buffer, got);
        // A short read means the end of the file or an error; the Error check after the loop tells
        // them apart.
        if (got < sizeof buffer) break;
    }
    if (file.Error()) return false;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    content = wxString::FromUTF8(bytes.data(), bytes.size());
    // The toolkit gives an empty string for bytes that are not UTF-8.
    return bytes.empty() || !content.empty();
}

// Unlike LoadUiTextsFrom, this stores texts without checking their conversions against the key.
void LoadIniInto(const wxString& path, UiTextTable& table) {
    wxString content;
    if (!ReadUiTextFile(path, content)) return;
    ParseUiTextLines(content, [&](const wxString& key, const wxString& text, int) { table[key] = text; });
}

std::vector<wxString> LoadUiTextsFrom(const wxString& englishPath, const wxString& languagePath) {
    std::vector<wxString> refused;
    UiTexts.clear();
    const auto loadChecked = [&](const wxString& path) {
        wxString content;
        if (!ReadUiTextFile(path, content)) return;
        const wxString fileName = wxFileName(path).GetFullName();
        ParseUiTextLines(content, [&](const wxString& key, const wxString& text, int) {
            if (UiTextFitsKey(key, text)) {
                UiTexts[key] = text;
            } else {
                refused.push_back(fileName + wxT(": ") + key);
            }
        });
    };
    loadChecked(englishPath);
    // An English text that does not fit shows the key; a translation that does not fit leaves
    // the English text (already stored) in place.
    if (!languagePath.empty()) loadChecked(languagePath);
    return refused;
}

UiTextFiles ChooseUiTextFiles(int language, const std::function<wxString(const wxString&)>& find) {
    UiTextFiles files;
    files.english = find(wxT("ui_en.ini"));
    if (language == 1 || language == 2) {
        files.language = find(language == 1 ? wxT("ui_es.ini") : wxT("ui_fr.ini"));
        // LoadUiTextsFrom then reads the English file twice: the table comes out the same, but a
        // refused key is listed twice.
        if (files.language.empty()) files.language = files.english;
    }
    return files;
}

// UiLanguage must be set before this call. The list of refused entries is dropped here.
void LoadUiTexts() {
    const UiTextFiles files =
        ChooseUiTextFiles(UiLanguage, [](const wxString& name) { return FindResourcePath(name); });
    LoadUiTextsFrom(files.english, files.language);
}

wxString Tr(const wxString& key) {
    // Uses find because operator[] would insert an empty entry for each unknown key.
    const auto it = UiTexts.find(key);
    if (it == UiTexts.end() || it->second.empty()) return key;
    return it->second;
}
