/*
 * Turns typed text into millimetres through ParseLength, then drops a result that misses the range
 * asked for.
 */
#include "ui/logic/SettingsEntries.h"

#include "core/DisplayUnits.h"

std::optional<double> ReadLengthEntry(const wxString& text, LengthRange range) {
    double mm = 0;
    if (!ParseLength(text, mm)) return std::nullopt;
    if (range == LengthRange::Positive && !(mm > 0)) return std::nullopt;
    if (range == LengthRange::NonNegative && !(mm >= 0)) return std::nullopt;
    return mm;
}
