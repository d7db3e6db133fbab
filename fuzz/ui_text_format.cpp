// UI text files are edited by hand: any content must load and format without a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/DisplayUnits.h"
#include "core/UiTexts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // FromUTF8 returns an empty string for invalid UTF-8, so such input reaches the parser as no
    // content.
    const wxString content = wxString::FromUTF8(reinterpret_cast<const char*>(data), size);
    // One, three and seven arguments of mixed types let the same text meet missing, surplus and
    // wrongly typed values.
    const auto one = MakeUiFormatArgs(42);
    const auto mixed = MakeUiFormatArgs(wxString("X"), -1.5, "mm");
    const auto seven = MakeUiFormatArgs(1.0, wxString("in"), 2.0, 3.0, wxString("in"), 4.0, wxString("in"));
    ParseUiTextLines(content, [&](const wxString& key, const wxString& text, int) {
        (void)UiFormatKinds(text);
        (void)UiTextFitsKey(key, text);
        (void)FormatUiText(text, one);
        (void)FormatUiText(text, mixed);
        (void)FormatUiText(text, seven);
        // The text is also tried as a length; neither the result nor the value is checked.
        double mm = 0.0;
        (void)ParseLength(text, mm);
    });
    return 0;
}
