/*
 * Turns one snapshot of the job's state into what the operator sees: button modes and label keys,
 * the banner, the THC texts and the preview's rectangles. The functions keep nothing between
 * calls; what must last is held by the caller, such as the BannerHistory that NoteBannerText
 * changes. For the banner, SelectBannerCase picks a case by priority and BannerCaseText words it
 * from the same BannerInputs. StepBannerCursor returns a new cursor without storing it, so it
 * takes effect once the caller writes it to BannerHistory::cursor.
 */
#include "job/logic/StatusDisplay.h"

#include <algorithm>
#include <cmath>

#include "core/UiTexts.h"
#include "job/logic/JobControl.h"

bool AnyAlarm(const JobView& v) {
    return v.eStopInput || v.eStopLatched || v.limitX || v.limitY || v.limitZ || v.needsReset;
}

// The first match wins, so the order is the priority: with isRunning and isPaused both set the
// mode is 2, and an alarm gives 3 whatever else holds.
std::int32_t RunButtonMode(const JobView& v) {
    if (AnyAlarm(v)) return 3;
    if (v.isPaused || v.pausePend) return 2;
    if (v.reverseRunning) return 4;
    if (v.isRunning) return 1;
    return 0;
}

wxString RunButtonLabelKey(std::int32_t mode) {
    switch (mode) {
        case 3:
            return wxT("button.reset");
        case 0:
            return wxT("button.run");
        default:
            return wxT("button.cancel");
    }
}

std::int32_t PauseButtonMode(const JobView& v) {
    // A refused resume disables the button once the pause is confirmed; while the pause is still
    // pending the mode stays 2. A pending resume with no pause flag left gives 1.
    const bool enabled = v.connected && (v.isRunning || v.isPaused || v.pausePend || v.resumePend) &&
                         !(v.isPaused && v.resumeRefused);
    if (!enabled) return 0;
    return v.isPaused || v.pausePend ? 2 : 1;
}

wxString PauseButtonLabelKey(const JobView& v) {
    if (v.isPaused) return wxT("button.resume");
    if (v.pausePend) return wxT("button.pausing");
    return wxT("button.pause");
}

std::int32_t ReverseButtonMode(const JobView& v) {
    if (v.reverseRunning) return 2;
    const bool enabled = v.connected && v.isPaused && !v.pausePend && !v.resumePend && !v.stopPend &&
                         !v.resetPend && !v.resumeRefused;
    return enabled ? 1 : 0;
}

std::int32_t RecutButtonMode(bool canRecut, std::int32_t recutPhase) {
    if (recutPhase != 0) return 2;
    return canRecut ? 1 : 0;
}

bool ProgramCompleteDue(const ProgramCompleteInputs& in) {
    if (!in.prevRunning || in.isRunning || in.isPaused || in.stop || in.alarm) return false;
    if (in.reverseRunning || in.fromRev || in.recutPhase != 0) return false;
    const bool atEnd =
        !in.manualMoveSinceRun && in.lastSourceIndex >= 0 && in.currentLine >= in.lastSourceIndex;
    return in.programEndSeen || atEnd;
}

CompletionStep StepCompletion(const CompletionInputs& in) {
    // Drop is tested before Wait, so a completion whose job is gone cannot linger and be shown for
    // the next one.
    if (!in.jobStands || in.jobAgain) return CompletionStep::Drop;
    if (!in.allSentExecuted || !in.torchSeenOff) return CompletionStep::Wait;
    return CompletionStep::Show;
}

