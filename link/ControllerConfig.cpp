/*
 * Converts a ControllerConfig between three forms: the struct, the packed block that the SetConfig
 * packet and the GetConfig reply carry, and the console's text settings. EncodeControllerConfig
 * and DecodeControllerConfig mirror each other offset by offset, and the packet functions put a
 * header in front of that same block. OverlayControllerConfig goes through both, so that a short
 * block replaces only the bytes it has. LoadControllerConfig walks the two key tables and then
 * reads the few ranged keys and the address, leaving a field alone when its key is absent. No
 * state is kept between calls; the tables are constant and results go into the caller's struct.
 */
#include "link/ControllerConfig.h"

#include <wx/confbase.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "link/SettingsNumbers.h"
#include "link/WireBytes.h"

using namespace wire;

// The number in each row is the field's byte offset in EncodeControllerConfig, so moving a field
// in the block means changing it here too. LoadControllerConfig uses only the key and the member
// pointer of a row.
const std::array<ConfigFloatKey, 19> kConfigFloatKeys = {{
    {"/Motion/XStepsPerMm", 6, false, &ControllerConfig::xStepsPerMm},
    {"/Motion/YStepsPerMm", 10, false, &ControllerConfig::yStepsPerMm},
    {"/Motion/ZStepsPerMm", 14, false, &ControllerConfig::zStepsPerMm},
    {"/Motion/XMaxSpeedMmMin", 18, false, &ControllerConfig::xMaxSpeedMmMin},
    {"/Motion/YMaxSpeedMmMin", 22, false, &ControllerConfig::yMaxSpeedMmMin},
    {"/Motion/ZMaxSpeedMmMin", 26, false, &ControllerConfig::zMaxSpeedMmMin},
    {"/Motion/XMaxAccelMmS2", 30, false, &ControllerConfig::xMaxAccelMmS2},
    {"/Motion/YMaxAccelMmS2", 34, false, &ControllerConfig::yMaxAccelMmS2},
    {"/Motion/ZMaxAccelMmS2", 38, false, &ControllerConfig::zMaxAccelMmS2},
    {"/Motion/AStepsPerDeg", 42, false, &ControllerConfig::aStepsPerDeg},
    {"/Motion/AMaxSpeedDegMin", 46, false, &ControllerConfig::aMaxSpeedDegMin},
    {"/Motion/AMaxAccelDegS2", 50, false, &ControllerConfig::aMaxAccelDegS2},
    {"/THC/SetpointV", 82, false, &ControllerConfig::thcSetpointV},
    {"/THC/DeadbandV", 86, true, &ControllerConfig::thcDeadbandV},
    {"/THC/KpMmSPerV", 90, true, &ControllerConfig::thcKpMmSPerV},
    {"/THC/ZMaxSpeedMmS", 94, false, &ControllerConfig::thcZMaxSpeedMmS},
    {"/THC/ZMinSpeedMmS", 98, true, &ControllerConfig::thcZMinSpeedMmS},
    {"/THC/ZLimitMm", 102, false, &ControllerConfig::thcZLimitMm},
    {"/THC/DivFactor", 106, false, &ControllerConfig::thcDivFactor},
}};

// Row order matters where two keys share a field. The LimitsEnabled and LimitsInverted rows write
// the same fields as the XLimit rows above them, and the loader goes top to bottom, so they win
// when both are present: XLimitEnabled 1 with LimitsEnabled 0 ends as 0. The numbers are again the
// offsets of EncodeControllerConfig.
const std::array<ConfigBoolKey, 15> kConfigBoolKeys = {{
    {"/Motion/XDirInverted", 54, &ControllerConfig::xDirInverted},
    {"/Motion/YDirInverted", 55, &ControllerConfig::yDirInverted},
    {"/Motion/ZDirInverted", 56, &ControllerConfig::zDirInverted},
    {"/Motion/ASlaveDirInverted", 73, &ControllerConfig::aSlaveDirInverted},
    {"/Safety/EStopEnabled", 68, &ControllerConfig::eStopEnabled},
    {"/Safety/EStopInverted", 69, &ControllerConfig::eStopInverted},
    {"/Safety/XLimitEnabled", 60, &ControllerConfig::xLimitEnabled},
    {"/Safety/XLimitInverted", 61, &ControllerConfig::xLimitInverted},
    {"/Safety/LimitsEnabled", 60, &ControllerConfig::xLimitEnabled},
    {"/Safety/LimitsInverted", 61, &ControllerConfig::xLimitInverted},
    {"/Safety/ProbeEnabled", 58, &ControllerConfig::probeEnabled},
    {"/Safety/ProbeInverted", 59, &ControllerConfig::probeInverted},
    {"/Safety/ArcOkEnabled", 70, &ControllerConfig::arcOkEnabled},
    {"/Safety/ArcOkInverted", 71, &ControllerConfig::arcOkInverted},
    {"/Outputs/Out1Inverted", 57, &ControllerConfig::out1Inverted},
}};

