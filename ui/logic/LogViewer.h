// The Logs page's viewer without the window: which files it offers, how much of a file it reads
// and from where, how the bytes become text, and the label under the file choice.
#pragma once

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The viewer's files in the order of its choice (the four diagnostic channels' files).
extern const std::array<wxString, 4> LogViewerFiles;

// A longer file shows only its last 2 MiB.
inline constexpr std::uint64_t kLogViewerTailBytes = 2 * 1024 * 1024;

// Shown when the chosen file does not exist yet.
inline constexpr const char* kLogViewerMissingHint =
    "(no existe todavia: activa el checkbox y reproduce el problema)";

// What the viewer shows of one file.
struct LogView {
    wxString text;
    std::uint64_t length = 0;  // the whole file's length when it was read
    bool tail = false;         // only the end is shown
};

// Where the view of a tail starts: after the first line feed that has text after it, so that the
// view begins with a whole line; without one, at the first character boundary (past the UTF-8
// continuation bytes the seek landed among). Either way no character is cut in two.
std::string_view CutTailStart(std::string_view bytes);

// The bytes as text, detecting the encoding (a byte-order mark, else UTF-8, else Latin-1). A
// character cut off at the end (a line still being written) is left out rather than turning the
// whole view into Latin-1.
wxString DecodeLogText(std::string_view bytes);

// "<name> -- 5.0 MB, mostrando el ultimo tramo (~2 MB)" for a tail, "<name> -- 12.3 KB" otherwise.
wxString LogViewerInfoText(const wxString& fileName, std::uint64_t length, bool tail);

// Reads `path` (relative to the working folder) as the viewer shows it; nothing when it does not
// open.
std::optional<LogView> ReadLogView(const wxString& path);