// Alarms hide a stop, a stop hides the pending changes, and those hide the confirmed states:
// pausePend with isRunning reads Pausing, not Running. The event code counts for a stop or a
// confirmed pause alone, so a link fault does not show while a pause is pending.
BannerCase SelectBannerCase(const BannerInputs& in) {
    const JobView& v = in.job;
    if (v.eStopInput || v.needsReset) return BannerCase::EStop;
    if (v.eStopLatched) return BannerCase::EStopLatched;
    if (v.limitX || v.limitY || v.limitZ) return BannerCase::Limit;
    if (v.stop) return IsLinkFault(in.eventCode) ? BannerCase::LinkFault : BannerCase::Cancelled;
    if (v.stopPend) return BannerCase::Stopping;
    if (v.pausePend) return in.pauseNotConfirmed ? BannerCase::PauseNotConfirmed : BannerCase::Pausing;
    if (v.resumePend) return BannerCase::Resuming;
    if (v.reverseRunning) return BannerCase::Reversing;
    if (v.isPaused) return IsLinkFault(in.eventCode) ? BannerCase::LinkFault : BannerCase::Paused;
    if (v.isRunning) return BannerCase::Running;
    return BannerCase::Idle;
}

namespace {

// What happened and, when known, the line to run from (the buttons show the job's state).
wxString LinkFaultText(const BannerInputs& in) {
    const bool line = in.runFromLine >= 0;
    switch (in.eventCode) {
        case JobEvent::RecordsLost:
            return line ? TrFormat(wxT("banner.records_lost_line"), in.runFromLine)
                        : Tr(wxT("banner.records_lost"));
        case JobEvent::RecordsSkipped:
            return line ? TrFormat(wxT("banner.records_skipped_line"), in.runFromLine)
                        : Tr(wxT("banner.records_skipped"));
        default:
            return Tr(EventBannerKey(in.eventCode));
    }
}

}  // namespace

wxString BannerCaseText(BannerCase c, const BannerInputs& in) {
    switch (c) {
        case BannerCase::EStop:
            return Tr(wxT("banner.estop"));
        case BannerCase::EStopLatched:
            return Tr(wxT("banner.estop_latched"));
        case BannerCase::Limit: {
            wxString text = Tr(wxT("banner.limit"));
            if (in.job.limitX) text += wxT("X ");
            if (in.job.limitY) text += wxT("Y ");
            if (in.job.limitZ) text += wxT("Z ");
            return text;
        }
        case BannerCase::LinkFault:
            return LinkFaultText(in);
        case BannerCase::Cancelled:
            return Tr(wxT("banner.cancelled_jog_allowed"));
        case BannerCase::Stopping:
            return wxString();
        case BannerCase::PauseNotConfirmed:
            return Tr(wxT("banner.pause_not_confirmed"));
        case BannerCase::Pausing:
            return Tr(wxT("banner.pausing"));
        case BannerCase::Resuming:
            return Tr(wxT("banner.resuming"));
        case BannerCase::Reversing:
            return wxT("REVERSE");
        case BannerCase::Paused: {
            wxString text = Tr(wxT("banner.paused_jog_allowed"));
            const wxString eventKey = EventBannerKey(in.eventCode);
            if (!eventKey.empty()) text += wxT("  -  ") + Tr(eventKey);
            // The event's text and the alert's can both follow the pause text; SensorLost adds at
            // most its own.
            if (in.vdAlert && in.eventCode != JobEvent::SensorLost)
                text += wxT("  -  ") + Tr(wxT("banner.thc_no_vd"));
            return text;
        }
        case BannerCase::Running:
            return Tr(in.alertShows ? wxT("banner.thc_no_vd_alert") : wxT("banner.running"));
        case BannerCase::Idle:
            return Tr(in.alertShows ? wxT("banner.thc_no_vd_alert") : wxT("banner.idle"));
    }
    return wxString();
}

bool BannerCaseIsAlarm(BannerCase c) {
    return c == BannerCase::EStop || c == BannerCase::EStopLatched || c == BannerCase::Limit;
}

bool BannerCaseIsLinkFault(BannerCase c) {
    return c == BannerCase::LinkFault;
}

bool VdAlertShows(bool vdAlert, bool thcOutputOn, bool acked, bool alarm, bool stop, bool isPaused) {
    return vdAlert && thcOutputOn && !acked && !alarm && !stop && !isPaused;
}