// Assigns each field the encoder writes, so nothing of the struct's earlier contents reaches a
// block encoded afterwards. A field added to the block needs a value here as well. Returns its
// argument, which lets the overload below pass the result straight on.
ControllerConfig& DefaultControllerConfig(ControllerConfig& c) {
    c.ipAddress = kDefaultBoardAddress;
    c.port = kDefaultBoardPort;
    c.xStepsPerMm = 272.0f;
    c.yStepsPerMm = 353.0f;
    c.zStepsPerMm = 1600.0f;
    c.xMaxSpeedMmMin = 12000.0f;
    c.yMaxSpeedMmMin = 12000.0f;
    c.zMaxSpeedMmMin = 4000.0f;
    c.xMaxAccelMmS2 = 60.0f;
    c.yMaxAccelMmS2 = 60.0f;
    c.zMaxAccelMmS2 = 60.0f;
    c.aStepsPerDeg = 17.778f;
    c.aMaxSpeedDegMin = 3600.0f;
    c.aMaxAccelDegS2 = 2000.0f;
    c.xDirInverted = 0;
    c.yDirInverted = 0;
    c.zDirInverted = 0;
    c.out1Inverted = 0;
    c.probeEnabled = 1;
    c.probeInverted = 1;
    // The three axes start with equal limit settings, as LoadControllerConfig also leaves them.
    c.xLimitEnabled = c.yLimitEnabled = c.zLimitEnabled = 1;
    c.xLimitInverted = c.yLimitInverted = c.zLimitInverted = 1;
    c.limitDebounceMs = 20;
    c.eStopEnabled = 1;
    c.eStopInverted = 1;
    c.arcOkEnabled = 1;
    c.arcOkInverted = 0;
    c.aSlaveOf = 1;
    c.aSlaveDirInverted = 0;
    c.fwMajor = c.fwMinor = c.fwPatch = c.boardByte77 = c.zero78 = 0;
    c.thcAntiDivePct = 80;
    c.thcPierceDelayMs = 300;
    c.thcSetpointV = 110.0f;
    c.thcDeadbandV = 2.0f;
    c.thcKpMmSPerV = 0.3f;
    c.thcZMaxSpeedMmS = 12.0f;
    c.thcZMinSpeedMmS = 0.2f;
    c.thcZLimitMm = 5.0f;
    c.thcDivFactor = 70.0f;
    c.serialLow = 0;
    c.serialHigh = 0;
    c.boardBytes116 = {0, 0};
    return c;
}

ControllerConfig DefaultControllerConfig() {
    ControllerConfig c;
    // The call yields a reference to the local, but the return type is a value, so the caller gets
    // a copy.
    return DefaultControllerConfig(c);
}

