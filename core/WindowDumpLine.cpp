/*
 * Turns a window's class name, label and depth into one indented line, escaping the label so that
 * it cannot break that line.
 */
#include "core/WindowDumpLine.h"

#include <wx/string.h>

namespace {

void AppendUtf8(std::string& out, const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    out.append(utf8.data(), utf8.length());
}

}  // namespace

std::string FormatWindowDumpLine(const wxString& className, const wxString& label, int depth) {
    wxString text = label;
    text.Replace(wxS("\r"), wxS("\\r"));
    text.Replace(wxS("\n"), wxS("\\n"));
    text.Replace(wxS("\t"), wxS("\\t"));
    if (text.length() > kDumpLabelMaxChars) text = text.Left(kDumpLabelMaxChars) + wxS("...");

    // A negative depth gives no indent; cast to an unsigned size it would ask for a huge string.
    std::string line(depth > 0 ? 2 * static_cast<std::size_t>(depth) : 0, ' ');
    AppendUtf8(line, className);
    line += " | ";
    AppendUtf8(line, text);
    line += '\n';
    return line;
}
