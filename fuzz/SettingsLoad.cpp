// Arbitrary settings files: whatever they hold, the loaded configuration is one the board may be
// sent (finite, positive where required, a port, Z minimum not above maximum) and the mirror stays
// within its rules.
#include "core/SettingsLoad.h"

#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace {

// std::abort ends the process in every build, NDEBUG or not, and the fuzzer records the input as a
// crash.
void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Each byte becomes one character, so input that is not valid UTF-8 still reaches the parser.
    wxStringInputStream stream(wxString::From8BitData(text.data(), text.size()));
    wxFileConfig settings(stream);
    // Off, so a $NAME in the input is not replaced from the environment and a run depends on the
    // input alone.
    settings.SetExpandEnvVars(false);

    SettingsMirror mirror;
    ControllerConfig config = DefaultControllerConfig();
    LanguageAndUnits languageAndUnits;
    LoadSettingsFrom(settings, mirror, config, languageAndUnits);

    // Infinity would pass the sign test, so isfinite is asked too; 0 passes only for a key whose
    // rule allows it.
    for (const ConfigFloatKey& rule : kConfigFloatKeys) {
        const float value = config.*rule.field;
        Check(std::isfinite(value) && (rule.zeroAllowed ? value >= 0 : value > 0));
    }
    Check(config.port != 0);
    Check(config.thcZMinSpeedMmS <= config.thcZMaxSpeedMmS);
    Check(config.thcPierceDelayMs != 0);
    Check(config.zero78 == 0);
    Check(std::isfinite(mirror.junctionDeviationMm) && mirror.junctionDeviationMm > 0);
    Check(std::isfinite(mirror.jerkMaxMmS3) && mirror.jerkMaxMmS3 > 0);
    Check(std::isfinite(mirror.safeZMm) && mirror.safeZMm > 0);
    // These may be zero or negative; only NaN and the infinities are refused.
    for (const double v :
         std::initializer_list<double>{mirror.torchOffDelayS, mirror.pierceHeightMm, mirror.torchOffsetMm,
                                       mirror.torchTimeS, mirror.recutMarginMm})
        Check(std::isfinite(v));
    // Both ends are allowed: 100 and 400 pass, 99 and 401 abort.
    Check(mirror.maxVarcPct >= 100 && mirror.maxVarcPct <= 400);
    Check(languageAndUnits.language >= 0 && languageAndUnits.language <= 2);
    return 0;
}