// The fields lie end to end from byte 0 to byte 117 with no padding. Many therefore sit at
// unaligned offsets, such as the floats from byte 6 on, which is why each one is written by its
// own call instead of copying the struct whole. Any change of offset or width must be made in
// DecodeControllerConfig too.
void EncodeControllerConfig(std::span<std::uint8_t, kControllerConfigSize> out, const ControllerConfig& c) {
    std::uint8_t* p = out.data();
    PutU32(p + 0, c.ipAddress);
    PutU16(p + 4, c.port);
    PutF32(p + 6, c.xStepsPerMm);
    PutF32(p + 10, c.yStepsPerMm);
    PutF32(p + 14, c.zStepsPerMm);
    PutF32(p + 18, c.xMaxSpeedMmMin);
    PutF32(p + 22, c.yMaxSpeedMmMin);
    PutF32(p + 26, c.zMaxSpeedMmMin);
    PutF32(p + 30, c.xMaxAccelMmS2);
    PutF32(p + 34, c.yMaxAccelMmS2);
    PutF32(p + 38, c.zMaxAccelMmS2);
    PutF32(p + 42, c.aStepsPerDeg);
    PutF32(p + 46, c.aMaxSpeedDegMin);
    PutF32(p + 50, c.aMaxAccelDegS2);
    PutU8(p + 54, c.xDirInverted);
    PutU8(p + 55, c.yDirInverted);
    PutU8(p + 56, c.zDirInverted);
    PutU8(p + 57, c.out1Inverted);
    PutU8(p + 58, c.probeEnabled);
    PutU8(p + 59, c.probeInverted);
    PutU8(p + 60, c.xLimitEnabled);
    PutU8(p + 61, c.xLimitInverted);
    PutU8(p + 62, c.yLimitEnabled);
    PutU8(p + 63, c.yLimitInverted);
    PutU8(p + 64, c.zLimitEnabled);
    PutU8(p + 65, c.zLimitInverted);
    PutU16(p + 66, c.limitDebounceMs);
    PutU8(p + 68, c.eStopEnabled);
    PutU8(p + 69, c.eStopInverted);
    PutU8(p + 70, c.arcOkEnabled);
    PutU8(p + 71, c.arcOkInverted);
    PutU8(p + 72, c.aSlaveOf);
    PutU8(p + 73, c.aSlaveDirInverted);
    PutU8(p + 74, c.fwMajor);
    PutU8(p + 75, c.fwMinor);
    PutU8(p + 76, c.fwPatch);
    PutU8(p + 77, c.boardByte77);
    PutU8(p + 78, c.zero78);
    PutU8(p + 79, c.thcAntiDivePct);
    PutU16(p + 80, c.thcPierceDelayMs);
    PutF32(p + 82, c.thcSetpointV);
    PutF32(p + 86, c.thcDeadbandV);
    PutF32(p + 90, c.thcKpMmSPerV);
    PutF32(p + 94, c.thcZMaxSpeedMmS);
    PutF32(p + 98, c.thcZMinSpeedMmS);
    PutF32(p + 102, c.thcZLimitMm);
    PutF32(p + 106, c.thcDivFactor);
    PutU32(p + 110, c.serialLow);
    PutU16(p + 114, c.serialHigh);
    PutU8(p + 116, c.boardBytes116[0]);
    PutU8(p + 117, c.boardBytes116[1]);
}

ControllerConfigBytes EncodeControllerConfig(const ControllerConfig& config) {
    ControllerConfigBytes out{};
    EncodeControllerConfig(out, config);
    return out;
}

// The size test comes before the first assignment, so a null or short block leaves the struct as
// it was. Bytes past the block are ignored. Values are taken as they come: no range is checked,
// and a float may be NaN or infinite.
bool DecodeControllerConfig(const std::uint8_t* p, std::size_t length, ControllerConfig& c) {
    if (p == nullptr || length < kControllerConfigSize) return false;
    c.ipAddress = GetU32(p + 0);
    c.port = GetU16(p + 4);
    c.xStepsPerMm = GetF32(p + 6);
    c.yStepsPerMm = GetF32(p + 10);
    c.zStepsPerMm = GetF32(p + 14);
    c.xMaxSpeedMmMin = GetF32(p + 18);
    c.yMaxSpeedMmMin = GetF32(p + 22);
    c.zMaxSpeedMmMin = GetF32(p + 26);
    c.xMaxAccelMmS2 = GetF32(p + 30);
    c.yMaxAccelMmS2 = GetF32(p + 34);
    c.zMaxAccelMmS2 = GetF32(p + 38);
    c.aStepsPerDeg = GetF32(p + 42);
    c.aMaxSpeedDegMin = GetF32(p + 46);
    c.aMaxAccelDegS2 = GetF32(p + 50);
    c.xDirInverted = GetU8(p + 54);
    c.yDirInverted = GetU8(p + 55);
    c.zDirInverted = GetU8(p + 56);
    c.out1Inverted = GetU8(p + 57);
    c.probeEnabled = GetU8(p + 58);
    c.probeInverted = GetU8(p + 59);
    c.xLimitEnabled = GetU8(p + 60);
    c.xLimitInverted = GetU8(p + 61);
    c.yLimitEnabled = GetU8(p + 62);
    c.yLimitInverted = GetU8(p + 63);
    c.zLimitEnabled = GetU8(p + 64);
    c.zLimitInverted = GetU8(p + 65);
    c.limitDebounceMs = GetU16(p + 66);
    c.eStopEnabled = GetU8(p + 68);
    c.eStopInverted = GetU8(p + 69);
    c.arcOkEnabled = GetU8(p + 70);
    c.arcOkInverted = GetU8(p + 71);
    c.aSlaveOf = GetU8(p + 72);
    c.aSlaveDirInverted = GetU8(p + 73);
    c.fwMajor = GetU8(p + 74);
    c.fwMinor = GetU8(p + 75);
    c.fwPatch = GetU8(p + 76);
    c.boardByte77 = GetU8(p + 77);
    c.zero78 = GetU8(p + 78);
    c.thcAntiDivePct = GetU8(p + 79);
    c.thcPierceDelayMs = GetU16(p + 80);
    c.thcSetpointV = GetF32(p + 82);
    c.thcDeadbandV = GetF32(p + 86);
    c.thcKpMmSPerV = GetF32(p + 90);
    c.thcZMaxSpeedMmS = GetF32(p + 94);
    c.thcZMinSpeedMmS = GetF32(p + 98);
    c.thcZLimitMm = GetF32(p + 102);
    c.thcDivFactor = GetF32(p + 106);
    c.serialLow = GetU32(p + 110);
    c.serialHigh = GetU16(p + 114);
    c.boardBytes116 = {GetU8(p + 116), GetU8(p + 117)};
    return true;
}

