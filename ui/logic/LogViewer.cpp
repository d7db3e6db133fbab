/*
 * Loads a log file, or only its end when it is long, and turns the bytes into text. ReadLogView
 * picks the start offset, CutTailStart drops the partial line a mid-file seek lands in, and
 * DecodeLogText handles a character cut off at the other end before it detects the encoding.
 */
#include "ui/logic/LogViewer.h"

#include <wx/convauto.h>
#include <wx/strconv.h>

#include <fstream>
#include <string>

const std::array<wxString, 4> LogViewerFiles = {
    wxT("Zelka_DiagLog.txt"),
    wxT("Zelka_ArcLog.txt"),
    wxT("Zelka_PauseLog.txt"),
    wxT("Zelka_MandoLog.txt"),
};

namespace {

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// How many bytes the UTF-8 sequence that `lead` begins has (1 for anything that begins none).
std::size_t SequenceLength(char lead) {
    const auto c = static_cast<unsigned char>(lead);
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 1;
}

// The length of `bytes` without a UTF-8 sequence that the end cuts short.
std::size_t WithoutCutLastCharacter(std::string_view bytes) {
    const std::size_t n = bytes.size();
    // Walks back over continuation bytes to the last lead byte. An end of E2 82 finds E2 at back
    // 2, which announces 3 bytes, so both are dropped.
    for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
        const char c = bytes[n - back];
        if (IsContinuationByte(c)) continue;
        return back < SequenceLength(c) ? n - back : n;
    }
    return n;
}

bool IsUtf8(std::string_view bytes) {
    // Without an output buffer the converter only measures, which is enough to learn whether the
    // bytes are valid.
    return wxConvUTF8.ToWChar(nullptr, 0, bytes.data(), bytes.size()) != wxCONV_FAILED;
}

}  // namespace

std::string_view CutTailStart(std::string_view bytes) {
    const std::size_t lineFeed = bytes.find('\n');
    // A line feed that is the very last byte does not count, since cutting after it would leave
    // nothing to show.
    if (lineFeed != std::string_view::npos && lineFeed + 1 < bytes.size()) return bytes.substr(lineFeed + 1);
    // A UTF-8 character has at most three continuation bytes.
    std::size_t start = 0;
    while (start < 3 && start < bytes.size() && IsContinuationByte(bytes[start])) ++start;
    return bytes.substr(start);
}

wxString DecodeLogText(std::string_view bytes) {
    if (bytes.empty()) return wxString();
    const std::size_t whole = WithoutCutLastCharacter(bytes);
    // The end is dropped only if the rest is valid UTF-8; in a Latin-1 text an accented last
    // letter can look like a lead byte and should stay.
    if (whole < bytes.size() && IsUtf8(bytes.substr(0, whole))) bytes = bytes.substr(0, whole);
    if (bytes.empty()) return wxString();
    const wxConvAuto detect(wxFONTENCODING_ISO8859_1);
    return wxString(bytes.data(), detect, bytes.size());
}

wxString LogViewerInfoText(const wxString& fileName, std::uint64_t length, bool tail) {
    if (tail)
        return wxString::Format(wxT("%s -- %.1f MB, mostrando el ultimo tramo (~2 MB)"), fileName,
                                static_cast<double>(length) / 1048576.0);
    return wxString::Format(wxT("%s -- %.1f KB"), fileName, static_cast<double>(length) / 1024.0);
}

std::optional<LogView> ReadLogView(const wxString& path) {
    // Opened as binary so that offsets and byte counts match the file exactly.
    std::ifstream in(static_cast<const char*>(path.fn_str()), std::ios::binary);
    if (!in) return std::nullopt;
    LogView view;
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    view.length = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    std::uint64_t start = 0;
    // A file of exactly the limit is still read whole.
    if (view.length > kLogViewerTailBytes) {
        start = view.length - kLogViewerTailBytes;
        view.tail = true;
    }
    in.seekg(static_cast<std::streamoff>(start), std::ios::beg);
    // To the end as it is now: another thread may have appended since the length was taken.
    std::string bytes;
    char chunk[65536];
    // The last read usually comes up short and fails, but its gcount bytes still belong to the
    // text.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    view.text = DecodeLogText(view.tail ? CutTailStart(bytes) : std::string_view(bytes));
    return view;
}
