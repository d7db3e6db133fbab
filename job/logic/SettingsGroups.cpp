/*
 * Carries each settings group from the configuration block to entry texts and back. A group's
 * fields are copied out, formatted, read back against the stored values and then written to the
 * block. The stored values take part in reading because an untouched text must return the exact
 * float, not its rounded display. `DisplayInches` has to be the same when a text is formatted and
 * when it is read, or the text counts as newly typed and is converted with the wrong unit. X, Y
 * and Z limits are accepted all together or not at all, while A axis and THC fields fall back one
 * by one.
 */
#include "job/logic/SettingsGroups.h"

#include <initializer_list>

#include "core/DisplayUnits.h"
#include "core/EntryNumbers.h"
#include "job/logic/DiscoveryDialog.h"
#include "link/Ipv4Text.h"
#include "link/SettingsNumbers.h"

namespace {

constexpr double kMmPerInch = 25.4;

// The text is what the entry shows for the value with one of these numbers of decimals.
bool ShowsValue(const wxString& text, double shown, std::initializer_list<int> decimals) {
    // The comparison is on characters, not on numbers: for 60 with {3, 1}, "60.000" and "60.0"
    // match, but "60" does not and is parsed by the caller.
    for (const int d : decimals)
        if (text == wxString::Format("%.*f", d, shown)) return true;
    return false;
}

std::optional<long long> WholeInteger(const wxString& text) {
    return ParseSettingInteger(text.utf8_string());
}

// One axis limit in the display unit: steps per mm show per inch (`perLength`), speeds and
// accelerations show in inches.
double ShownAxisLimit(float stored, bool perLength) {
    // Steps per length grow with the longer unit while speeds shrink: 80 steps/mm show as 2032 per
    // inch, and 2540 mm/min show as 100 in/min.
    const double k = DisplayInches ? kMmPerInch : 1.0;
    return perLength ? static_cast<double>(stored) * k : static_cast<double>(stored) / k;
}

// The stored value while the text shows it, else the leading number of the text converted back;
// above 0 or nothing.
std::optional<float> AxisLimit(const wxString& text, float stored, bool perLength) {
    double value = static_cast<double>(stored);
    // Three decimals are what `FormatAxisLimits` writes; the one-decimal form counts as unchanged
    // too. A stored 60.04 in mm therefore survives an entry of "60.0".
    if (!ShowsValue(text, ShownAxisLimit(stored, perLength), {3, 1})) {
        const double k = DisplayInches ? kMmPerInch : 1.0;
        // Text without a leading number becomes 0 and is refused by the check below.
        const double typed = LeadingEntryNumber(text).value_or(0.0);
        value = perLength ? typed / k : typed * k;
    }
    // Written as a negation so that NaN is refused as well. A stored value of 0 fails here even
    // when its text is unchanged.
    if (!(value > 0)) return std::nullopt;
    return ToConfigFloat(value);
}

// One A-axis limit: a whole-text number above 0, else the stored value.
float AxisALimit(const wxString& text, float stored, int decimals) {
    if (ShowsValue(text, stored, {decimals})) return stored;
    const std::optional<double> value = ParseEntryNumber(text);
    // Here a bad text is no error: the stored value is returned, also when the number does not fit
    // a float.
    if (!value || !(*value > 0)) return stored;
    return ToConfigFloat(*value).value_or(stored);
}

}  // namespace

bool IsSettingsGroup(int id) {
    return id == kGroupConnectivity || id == kGroupAxes || id == kGroupInputs || id == kGroupAxisA ||
           id == kGroupThc;
}

ConnectivityRead ReadConnectivity(const wxString& ipText, const wxString& portText) {
    ConnectivityRead read;
    const std::string ip = ipText.utf8_string();
    // Address and port are judged separately, so the caller can tell which of the two is wrong.
    if (IsValidIPv4(ip)) read.address = ParseIPv4(ip);
    const std::optional<long long> port = WholeInteger(portText);
    // The range is checked on the wide integer before narrowing; 65536 gives nothing instead of
    // wrapping to 0.
    if (port && *port >= 1 && *port <= 65535) read.port = static_cast<std::uint16_t>(*port);
    return read;
}

std::optional<std::string> WrongSubnetAdapterList(std::uint32_t address,
                                                  const std::vector<AdapterEntry>& adapters) {
    if (adapters.empty()) return std::nullopt;
    // Both addresses are cut with the adapter's own mask, so one matching adapter is enough to
    // drop the warning. An adapter with mask 0 matches every address.
    for (const AdapterEntry& adapter : adapters)
        if ((adapter.address & adapter.mask) == (address & adapter.mask)) return std::nullopt;
    return AdapterListText(adapters);
}

