/*
 * Fills the mirror, the controller configuration and the language and units from one settings
 * object, on top of the values they already hold. Bad input is treated in three ways: a checked
 * double takes its fallback and makes the result false, an unreadable bool or integer leaves its
 * target alone, and the arc percentage is clamped. LoadControllerConfig fills the configuration
 * first and ValidateControllerConfig repairs it last, and both feed the same result as the checked
 * doubles.
 */
#include "core/SettingsLoad.h"

#include <wx/confbase.h>

#include <atomic>
#include <cmath>
#include <optional>
#include <string>

#include "core/SettingsFile.h"
#include "link/SettingsNumbers.h"

namespace {

// Present, readable bools and 32-bit integers replace the target; anything else leaves it, as a
// read with the current value as its default does. Integers beyond 32 bits count as unreadable.
void ReadBool(const wxConfigBase& settings, const char* key, bool& target) {
    const std::optional<std::string> text = ReadSettingText(settings, key);
    if (!text) return;
    // Flags are parsed as integers and anything but 0 is true, so a stored 2 switches the flag on.
    if (const std::optional<std::int32_t> value = ParseSettingInt32(*text)) target = *value != 0;
}

// Works on a plain copy and stores it back, so the load and the store are two steps: a value
// stored by another thread in between would be overwritten. Threads that just read see either the
// old or the new value.
void ReadBool(const wxConfigBase& settings, const char* key, std::atomic<bool>& target) {
    bool value = target.load();
    ReadBool(settings, key, value);
    target = value;
}

void ReadInt32(const wxConfigBase& settings, const char* key, std::int32_t& target) {
    const std::optional<std::string> text = ReadSettingText(settings, key);
    if (!text) return;
    if (const std::optional<std::int32_t> value = ParseSettingInt32(*text)) target = *value;
}

}  // namespace

void ReadCheckedDouble(const wxConfigBase& settings, bool& allValid, const char* key, double& target,
                       bool positiveRequired, double fallback) {
    const std::optional<std::string> text = ReadSettingText(settings, key);
    if (!text) return;
    const std::optional<double> value = ParseSettingDouble(*text);
    // With positiveRequired a stored "0" for SafeZMm gives the fallback 40 and a false result;
    // without it, "-3" for PierceHeightMm is kept.
    if (value && (!positiveRequired || *value > 0)) {
        target = *value;
    } else {
        target = fallback;
        allValid = false;
    }
}

namespace {

void ReadCheckedDouble(const wxConfigBase& settings, bool& allValid, const char* key,
                       std::atomic<double>& target, bool positiveRequired, double fallback) {
    double value = target.load();
    // The local is a plain double, so this picks the public overload and does not call itself.
    ReadCheckedDouble(settings, allValid, key, value, positiveRequired, fallback);
    target = value;
}

}  // namespace

bool ValidateControllerConfig(ControllerConfig& config) {
    const ControllerConfig defaults = DefaultControllerConfig();
    bool valid = true;
    // The float key table carries each field's zero-allowed mark, so it is also the rule table.
    for (const ConfigFloatKey& rule : kConfigFloatKeys) {
        const float value = config.*rule.field;
        // The isfinite test has to be there: NaN compares false with 0 both ways and would pass as
        // valid.
        const bool bad = !std::isfinite(value) || (rule.zeroAllowed ? value < 0 : value <= 0);
        if (bad) {
            config.*rule.field = defaults.*rule.field;
            valid = false;
        }
    }
    if (config.port == 0) {
        config.port = defaults.port;
        valid = false;
    }
    // Runs after the float table, so both speeds are already finite and not negative. The minimum
    // gives way, not the maximum: 12 with a maximum of 8 becomes 8, not the default.
    if (config.thcZMinSpeedMmS > config.thcZMaxSpeedMmS) {
        config.thcZMinSpeedMmS = config.thcZMaxSpeedMmS;
        valid = false;
    }
    if (config.thcPierceDelayMs == 0) config.thcPierceDelayMs = 1;
    return valid;
}

