// Registry of flashing highlights (Run, Pause, Reverse and Recut buttons, the status banner) and
// the step that advances them.
#pragma once

#include <wx/colour.h>
#include <wx/string.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <cstdint>
#include <vector>

#include "core/LogChannels.h"

struct BlinkEntry {
    // Not owned. A weak reference, so a control destroyed while it flashes turns into null and is
    // dropped at the next tick instead of being painted after it is gone.
    wxWeakRef<wxWindow> control;
    wxColour highlight;
    wxColour normal;
    wxColour restore;
    bool foreground = false;  // colours go to the text colour instead of the background
    bool ring = false;        // colours go to a FlatButton's ring instead
    std::int32_t divisor = 1;
    std::int32_t tickCount = 0;
    std::int32_t togglesLeft = -1;  // below 1: flashes until StopBlink
    bool phaseOn = false;
    wxString key;
};

// In registration order; UI thread only.
extern std::vector<BlinkEntry> BlinkEntries;

// Registers a highlight; a second request for the same key, control and foreground flag is
// ignored. An invalid restore colour means "restore to normal". Nothing is painted until the
// next tick.
void StartBlink(const wxString& key, wxWindow* control, const wxColour& highlight, const wxColour& normal,
                std::int32_t toggles, bool foreground, const wxColour& restore = wxNullColour);

// Removes every entry with the key; with restore, paints each live control in its restore colour.
void StopBlink(const wxString& key, bool restore);

// Paints one colour into the entry's control as its flags say.
void ApplyBlinkColour(const BlinkEntry& entry, const wxColour& colour);

// Shortest spacing of two blink steps: the step is called from the 400 ms timer and from every
// 50 ms status tick, and this keeps the pace at the timer's.
inline constexpr std::int64_t kBlinkMinSpacingMs = 380;

// The gate of one blink step. Times come from a monotonic clock: a wall clock stepped back
// would keep the gate shut (and every alert frozen) until it caught up again. Returns true and
// records nowMs when the step may run.
bool BlinkGateOpen(std::int64_t nowMs, std::int64_t& lastTickMs);

// Advances every registered entry by one tick (drops dead entries, toggles, ends finished ones).
void AdvanceBlinkEntries();

// One blink step as the main window runs it: nothing while closing or with no entries, then the
// gate on the monotonic clock, then the advance. lastTickMs is the window's field, 0 at start.
void TickBlinkRegistry(bool closing, std::int64_t& lastTickMs, std::int64_t nowMs = MonotonicMs());
