/*
 * Keeps all flashing controls in one list and steps them together. A tick passes the closing and
 * empty checks, then the time gate, and then advances each entry, which paints through
 * ApplyBlinkColour. Entries leave the list through StopBlink, when their toggles run out, or when
 * their control is gone.
 */
#include "ui/BlinkRegistry.h"

#include "ui/FlatButton.h"

std::vector<BlinkEntry> BlinkEntries;

void StartBlink(const wxString& key, wxWindow* control, const wxColour& highlight, const wxColour& normal,
                std::int32_t toggles, bool foreground, const wxColour& restore) {
    // The running entry keeps its phase, colours and toggle count; those of the repeated request
    // are dropped.
    for (const BlinkEntry& e : BlinkEntries)
        if (e.key == key && e.control.get() == control && e.foreground == foreground) return;
    BlinkEntry entry;
    entry.control = control;
    entry.highlight = highlight;
    entry.normal = normal;
    entry.restore = restore.IsOk() ? restore : normal;
    entry.foreground = foreground;
    entry.togglesLeft = toggles;
    entry.key = key;
    BlinkEntries.push_back(std::move(entry));
}

void StopBlink(const wxString& key, bool restore) {
    // The index moves on only when nothing was erased, because erasing shifts the next entry into
    // this place.
    for (std::size_t i = 0; i < BlinkEntries.size();) {
        if (BlinkEntries[i].key != key) {
            ++i;
            continue;
        }
        if (restore && BlinkEntries[i].control) {
            ApplyBlinkColour(BlinkEntries[i], BlinkEntries[i].restore);
            BlinkEntries[i].control->Refresh(true);
        }
        BlinkEntries.erase(BlinkEntries.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void ApplyBlinkColour(const BlinkEntry& entry, const wxColour& colour) {
    wxWindow* control = entry.control.get();
    if (!control) return;
    if (!entry.ring) {
        if (entry.foreground)
            control->SetForegroundColour(colour);
        else
            control->SetBackgroundColour(colour);
        return;
    }
    // A ring entry ignores the foreground flag, and a control that is not a FlatButton is left as
    // it is.
    if (auto* button = dynamic_cast<FlatButton*>(control)) button->SetRing(colour, 4.0);
}

bool BlinkGateOpen(std::int64_t nowMs, std::int64_t& lastTickMs) {
    // A last tick of 0 opens the gate at once. After a step at 1000, 1350 is refused and 1380
    // passes.
    if (lastTickMs != 0 && (nowMs < lastTickMs || nowMs - lastTickMs < kBlinkMinSpacingMs)) return false;
    lastTickMs = nowMs;
    return true;
}

void AdvanceBlinkEntries() {
    for (std::size_t i = 0; i < BlinkEntries.size();) {
        BlinkEntry& e = BlinkEntries[i];
        wxWindow* control = e.control.get();
        if (!control) {
            BlinkEntries.erase(BlinkEntries.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++e.tickCount;
        // A divisor of 3 toggles on ticks 3, 6 and 9; one of 0 or less toggles on every tick.
        if (e.divisor > 0 && e.tickCount % e.divisor != 0) {
            ++i;
            continue;
        }
        e.phaseOn = !e.phaseOn;
        ApplyBlinkColour(e, e.phaseOn ? e.highlight : e.normal);
        // Not painted at once: the toolkit paints every toggled control together after the tick.
        control->Refresh(true);
        // With 4 toggles the entry shows highlight, normal, highlight, and the fourth ends in the
        // restore colour before anything is painted. A count of -1 is never reduced.
        if (e.togglesLeft >= 1 && --e.togglesLeft == 0) {
            ApplyBlinkColour(e, e.restore);
            control->Refresh(true);
            BlinkEntries.erase(BlinkEntries.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

void TickBlinkRegistry(bool closing, std::int64_t& lastTickMs, std::int64_t nowMs) {
    if (closing || BlinkEntries.empty()) return;
    if (!BlinkGateOpen(nowMs, lastTickMs)) return;
    AdvanceBlinkEntries();
}