void NoteBannerText(BannerHistory& h, const wxString& text) {
    if (text == h.lastText) return;
    // An empty text becomes the live one but is not stored. Comparing with the newest entry merges
    // neighbours alone: A, empty, A stores one entry, while A, B, A stores three.
    if (!text.empty() && (h.entries.empty() || h.entries.back() != text)) {
        h.entries.push_back(text);
        if (h.entries.size() > kBannerHistoryMax) h.entries.erase(h.entries.begin());
    }
    h.lastText = text;
    h.cursor = 0;
}

wxString FormatBannerHistory(const BannerHistory& h, std::int32_t cursor) {
    const std::size_t n = h.entries.size();
    if (cursor <= 0 || n == 0) return h.lastText;
    // The cursor counts back from the newest entry, the label up from the oldest. With 5 entries,
    // cursor 2 gives [3/5] and entries[2]; cursor 9 is cut to 4 and gives [1/5] and entries[0].
    const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(cursor), n - 1);
    return wxString::Format(wxT("[%d/%d]  %s"), static_cast<int>(n - k), static_cast<int>(n),
                            h.entries[n - k - 1]);
}

std::int32_t StepBannerCursor(std::int32_t cursor, int rotation, std::size_t entries) {
    if (rotation <= 0) return std::max(cursor - 1, 0);
    const auto top = static_cast<std::int32_t>(entries > 0 ? entries - 1 : 0);
    return std::min(cursor + 1, top);
}

wxString BannerOverrideText(const BannerHistory& h) {
    return h.cursor > 0 ? FormatBannerHistory(h, h.cursor) : wxString();
}

std::int32_t ThcPercent(float arcVoltage, float setpointV) {
    // The negated test also gives 0 for a set point that is no number, and keeps a zero divisor
    // from the line below.
    if (!(setpointV > 1.0f)) return 0;
    return static_cast<std::int32_t>(arcVoltage * 100.0f / setpointV + 0.5f);
}

wxString ThcVoltageText(bool fresh, float arcVoltage, float setpointV) {
    if (!fresh) return wxT("--- V");
    return wxString::Format(wxT("%.1f V   (%d%%)"), static_cast<double>(arcVoltage),
                            static_cast<int>(ThcPercent(arcVoltage, setpointV)));
}

std::vector<PixelRect> CrosshairStrips(double x, double y, int width, int height, int margin) {
    if (!std::isfinite(x) || !std::isfinite(y)) return {PixelRect{0, 0, width, height}};
    // Clamped before the conversion: a far-off tool at a large zoom is beyond any int.
    const auto pixel = [margin](double v, int size) {
        // With margin 3 and a width of 200, a far-off x ends at -6 or 206, where the 7 pixel wide
        // strip covers -9 to -3 or 203 to 209, outside the panel. floor puts -0.5 in pixel -1,
        // where a plain cast would give 0.
        return static_cast<int>(std::floor(std::clamp(v, -2.0 * margin, size + 2.0 * margin)));
    };
    const int px = pixel(x, width);
    const int py = pixel(y, height);
    return {PixelRect{0, py - margin, width, 2 * margin + 1},
            PixelRect{px - margin, 0, 2 * margin + 1, height}};
}

std::vector<PixelRect> EdgeBands(int width, int height, int corner, int edge) {
    if (width <= 0 || height <= 0) return {};
    if (height <= 2 * corner || width <= 2 * edge) return {PixelRect{0, 0, width, height}};
    const int middle = height - 2 * corner;
    // The four bands do not overlap: at 800 x 600 with corner 20 and edge 4, the sides are 4 x 560
    // from y 20, and the bottom band starts at y 580.
    return {PixelRect{0, 0, width, corner}, PixelRect{0, height - corner, width, corner},
            PixelRect{0, corner, edge, middle}, PixelRect{width - edge, corner, edge, middle}};
}

wxString ThcStatusText(bool fresh, bool thcActive, bool arcOk) {
    if (!fresh) return wxString::FromUTF8("Sin recepción de la placa VD");
    if (thcActive) return wxT("ACTIVA - controlando altura");
    if (arcOk) return wxT("En espera (arco OK)");
    return wxT("En espera (sin arco)");
}
