/*
 * Splits a printf-style text into pieces of literal text and conversions, and formats it only when
 * the conversions match the arguments in kind, order and number. The same parser serves the check
 * at load time (UiTextFitsKey) and the formatting itself (FormatUiText), so both accept the same
 * texts. The toolkit's formatter receives one rebuilt conversion at a time with one argument cast
 * to suit it, never the whole text. The ToUiFormatArg overloads bring each argument to one of the
 * three kinds beforehand.
 */
#include "core/UiTextFormat.h"

#include <vector>

namespace {

// Kinds per key, as each caller passes its arguments ('i' integer, 'f' floating, 's' text).
// Every key the code formats needs its row here: without one its texts are not checked when
// they load (a text that does not fit still never reaches the formatter, it shows the key).
constexpr FormattedKeyRow kFormattedKeys[] = {
    {"banner.connected_firmware", "ii"},
    {"banner.diag_drops", "i"},
    {"banner.diag_holes", "i"},
    {"banner.dro_rezeroed", "sfs"},
    {"banner.records_lost_line", "i"},
    {"banner.records_skipped_line", "i"},
    {"banner.running_from_line", "i"},
    {"diag.l_dropped", "i"},
    {"diag.l_fw", "iii"},
    {"diag.l_mem", "ii"},
    {"diag.l_pins", "ssss"},
    {"diag.l_queue", "i"},
    {"diag.l_reason", "s"},
    {"diag.l_red", "ii"},
    {"diag.l_rejected", "i"},
    {"diag.l_uptime", "f"},
    {"log.arc_end_off_circle", "ii"},
    {"log.arc_r_invalid", "ii"},
    {"log.command_failed", "s"},
    {"log.command_failed_stopped", "s"},
    {"log.g53_move_ignored", "ii"},
    {"log.g95_not_supported", "i"},
    {"log.g_unsupported", "iii"},
    {"log.gcode_file_unreadable", "s"},
    {"log.gcode_line_too_long", "ii"},
    {"log.gcode_number_out_of_range", "i"},
    {"log.gcode_text_ignored", "ii"},
    {"log.jog_start_error", "if"},
    {"log.mcode_send_error", "i"},
    {"log.records_lost", "iii"},
    {"log.records_skipped_line", "i"},
    {"log.remote_devices_unreadable", "s"},
    {"log.segment_send_error", "fffff"},
    {"log.set_axis_position_error", "if"},
    {"message.arc_end_off_circle", "i"},
    {"message.connect_found", "ssi"},
    {"message.discover_log", "s"},
    {"message.discover_none", "ssi"},
    {"message.macro_delete_confirm", "s"},
    {"message.macro_failed", "s"},
    {"message.ota_confirm", "s"},
    {"message.ota_failed", "s"},
    {"message.rezero_confirm_here", "ffs"},
    {"message.rezero_confirm_move", "fsffsfs"},
    {"message.run_from_line_out_of_range", "ii"},
    {"message.run_from_line_warning", "is"},
    {"message.verify_wrong_subnet", "ss"},
    {"warn.axis_not_zero", "ss"},
};

// Length modifiers: -2 hh, -1 h, 0 none, 1 l, 2 ll.
struct Conversion {
    // Not a copy of the file's text: h and hh are left out because FormatInteger narrows the value
    // itself, and l is left out for floating and text conversions. "%-5.2lf" is stored as
    // "%-5.2f", "%hd" as "%d".
    wxString conversionText;  // normalised: flags, width, precision, integer length, conversion
    char kind = 'i';
    wchar_t conversion = 'd';
    int length = 0;
};

// One optional conversion with the text in front of it. Text after the last conversion becomes a
// final piece without one: "X %d mm" gives "X " with %d, then " mm" alone.
struct Piece {
    wxString literal;  // text before the conversion, "%%" already turned into "%"
    bool hasConversion = false;
    Conversion conversion;
};

constexpr int kMaxDigits = 2;  // width and precision up to 99: no giant buffers from a file

bool IsDigit(wchar_t c) {
    return c >= '0' && c <= '9';
}

// Reads one conversion, with i just past the '%'; on success i is past the conversion letter. On
// failure i and out may be half updated, so the caller must give up the whole text, as ParsePieces
// does.
bool ParseConversion(const wxString& format, size_t& i, Conversion& out) {
    const size_t n = format.length();
    wxString flags, width, precision;
    bool hasPrecision = false;
    while (i < n && wxString(wxT("-+ #0")).Find(format[i]) != wxNOT_FOUND) {
        // Repeated flags count too, so a sixth flag character refuses the text.
        if (flags.length() >= 5) return false;
        flags += format[i++];
    }
    while (i < n && IsDigit(format[i])) {
        if (width.length() >= kMaxDigits) return false;
        width += format[i++];
    }
    if (i < n && format[i] == '.') {
        // Remembered apart from the digits, because a '.' with none after it means precision 0:
        // "%.f" must stay "%.f" and not become "%f", which prints six decimals.
        hasPrecision = true;
        ++i;
        while (i < n && IsDigit(format[i])) {
            if (precision.length() >= kMaxDigits) return false;
            precision += format[i++];
        }
    }
    int length = 0;
    if (i < n && format[i] == 'h') {
        length = -1;
        ++i;
        if (i < n && format[i] == 'h') {
            length = -2;
            ++i;
        }
    } else if (i < n && format[i] == 'l') {
        length = 1;
        ++i;
        if (i < n && format[i] == 'l') {
            length = 2;
            ++i;
        }
    }
    // The text ended before a conversion letter, as in "%5" or "%l".
    if (i >= n) return false;
    const wchar_t c = format[i++];
    wxString lengthText;
    if (wxString(wxT("diuxXo")).Find(c) != wxNOT_FOUND) {
        out.kind = 'i';
        // Only l and ll go back into the text; they must agree with the long and long long casts
        // in FormatInteger.
        if (length == 1) lengthText = wxT("l");
        if (length == 2) lengthText = wxT("ll");
    } else if (wxString(wxT("feEgG")).Find(c) != wxNOT_FOUND) {
        if (length != 0 && length != 1) return false;  // %lf is a double too
        out.kind = 'f';
    } else if (c == 's') {
        if (length != 0 && length != 1) return false;  // %ls: the toolkit's string either way
        out.kind = 's';
    } else {
        // Also the way out for what the steps above do not consume: '*' arrives here as the
        // letter, and "%1$d" takes 1 as the width and then stops at '$'.
        return false;
    }
    out.conversion = c;
    out.length = length;
    out.conversionText =
        wxT("%") + flags + width + (hasPrecision ? wxT(".") + precision : wxString()) + lengthText + c;
    return true;
}

// Splits the whole text or fails; after a failure the pieces found so far must not be used. "50%%
// of %d" gives one piece, the literal "50% of " with an integer conversion.
bool ParsePieces(const wxString& format, std::vector<Piece>& pieces) {
    pieces.clear();
    Piece current;
    const size_t n = format.length();
    for (size_t i = 0; i < n;) {
        const wchar_t c = format[i++];
        if (c != '%') {
            current.literal += c;
            continue;
        }
        if (i >= n) return false;
        // Only an immediate "%%" is a percent sign. "%5%" goes on to ParseConversion, which
        // refuses '%' as a letter.
        if (format[i] == '%') {
            current.literal += '%';
            ++i;
            continue;
        }
        if (!ParseConversion(format, i, current.conversion)) return false;
        current.hasConversion = true;
        pieces.push_back(current);
        // Starts the next piece clean; otherwise the literal and the conversion just stored would
        // be repeated in it.
        current = Piece();
    }
    if (!current.literal.empty()) pieces.push_back(current);
    return true;
}

// Casts the value to the type the conversion text makes printf read, since a variadic argument of
// another size is undefined behaviour. The narrowing for h and hh happens here: 300 with "%hhd"
// prints 44 (300 - 256), and -1 with "%hhu" prints 255.
wxString FormatInteger(const Conversion& conv, const UiFormatArg& arg) {
    const bool signedConversion = conv.conversion == 'd' || conv.conversion == 'i';
    // The conversion letter, not the argument's own type, decides the sign, so both readings of
    // the value are prepared.
    const long long s = arg.isUnsigned ? static_cast<long long>(arg.unsignedInteger) : arg.integer;
    const unsigned long long u =
        arg.isUnsigned ? arg.unsignedInteger : static_cast<unsigned long long>(arg.integer);
    if (signedConversion) {
        switch (conv.length) {
            case -2:
                return wxString::Format(conv.conversionText, static_cast<int>(static_cast<signed char>(s)));
            case -1:
                return wxString::Format(conv.conversionText, static_cast<int>(static_cast<short>(s)));
            case 1:
                return wxString::Format(conv.conversionText, static_cast<long>(s));
            case 2:
                return wxString::Format(conv.conversionText, s);
            // Without a length modifier the value is cut to int, so a larger one needs "%lld" in
            // the text to print whole.
            default:
                return wxString::Format(conv.conversionText, static_cast<int>(s));
        }
    }
    switch (conv.length) {
        case -2:
            return wxString::Format(conv.conversionText,
                                    static_cast<unsigned>(static_cast<unsigned char>(u)));
        case -1:
            return wxString::Format(conv.conversionText,
                                    static_cast<unsigned>(static_cast<unsigned short>(u)));
        case 1:
            return wxString::Format(conv.conversionText, static_cast<unsigned long>(u));
        case 2:
            return wxString::Format(conv.conversionText, u);
        default:
            return wxString::Format(conv.conversionText, static_cast<unsigned>(u));
    }
}

}  // namespace

