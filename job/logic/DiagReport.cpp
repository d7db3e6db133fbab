/*
 * Turns one diagnostic reply into three independent forms: a translated report, a fixed-format log
 * line and a list of operator warnings. Each is built from the reply alone, with no state kept
 * between calls. The report and the warning list test the same four conditions but take their
 * texts from different keys, so a new condition has to be added in both places.
 */
#include "job/logic/DiagReport.h"

#include "core/PrintfText.h"
#include "core/UiTexts.h"

namespace {

constexpr std::uint8_t kResetPowerOn = 1;
constexpr std::uint8_t kResetSoftware = 3;
constexpr std::uint8_t kResetCrash = 4;
constexpr std::uint8_t kResetBrownOut = 9;

// Codes without a constant above share one general text; the number itself can still be read in
// DiagSummary.
wxString ResetReasonText(std::uint8_t reason) {
    switch (reason) {
        case kResetPowerOn:
            return Tr(wxT("diag.reason_poweron"));
        case kResetSoftware:
            return Tr(wxT("diag.reason_sw"));
        case kResetCrash:
            return Tr(wxT("diag.reason_crash"));
        case kResetBrownOut:
            return Tr(wxT("diag.reason_brownout"));
        default:
            return Tr(wxT("diag.reason_other"));
    }
}

}  // namespace

wxString PinStateText(bool active) {
    return Tr(active ? wxT("diag.pin_active") : wxT("diag.pin_rest"));
}

// Nine lines always appear, followed by those warnings that apply. Every line ends in a newline,
// the last one included.
wxString FormatDiagReport(const DiagReply& d) {
    const wxString reason = ResetReasonText(d.resetReason);
    wxString report;
    const auto line = [&report](const wxString& text) { report << text << wxT("\n"); };
    line(TrFormat(wxT("diag.l_fw"), unsigned{d.fwMajor}, unsigned{d.fwMinor}, unsigned{d.fwPatch}));
    // The floating-point divisor keeps fractions of an hour: 5400000 ms gives 1.5.
    line(TrFormat(wxT("diag.l_uptime"), d.uptimeMs / 3600000.0));
    line(TrFormat(wxT("diag.l_reason"), reason));
    line(TrFormat(wxT("diag.l_mem"), d.heapA, d.heapB));
    line(TrFormat(wxT("diag.l_rejected"), d.rejectedCount));
    line(TrFormat(wxT("diag.l_dropped"), d.droppedCount));
    line(TrFormat(wxT("diag.l_queue"), unsigned{d.queueMax}));
    line(TrFormat(wxT("diag.l_red"), unsigned{d.repeatedCount}, unsigned{d.skippedCount}));
    // The low four bits are one pin each, lowest first: 0x05 shows the first and third as active,
    // the others at rest.
    line(TrFormat(wxT("diag.l_pins"), PinStateText(d.pinBits & 0x01), PinStateText(d.pinBits & 0x02),
                  PinStateText(d.pinBits & 0x04), PinStateText(d.pinBits & 0x08)));
    if (d.resetReason == kResetCrash) line(Tr(wxT("diag.warn_crash")));
    if (d.resetReason == kResetBrownOut) line(Tr(wxT("diag.warn_brownout")));
    if (d.droppedCount > 0) line(Tr(wxT("diag.warn_drops")));
    if (d.skippedCount > 0) line(Tr(wxT("diag.warn_holes")));
    return report;
}

std::string DiagSummary(const DiagReply& d) {
    // The casts make each argument exactly the type its %u or %lu expects, whatever the field's
    // own width.
    return PrintfText(
        "placa %u.%u.%u reset=%u heap=%lu/%lu rechazados=%lu descartes=%lu colaMax=%u repetidas=%u "
        "saltadas=%u",
        unsigned{d.fwMajor}, unsigned{d.fwMinor}, unsigned{d.fwPatch}, unsigned{d.resetReason},
        static_cast<unsigned long>(d.heapA), static_cast<unsigned long>(d.heapB),
        static_cast<unsigned long>(d.rejectedCount), static_cast<unsigned long>(d.droppedCount),
        unsigned{d.queueMax}, unsigned{d.repeatedCount}, unsigned{d.skippedCount});
}

// Empty when nothing is wrong. Crash and brown-out are values of the same field, so at most three
// entries come back.
std::vector<wxString> DiagWarnings(const DiagReply& d) {
    std::vector<wxString> warnings;
    if (d.resetReason == kResetCrash) warnings.push_back(Tr(wxT("banner.diag_crash")));
    if (d.resetReason == kResetBrownOut) warnings.push_back(Tr(wxT("banner.diag_brownout")));
    if (d.droppedCount > 0) warnings.push_back(TrFormat(wxT("banner.diag_drops"), d.droppedCount));
    if (d.skippedCount > 0) warnings.push_back(TrFormat(wxT("banner.diag_holes"), unsigned{d.skippedCount}));
    return warnings;
}
