/*
 * Reads, shows and steps one numeric entry; the functions only compute, and storing a result
 * through the row's setter is left to the caller.
 */
#include "ui/logic/CutParamRow.h"

#include "core/DisplayUnits.h"
#include "core/EntryNumbers.h"

std::optional<double> ParseCutParamText(const CutParamRow& row, const wxString& text) {
    std::optional<double> value;
    if (row.IsLength()) {
        double mm = 0;
        if (ParseLength(text, mm)) value = mm;
    } else {
        value = ParseEntryNumber(text);
    }
    // Checked after the narrowing: 1e39 is a finite double but no finite float.
    if (!value || !ToConfigFloat(*value)) return std::nullopt;
    return value;
}

wxString FormatCutParamValue(const CutParamRow& row, double value) {
    if (row.IsLength()) return FormatLength(row.decimals, value);
    return wxString::Format(row.format, value);
}

double SteppedCutParamValue(const CutParamRow& row, const wxString& text, double delta) {
    // Unreadable text falls back to the getter; a text of 9.8 with step 0.5 and max 10 steps up to
    // 10.
    double value = ParseCutParamText(row, text).value_or(row.getter());
    value += delta * row.step;
    if (value < row.min) value = row.min;
    if (value > row.max) value = row.max;
    return value;
}
