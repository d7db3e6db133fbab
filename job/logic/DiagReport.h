// The board's diagnostic record in words: the readable report, the one-line log summary and the
// warnings the operator gets after a connect.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

#include "link/WireFormat.h"

// The state of one input pin.
wxString PinStateText(bool active);
// The multi-line report: the reset reason, then one line per field and a warning line for a
// crash, a brown-out, discarded or skipped segments.
wxString FormatDiagReport(const DiagReply& diag);
// "placa %u.%u.%u reset=%u heap=%lu/%lu rechazados=%lu descartes=%lu colaMax=%u repetidas=%u
// saltadas=%u".
std::string DiagSummary(const DiagReply& diag);
// The operator's warnings, in order: crash, brown-out, discarded segments, skipped segments.
std::vector<wxString> DiagWarnings(const DiagReply& diag);
