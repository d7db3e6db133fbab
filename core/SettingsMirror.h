// The settings values the main window keeps in its own fields, with the defaults it starts from
// (the ones in force when "settings.ini" lacks a key).
#pragma once

#include <wx/string.h>

#include <atomic>
#include <cstdint>

#include "core/JogKeyBindings.h"

struct SettingsMirror {
    double junctionDeviationMm = 0.08;  // "/Motion/JunctionDeviationMm"
    bool sCurveEnabled = false;         // "/Motion/SCurveEnabled"
    double jerkMaxMmS3 = 15000;         // "/Motion/JerkMaxMmS3"
    double safeZMm = 40;                // "/Motion/SafeZMm"
    double recutMarginMm = 2;           // "/Torch/RecutMarginMm"
    bool arcMonitorEnabled = true;      // "/ArcMonitor/Enabled"
    bool thcEnabled = true;             // "/THC/Enabled"
    std::int32_t maxVarcPct = 170;      // "/ArcMonitor/MaxVarcPct", 100..400
    std::int32_t remoteType = 0;        // "/Jogging/RemoteType": 0 XHC pendant, 1 keyboard, 2 CNC remote
    wxString learnedRemoteDevice;       // "/Jogging/RemoteDevice"; empty = none
    JogKeyFields jogKeys;               // the "/Jogging/Key..." bindings and their held flags

    // Macros read these on their own thread (GetCutParam) while the UI thread writes them: each is
    // an atomic of its own.
    std::atomic<double> torchOffDelayS{0};   // "/Torch/OffDelayS"
    std::atomic<double> pierceHeightMm{-5};  // "/Torch/PierceHeightMm"
    std::atomic<double> torchOffsetMm{10};   // "/Torch/OffsetMm"
    std::atomic<double> torchTimeS{0};       // "/Torch/TimeS"
    std::atomic<bool> m3TouchOff{true};      // "/Safety/M3TouchOff"
};

// The process-wide language (0 en, 1 es, 2 fr) and display unit as the settings hold them.
struct LanguageAndUnits {
    int language = 0;
    bool inches = false;
};