// A null pointer counts as empty text. Bytes that are not valid UTF-8 also give an empty string.
UiFormatArg ToUiFormatArg(const char* text) {
    UiFormatArg arg;
    arg.kind = 's';
    arg.text = text ? wxString::FromUTF8(text) : wxString();
    return arg;
}

UiFormatArg ToUiFormatArg(const std::string& text) {
    UiFormatArg arg;
    arg.kind = 's';
    arg.text = wxString::FromUTF8(text.data(), text.size());
    return arg;
}

UiFormatArg ToUiFormatArg(std::string_view text) {
    UiFormatArg arg;
    arg.kind = 's';
    arg.text = wxString::FromUTF8(text.data(), text.size());
    return arg;
}

// A null buffer is passed on as empty text.
UiFormatArg ToUiFormatArg(const wxScopedCharBuffer& text) {
    return ToUiFormatArg(std::string_view(text.data() ? text.data() : "", text.length()));
}

UiFormatArg ToUiFormatArg(const std::wstring& text) {
    return ToUiFormatArg(wxString(text));
}

UiFormatArg ToUiFormatArg(const wxScopedWCharBuffer& text) {
    return ToUiFormatArg(wxString(text.data() ? text.data() : L"", text.length()));
}

UiFormatArg ToUiFormatArg(const wxCStrData& text) {
    return ToUiFormatArg(text.AsString());
}