// Returns how many bytes were taken over, 0 for null data, which leaves the struct unchanged.
// Input longer than the block is cut to its size.
std::size_t OverlayControllerConfig(const std::uint8_t* data, std::size_t length, ControllerConfig& config) {
    if (data == nullptr) return 0;
    const std::size_t n = std::min(length, kControllerConfigSize);
    // The current values are encoded first so that the bytes the input lacks decode back to what
    // they were.
    ControllerConfigBytes bytes = EncodeControllerConfig(config);
    // The cut goes by bytes, not by fields: 8 bytes replace the address (0 to 3), the port (4 and
    // 5) and the first two of the four bytes of xStepsPerMm, whose other two stay from the old
    // value.
    std::memcpy(bytes.data(), data, n);
    DecodeControllerConfig(bytes.data(), bytes.size(), config);
    return n;
}

std::array<std::uint8_t, kSetConfigSize> EncodeSetConfig(std::uint32_t sequenceId,
                                                         const ControllerConfig& config) {
    // A SetConfig packet and a GetConfig reply have the same layout and differ only in the header,
    // so one encoder serves both.
    return EncodeGetConfigReply(MakeHeader(PacketType::SetConfig, sequenceId), config);
}

// Looks at the length only. The header is skipped unread, so its magic, type and sequence id are
// for the caller to check.
bool DecodeSetConfig(const std::uint8_t* data, std::size_t length, ControllerConfig& out) {
    if (data == nullptr || length < kSetConfigSize) return false;
    return DecodeControllerConfig(data + kHeaderSize, length - kHeaderSize, out);
}

