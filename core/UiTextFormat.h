// Safe printf-style formatting of UI texts. The format comes from editable text files, so a
// specifier that does not fit the arguments must never reach the toolkit's formatter: texts are
// checked against the argument kinds each key's caller passes (FormattedKeyKinds) when they load,
// and every formatting call checks again and casts each argument to what its specifier reads.
#pragma once

#include <wx/string.h>

#include <array>
#include <concepts>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

// Argument kinds, one character per conversion: 'i' integer (d i u x X o), 'f' floating point
// (f e E g G), 's' text (s).
struct UiFormatArg {
    char kind = 'i';
    bool isUnsigned = false;
    long long integer = 0;
    unsigned long long unsignedInteger = 0;
    double floating = 0.0;
    wxString text;
};

template <typename T>
requires std::integral<T> UiFormatArg ToUiFormatArg(T value) {
    UiFormatArg arg;
    arg.kind = 'i';
    arg.isUnsigned = std::is_unsigned_v<T>;
    if constexpr (std::is_unsigned_v<T>) {
        arg.unsignedInteger = value;
        arg.integer = static_cast<long long>(value);
    } else {
        arg.integer = value;
        arg.unsignedInteger = static_cast<unsigned long long>(value);
    }
    return arg;
}

template <typename T>
requires std::floating_point<T> UiFormatArg ToUiFormatArg(T value) {
    UiFormatArg arg;
    arg.kind = 'f';
    arg.floating = static_cast<double>(value);
    return arg;
}

// Narrow texts are UTF-8 (the C locale would turn non-ASCII narrow text into nothing).
UiFormatArg ToUiFormatArg(const char* text);
UiFormatArg ToUiFormatArg(const std::string& text);
UiFormatArg ToUiFormatArg(std::string_view text);
UiFormatArg ToUiFormatArg(const wxScopedCharBuffer& text);
UiFormatArg ToUiFormatArg(const wchar_t* text);
UiFormatArg ToUiFormatArg(const std::wstring& text);
UiFormatArg ToUiFormatArg(const wxScopedWCharBuffer& text);
UiFormatArg ToUiFormatArg(const wxString& text);
UiFormatArg ToUiFormatArg(const wxCStrData& text);

// The argument kinds of a format text ("%d of %.2f" gives "if"), or nothing when the text holds
// a conversion this formatter does not accept (%c, %p, %n, '*', positional arguments, long
// double, over-long width or precision, a lone '%' ...).
std::optional<std::string> UiFormatKinds(const wxString& format);

// The text formatted with the arguments, or nothing when the kinds do not match.
std::optional<wxString> FormatUiText(const wxString& format, std::span<const UiFormatArg> args);

// The argument kinds the code passes for a formatted key; nothing for a key shown unformatted.
std::optional<std::string> FormattedKeyKinds(const wxString& key);

struct FormattedKeyRow {
    const char* key;
    const char* kinds;
};
// Every formatted key with its argument kinds, ordered by key.
std::span<const FormattedKeyRow> FormattedKeyTable();

// Whether text is acceptable for key: a formatted key's text must carry exactly its kinds.
bool UiTextFitsKey(const wxString& key, const wxString& text);

template <typename... Args>
std::array<UiFormatArg, sizeof...(Args)> MakeUiFormatArgs(const Args&... args) {
    return {ToUiFormatArg(args)...};
}
