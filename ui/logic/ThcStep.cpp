/*
 * Reads the entry's text, adds one signed step, clamps the sum and formats it again.
 */
#include "ui/logic/ThcStep.h"

#include "core/DisplayUnits.h"
#include "core/EntryNumbers.h"

wxString SteppedThcText(const wxString& text, const ThcStepRule& rule, int direction) {
    double number = 0;
    if (rule.length) {
        if (!ParseLength(text, number)) number = 0;
    } else {
        number = LeadingEntryNumber(text).value_or(0.0);
    }
    // With step 0.5 and maximum 10, 9.8 stepped up gives 10.3, held at 10.
    double value = direction * rule.step + number;
    if (value < rule.minimum) value = rule.minimum;
    if (value > rule.maximum) value = rule.maximum;
    if (rule.length) return FormatLength(rule.decimals, value);
    return wxString::Format("%.*f", rule.decimals, value);
}