// The header is written as given; the caller chooses its type and sequence id.
std::array<std::uint8_t, kSetConfigSize> EncodeGetConfigReply(const PacketHeader& header,
                                                              const ControllerConfig& config) {
    std::array<std::uint8_t, kSetConfigSize> out{};
    EncodeHeader(std::span<std::uint8_t, kHeaderSize>(out.data(), kHeaderSize), header);
    EncodeControllerConfig(
        std::span<std::uint8_t, kControllerConfigSize>(out.data() + kHeaderSize, kControllerConfigSize),
        config);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Loading from the settings

namespace {

// Four dot-separated parts of decimal digits only, each at most 255.
std::optional<std::uint32_t> ParseSettingAddress(std::string_view text) {
    std::uint32_t address = 0;
    int parts = 0;
    for (;;) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        // An empty part covers empty text, a leading or trailing dot and two dots in a row. A
        // fifth part is refused before the shift below could push the first one out.
        if (part.empty() || ++parts > 4) return std::nullopt;
        unsigned value = 0;
        for (const char ch : part) {
            if (ch < '0' || ch > '9') return std::nullopt;
            value = value * 10 + static_cast<unsigned>(ch - '0');
            // Tested after each digit, so a long run of digits cannot overflow the value. Leading
            // zeros pass and stay decimal: "010" is 10.
            if (value > 255) return std::nullopt;
        }
        address = (address << 8) | value;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    // Fewer than four parts, as in "10.0.2", end the loop normally and are refused here.
    if (parts != 4) return std::nullopt;
    return address;
}

// An absent key changes neither the field nor `valid`. Text that is no integer or lies outside low
// to high gives the fallback and clears `valid`, which is never set back to true, so one flag can
// collect the outcome of many calls. The bounds must fit the type of the field, or the cast would
// change the value.
template <typename Field>
void ReadRanged(const wxConfigBase& settings, const char* key, long long low, long long high, Field fallback,
                Field& field, bool& valid) {
    const std::optional<std::string> text = ReadSettingText(settings, key);
    if (!text) return;
    const std::optional<long long> value = ParseSettingInteger(*text);
    if (value && *value >= low && *value <= high) {
        field = static_cast<Field>(*value);
    } else {
        field = fallback;
        valid = false;
    }
}

}  // namespace

// Fills the struct over what the caller put there: fields without a key, such as the firmware
// version and serial number, and those whose key is absent keep their values. A bad setting does
// not stop the load; its field gets a fallback and the rest is still read. False means that at
// least one setting present was bad.
bool LoadControllerConfig(const wxConfigBase& settings, ControllerConfig& config) {
    const ControllerConfig defaults = DefaultControllerConfig();
    bool valid = true;

    for (const ConfigFloatKey& row : kConfigFloatKeys) {
        const std::optional<std::string> text = ReadSettingText(settings, row.key);
        if (!text) continue;
        const std::optional<double> value = ParseSettingDouble(*text);
        // NaN fails this comparison and infinity exceeds the limit, so both take the default, as
        // does 1e39, which a float cannot hold. Zero and negative numbers pass.
        if (value && std::fabs(*value) <= static_cast<double>(std::numeric_limits<float>::max())) {
            config.*row.field = static_cast<float>(*value);
        } else {
            config.*row.field = defaults.*row.field;
            valid = false;
        }
    }

    for (const ConfigBoolKey& row : kConfigBoolKeys) {
        const std::optional<std::string> text = ReadSettingText(settings, row.key);
        if (!text) continue;
        const std::optional<long long> value = ParseSettingInteger(*text);
        // Only 0 and 1 are accepted; a 2 counts as bad and gives the default.
        if (value && (*value == 0 || *value == 1)) {
            config.*row.field = static_cast<std::uint8_t>(*value);
        } else {
            config.*row.field = defaults.*row.field;
            valid = false;
        }
    }

    // One enable and one inversion setting serve all three axes' limits.
    config.yLimitEnabled = config.zLimitEnabled = config.xLimitEnabled;
    // These copies must follow the table loop, which settles the X fields. The Y and Z fields have
    // no keys of their own, so the caller's values for them are replaced even when no limit key is
    // present.
    config.yLimitInverted = config.zLimitInverted = config.xLimitInverted;

    // The template deduces its type from both the fallback and the field, so the literals below
    // are spelled in the type of their field; a plain 20 would not compile. An AntiDivePct of 120,
    // for example, becomes 80 and makes the load return false.
    ReadRanged(settings, "/Connectivity/Port", 1, 65535, kDefaultBoardPort, config.port, valid);
    ReadRanged(settings, "/Motion/ASlaveOf", 0, 3, std::uint8_t{0}, config.aSlaveOf, valid);
    ReadRanged(settings, "/Safety/LimitDebounceMs", 0, 65535, std::uint16_t{20}, config.limitDebounceMs,
               valid);
    ReadRanged(settings, "/THC/AntiDivePct", 0, 100, std::uint8_t{80}, config.thcAntiDivePct, valid);
    ReadRanged(settings, "/THC/PierceDelayMs", 0, 65535, std::uint16_t{300}, config.thcPierceDelayMs, valid);

    if (const std::optional<std::string> text = ReadSettingText(settings, "/Connectivity/IP")) {
        if (const std::optional<std::uint32_t> address = ParseSettingAddress(*text)) {
            config.ipAddress = *address;
        } else {
            config.ipAddress = defaults.ipAddress;
            valid = false;
        }
    }

    // Cleared on every load, whatever value the caller's struct held, for example from a decoded
    // block.
    config.zero78 = 0;
    return valid;
}
