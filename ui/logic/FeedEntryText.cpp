/*
 * Keeps a feed entry's text in step with the override while remembering where the text came from.
 * RememberFeedText and NoteFeedTyped record who wrote last, RescaleFeedText moves the shown number
 * to a new percent, and EnteredBaseFeed decides whether Enter yields a new base. All three states
 * live in the caller's FeedEntryMemory, so each write or edit has to be reported to it.
 */
#include "ui/logic/FeedEntryText.h"

#include <algorithm>
#include <cmath>

#include "core/EntryNumbers.h"

namespace {

constexpr double kMmPerInch = 25.4;

// The number of a feed text with its unit names removed.
std::optional<double> SpeedTextNumber(const wxString& text) {
    wxString rest = text;
    rest.Replace(wxT("mm/min"), wxEmptyString);
    rest.Replace(wxT("in/min"), wxEmptyString);
    return ParseEntryNumber(rest);
}

std::optional<wxString> ScaledText(double value, double oldPercent, double newPercent, double& scaled) {
    // 1500 at 100 percent becomes 750 at 50; the floor of 0.01 also keeps an old percent of 0 from
    // dividing by zero.
    scaled = value / std::max(oldPercent / 100.0, 0.01) * std::max(newPercent / 100.0, 0.01);
    if (!std::isfinite(scaled)) return std::nullopt;
    return wxString::Format("%.0f", scaled);
}

// What Enter reads: the text up to its first blank.
std::optional<double> EnteredNumber(const wxString& text) {
    wxString first = text;
    // Leading blanks go first, or the cut at the first blank would leave an empty text.
    first.Trim(false);
    first = first.BeforeFirst(' ').BeforeFirst('\t');
    return ParseEntryNumber(first);
}

}  // namespace

std::optional<wxString> RescaledSpeedText(const wxString& text, double oldPercent, double newPercent) {
    const std::optional<double> value = SpeedTextNumber(text);
    if (!value) return std::nullopt;
    double scaled = 0;
    return ScaledText(*value, oldPercent, newPercent, scaled);
}

wxString RememberFeedText(FeedEntryMemory& memory, double displayValue) {
    memory.text = wxString::Format("%.0f", displayValue);
    memory.value = displayValue;
    memory.typed = false;
    memory.typedNumber.reset();
    return memory.text;
}

void NoteFeedTyped(FeedEntryMemory& memory) {
    memory.typed = true;
    memory.typedNumber.reset();
}

std::optional<wxString> RescaleFeedText(const wxString& text, FeedEntryMemory& memory, double oldPercent,
                                        double newPercent) {
    const bool consoleText = !memory.typed && text == memory.text;
    const std::optional<double> value =
        consoleText ? std::optional<double>(memory.value) : SpeedTextNumber(text);
    if (!value) return std::nullopt;
    double scaled = 0;
    const std::optional<wxString> next = ScaledText(*value, oldPercent, newPercent, scaled);
    if (!next) return std::nullopt;
    // Must run before `typed` is cleared below. Further override changes find `typed` false and
    // leave this number as it was.
    if (memory.typed) memory.typedNumber = EnteredNumber(text);
    memory.text = *next;
    memory.value = scaled;
    memory.typed = false;
    return next;
}

std::optional<double> EnteredBaseFeed(const wxString& text, FeedEntryMemory& memory, bool inches) {
    std::optional<double> number;
    bool remember = true;
    if (memory.typed) {
        number = EnteredNumber(text);
    } else if (memory.typedNumber) {
        // Typed, then rescaled by the override before this Enter: the operator's number counts.
        number = memory.typedNumber;
        // Used up here, so a second Enter changes nothing. Typing 1000 and then halving the
        // override shows 500, yet Enter gives 1000.
        memory.typedNumber.reset();
        remember = false;
    }
    if (!number || *number <= 0) return std::nullopt;
    const double mm = inches ? *number * kMmPerInch : *number;
    // A rejected typed number leaves `typed` set, so the text still counts as the operator's.
    if (!ToConfigFloat(mm)) return std::nullopt;
    if (remember) {
        memory.text = text;
        memory.value = *number;
        memory.typed = false;
    }
    return mm;
}