UiFormatArg ToUiFormatArg(const wchar_t* text) {
    UiFormatArg arg;
    arg.kind = 's';
    arg.text = text ? wxString(text) : wxString();
    return arg;
}

UiFormatArg ToUiFormatArg(const wxString& text) {
    UiFormatArg arg;
    arg.kind = 's';
    arg.text = text;
    return arg;
}

// A text without conversions gives an empty string, which is not the same as nothing: "50%%" gives
// "", while "%q" is refused.
std::optional<std::string> UiFormatKinds(const wxString& format) {
    std::vector<Piece> pieces;
    if (!ParsePieces(format, pieces)) return std::nullopt;
    std::string kinds;
    for (const Piece& piece : pieces)
        if (piece.hasConversion) kinds += piece.conversion.kind;
    return kinds;
}

// Checks every conversion against its argument before any is formatted, so a mismatch yields no
// partial text. With no arguments the text still goes through here, which turns "%%" into "%".
std::optional<wxString> FormatUiText(const wxString& format, std::span<const UiFormatArg> args) {
    std::vector<Piece> pieces;
    if (!ParsePieces(format, pieces)) return std::nullopt;
    size_t next = 0;
    for (const Piece& piece : pieces) {
        if (!piece.hasConversion) continue;
        if (next >= args.size() || args[next].kind != piece.conversion.kind) return std::nullopt;
        ++next;
    }
    // Surplus arguments are refused as well: "%d" with two integers gives nothing.
    if (next != args.size()) return std::nullopt;

    wxString out;
    next = 0;
    for (const Piece& piece : pieces) {
        // Literals are appended directly, so a '%' in them is not read as a conversion again.
        out += piece.literal;
        if (!piece.hasConversion) continue;
        const UiFormatArg& arg = args[next++];
        const Conversion& conv = piece.conversion;
        if (conv.kind == 'i')
            out += FormatInteger(conv, arg);
        else if (conv.kind == 'f')
            out += wxString::Format(conv.conversionText, arg.floating);
        else
            out += wxString::Format(conv.conversionText, arg.text);
    }
    return out;
}

std::span<const FormattedKeyRow> FormattedKeyTable() {
    return kFormattedKeys;
}

// A linear search, so the result does not depend on the order of the rows.
std::optional<std::string> FormattedKeyKinds(const wxString& key) {
    // Compared as bytes: comparing the wide string with each narrow key converted every key
    // through the C library's locale on each of the start-up's few hundred lookups.
    const std::string bytes = key.utf8_string();
    for (const FormattedKeyRow& row : kFormattedKeys)
        if (bytes == row.key) return std::string(row.kinds);
    return std::nullopt;
}

// A key without a row accepts any text, even one with a stray '%', because it is shown
// unformatted. Order matters for the others: "banner.dro_rezeroed" wants "sfs", so "%s %.3f %s"
// fits, but "%s %s %f" gives "ssf" and does not.
bool UiTextFitsKey(const wxString& key, const wxString& text) {
    const std::optional<std::string> wanted = FormattedKeyKinds(key);
    if (!wanted) return true;
    const std::optional<std::string> kinds = UiFormatKinds(text);
    return kinds && *kinds == *wanted;
}
