// The UI text table: texts the operator reads, looked up by key ("button.run"). English is
// always loaded, the chosen language over it; a missing or empty text shows its key.
#pragma once

#include <wx/string.h>

#include <functional>
#include <map>
#include <vector>

#include "core/UiTextFormat.h"

using UiTextTable = std::map<wxString, wxString>;

// Filled by LoadUiTexts on the UI thread at start-up, read without a lock afterwards.
extern UiTextTable UiTexts;

// Receives each stored line of a UI text file: key, text and the line number (1-based).
using UiTextSink = std::function<void(const wxString& key, const wxString& text, int line)>;

// Applies the file format to the whole content of one file: trailing white space trimmed,
// comments ("#" or ";" in the first column), key up to the first "=", "\n" escapes.
void ParseUiTextLines(const wxString& content, const UiTextSink& sink);

// The file's content as text, or false when it does not exist or is not valid UTF-8.
// A leading byte-order mark is dropped.
bool ReadUiTextFile(const wxString& path, wxString& content);

// Stores every line of the file into table (later lines replace earlier ones); nothing for an
// empty path or an unreadable file.
void LoadIniInto(const wxString& path, UiTextTable& table);

// Fills UiTexts: englishPath first, then languagePath over it (when not empty). A formatted
// key's text whose conversions do not fit the code's arguments is refused: a translation falls
// back to English, an English text to the key. Returns the refused "file: key" entries.
std::vector<wxString> LoadUiTextsFrom(const wxString& englishPath, const wxString& languagePath);

struct UiTextFiles {
    wxString english;
    wxString language;  // empty for English
};
// The files for a language (0 English, 1 Spanish, 2 French) as find locates them: "ui_en.ini"
// and, for Spanish or French, "ui_es.ini" or "ui_fr.ini", or English again when that is not found.
UiTextFiles ChooseUiTextFiles(int language, const std::function<wxString(const wxString&)>& find);

// LoadUiTextsFrom with the files FindResourcePath finds for UiLanguage.
void LoadUiTexts();

// The text for key, or key itself when there is none or it is empty.
wxString Tr(const wxString& key);

// Tr(key) formatted with the arguments; the key itself when the text's conversions do not fit
// the arguments, so a bad text can never reach the toolkit's formatter.
template <typename... Args>
wxString TrFormat(const wxString& key, const Args&... args) {
    const auto list = MakeUiFormatArgs(args...);
    if (auto text = FormatUiText(Tr(key), list)) return *text;
    return key;
}