bool LoadSettingsFrom(const wxConfigBase& settings, SettingsMirror& mirror, ControllerConfig& config,
                      LanguageAndUnits& languageAndUnits) {
    bool allValid = LoadControllerConfig(settings, config);

    // The current language is the default, so an absent key maps back to the same number: 1 gives
    // "es", which gives 1. Text that is neither "es" nor "fr" becomes 0, English.
    const wxString language =
        settings.Read(wxT("/General/Language"), LanguageCode(languageAndUnits.language));
    languageAndUnits.language = language == wxT("es") ? 1 : language == wxT("fr") ? 2 : 0;
    const wxString units =
        settings.Read(wxT("/General/Units"), languageAndUnits.inches ? wxT("in") : wxT("mm"));
    languageAndUnits.inches = units == wxT("in");

    // The fallbacks here and below equal the initial values in SettingsMirror; change them
    // together, or a damaged key and a missing one would start the window with different values.
    ReadCheckedDouble(settings, allValid, "/Motion/JunctionDeviationMm", mirror.junctionDeviationMm, true,
                      0.08);
    ReadCheckedDouble(settings, allValid, "/Motion/JerkMaxMmS3", mirror.jerkMaxMmS3, true, 15000);
    ReadCheckedDouble(settings, allValid, "/Motion/SafeZMm", mirror.safeZMm, true, 40);
    ReadBool(settings, "/Motion/SCurveEnabled", mirror.sCurveEnabled);
    ReadCheckedDouble(settings, allValid, "/Torch/OffDelayS", mirror.torchOffDelayS, false, 0);
    ReadCheckedDouble(settings, allValid, "/Torch/PierceHeightMm", mirror.pierceHeightMm, false, -5);
    ReadCheckedDouble(settings, allValid, "/Torch/OffsetMm", mirror.torchOffsetMm, false, 10);
    ReadCheckedDouble(settings, allValid, "/Torch/TimeS", mirror.torchTimeS, false, 0);
    ReadCheckedDouble(settings, allValid, "/Torch/RecutMarginMm", mirror.recutMarginMm, false, 2);

    ReadBool(settings, "/Safety/M3TouchOff", mirror.m3TouchOff);
    ReadBool(settings, "/ArcMonitor/Enabled", mirror.arcMonitorEnabled);
    ReadBool(settings, "/THC/Enabled", mirror.thcEnabled);

    // Out-of-range percentages are clamped, not refused.
    ReadInt32(settings, "/ArcMonitor/MaxVarcPct", mirror.maxVarcPct);
    // A stored 500 ends as 400 and a 50 as 100, with allValid untouched. The value already in the
    // mirror goes through the same limits when the key is absent.
    if (mirror.maxVarcPct < 100) mirror.maxVarcPct = 100;
    if (mirror.maxVarcPct > 400) mirror.maxVarcPct = 400;

    // The table pairs a settings key with a field of jogKeys; WriteSettingsKeys walks the same
    // table, so a row added there is both loaded and saved.
    for (const JogBindingRow& row : kJogBindingRows) {
        const std::string key = wxString(row.settingsKey).utf8_string();
        ReadInt32(settings, key.c_str(), mirror.jogKeys.*row.boundKey);
    }

    ReadInt32(settings, "/Jogging/RemoteType", mirror.remoteType);
    mirror.learnedRemoteDevice = settings.Read(wxT("/Jogging/RemoteDevice"), wxString());

    // Called whatever allValid holds, so the configuration is repaired even after an earlier bad
    // value, and a good result here cannot hide that earlier failure.
    if (!ValidateControllerConfig(config)) allValid = false;
    return allValid;
}

bool LoadSettingsFile(SettingsMirror& mirror, ControllerConfig& config, LanguageAndUnits& languageAndUnits) {
    // A missing file reads as empty, and the object never flushes, so nothing is created.
    const std::unique_ptr<wxFileConfig> settings = OpenSettingsFile(kSettingsFileName);
    return LoadSettingsFrom(*settings, mirror, config, languageAndUnits);
}