int AxisOfSelection(int selection) {
    return selection == 0 || selection == 1 ? selection : 2;
}

AxisLimits AxisLimitsOf(const ControllerConfig& config, int axis) {
    switch (axis) {
        case 0:
            return {config.xStepsPerMm, config.xMaxSpeedMmMin, config.xMaxAccelMmS2};
        case 1:
            return {config.yStepsPerMm, config.yMaxSpeedMmMin, config.yMaxAccelMmS2};
        default:
            return {config.zStepsPerMm, config.zMaxSpeedMmMin, config.zMaxAccelMmS2};
    }
}

// Returns a reference into `config`: assigning to it changes the block directly, and it is valid
// only as long as that object.
std::uint8_t& AxisDirInverted(ControllerConfig& config, int axis) {
    switch (axis) {
        case 0:
            return config.xDirInverted;
        case 1:
            return config.yDirInverted;
        default:
            return config.zDirInverted;
    }
}

void StoreAxisLimits(ControllerConfig& config, int axis, const AxisLimits& limits) {
    // The pointers start at Z, so an axis other than 0 or 1 writes the same fields that
    // `AxisLimitsOf` reads by default.
    float* fields[3] = {&config.zStepsPerMm, &config.zMaxSpeedMmMin, &config.zMaxAccelMmS2};
    if (axis == 0) {
        fields[0] = &config.xStepsPerMm;
        fields[1] = &config.xMaxSpeedMmMin;
        fields[2] = &config.xMaxAccelMmS2;
    } else if (axis == 1) {
        fields[0] = &config.yStepsPerMm;
        fields[1] = &config.yMaxSpeedMmMin;
        fields[2] = &config.yMaxAccelMmS2;
    }
    *fields[0] = limits.stepsPerMm;
    *fields[1] = limits.maxSpeedMmMin;
    *fields[2] = limits.maxAccelMmS2;
}

AxisTexts FormatAxisLimits(const AxisLimits& limits) {
    return {wxString::Format("%.3f", ShownAxisLimit(limits.stepsPerMm, true)),
            wxString::Format("%.3f", ShownAxisLimit(limits.maxSpeedMmMin, false)),
            wxString::Format("%.3f", ShownAxisLimit(limits.maxAccelMmS2, false))};
}

std::optional<AxisLimits> ReadAxisLimits(const AxisTexts& texts, const AxisLimits& stored) {
    const std::optional<float> steps = AxisLimit(texts.steps, stored.stepsPerMm, true);
    const std::optional<float> speed = AxisLimit(texts.speed, stored.maxSpeedMmMin, false);
    const std::optional<float> accel = AxisLimit(texts.accel, stored.maxAccelMmS2, false);
    // One bad field discards all three, so a half-read set never reaches `StoreAxisLimits`.
    if (!steps || !speed || !accel) return std::nullopt;
    return AxisLimits{*steps, *speed, *accel};
}

std::optional<InputSwitches> InputSwitchesOf(const ControllerConfig& config, int input) {
    switch (input) {
        case 0:
            // X stands for all three limit inputs here. If Y or Z differ in the block, the
            // difference is not visible, and storing the switches overwrites it.
            return InputSwitches{config.xLimitEnabled != 0, config.xLimitInverted != 0};
        case 1:
            return InputSwitches{config.probeEnabled != 0, config.probeInverted != 0};
        case 2:
            return InputSwitches{config.eStopEnabled != 0, config.eStopInverted != 0};
        case 3:
            return InputSwitches{config.arcOkEnabled != 0, config.arcOkInverted != 0};
        default:
            return std::nullopt;
    }
}

void StoreInputSwitches(ControllerConfig& config, int input, const InputSwitches& switches) {
    // The block keeps these switches as bytes, written as exactly 0 or 1.
    const std::uint8_t enabled = switches.enabled ? 1 : 0;
    const std::uint8_t inverted = switches.inverted ? 1 : 0;
    switch (input) {
        case 0:
            config.xLimitEnabled = config.yLimitEnabled = config.zLimitEnabled = enabled;
            config.xLimitInverted = config.yLimitInverted = config.zLimitInverted = inverted;
            break;
        case 1:
            config.probeEnabled = enabled;
            config.probeInverted = inverted;
            break;
        case 2:
            config.eStopEnabled = enabled;
            config.eStopInverted = inverted;
            break;
        case 3:
            config.arcOkEnabled = enabled;
            config.arcOkInverted = inverted;
            break;
        default:
            break;
    }
}

AxisATexts FormatAxisALimits(const AxisALimits& limits) {
    return {wxString::Format("%.3f", static_cast<double>(limits.stepsPerDeg)),
            wxString::Format("%.1f", static_cast<double>(limits.maxSpeedDegMin)),
            wxString::Format("%.1f", static_cast<double>(limits.maxAccelDegS2))};
}

AxisALimits ReadAxisALimits(const AxisATexts& texts, const AxisALimits& stored) {
    return {AxisALimit(texts.steps, stored.stepsPerDeg, 3), AxisALimit(texts.speed, stored.maxSpeedDegMin, 1),
            AxisALimit(texts.accel, stored.maxAccelDegS2, 1)};
}

std::uint8_t SlaveOfFromBox(bool ticked, std::uint8_t stored) {
    if (!ticked) return 0;
    // A stored master of 2 stays 2 when ticked; only a stored 0 needs a default and becomes 1.
    return stored != 0 ? stored : 1;
}

ThcFields ThcFieldsOf(const ControllerConfig& config, std::int32_t maxVarcPct) {
    return {config.thcDeadbandV,   config.thcKpMmSPerV,     config.thcDivFactor,
            config.thcAntiDivePct, config.thcPierceDelayMs, maxVarcPct};
}

// `maxVarcPct` is not written here, so the caller must keep it elsewhere.
void StoreThcFields(ControllerConfig& config, const ThcFields& fields) {
    config.thcDeadbandV = fields.deadbandV;
    config.thcKpMmSPerV = fields.kpMmSPerV;
    config.thcDivFactor = fields.divFactor;
    config.thcAntiDivePct = fields.antiDivePct;
    config.thcPierceDelayMs = fields.pierceDelayMs;
}

ThcTexts FormatThcFields(const ThcFields& fields) {
    return {wxString::Format("%.1f", static_cast<double>(fields.deadbandV)),
            FormatLength(3, static_cast<double>(fields.kpMmSPerV)),
            wxString::Format("%.1f", static_cast<double>(fields.divFactor)),
            wxString::Format("%u", static_cast<unsigned>(fields.antiDivePct)),
            wxString::Format("%u", static_cast<unsigned>(fields.pierceDelayMs)),
            wxString::Format("%d", fields.maxVarcPct)};
}

ThcFields ReadThcFields(const ThcTexts& texts, const ThcFields& stored) {
    // Starting from a copy means that a field failing its check below simply stays as stored.
    ThcFields out = stored;
    // A dead band of 0 is accepted, whereas the gain and the divisor must be above 0.
    if (!ShowsValue(texts.deadband, stored.deadbandV, {1}))
        if (const std::optional<double> v = ParseEntryNumber(texts.deadband); v && *v >= 0)
            out.deadbandV = ToConfigFloat(*v).value_or(stored.deadbandV);
    // This must use the same format call and digits as `FormatThcFields`; otherwise an untouched
    // text would look edited and lose precision.
    if (texts.kp != FormatLength(3, static_cast<double>(stored.kpMmSPerV)))
        if (double mm = 0; ParseLength(texts.kp, mm) && mm > 0)
            out.kpMmSPerV = ToConfigFloat(mm).value_or(stored.kpMmSPerV);
    if (!ShowsValue(texts.divFactor, stored.divFactor, {1}))
        if (const std::optional<double> v = ParseEntryNumber(texts.divFactor); v && *v > 0)
            out.divFactor = ToConfigFloat(*v).value_or(stored.divFactor);
    // Integers show without rounding, so no comparison with the shown text is needed. The range
    // check also makes the narrowing to 8 bits lossless.
    if (const std::optional<long long> v = WholeInteger(texts.antiDive); v && *v >= 1 && *v <= 100)
        out.antiDivePct = static_cast<std::uint8_t>(*v);
    if (const std::optional<long long> v = WholeInteger(texts.delay); v && *v >= 0) {
        // Only the low 16 bits count, and a result of 0 becomes 1: both 0 and 65536 give 1, and
        // 70000 gives 4464.
        const auto delay = static_cast<std::uint16_t>(*v % 65536);
        out.pierceDelayMs = delay == 0 ? 1 : delay;
    }
    if (const std::optional<long long> v = WholeInteger(texts.maxVarc); v && *v >= 100 && *v <= 400)
        out.maxVarcPct = static_cast<std::int32_t>(*v);
    return out;
}
