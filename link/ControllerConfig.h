// The board's configuration block: 118 bytes, the payload of SetConfig and of the GetConfig reply,
// and the main window's working configuration. Also its defaults and its load from the settings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/WireFormat.h"

class wxConfigBase;

// The default board address (192.168.1.177) and port; also the loader's fallbacks.
inline constexpr std::uint32_t kDefaultBoardAddress = 0xC0A801B1u;
inline constexpr std::uint16_t kDefaultBoardPort = 2055;

// Fields in wire order; the comment gives the byte offset.
struct ControllerConfig {
    std::uint32_t ipAddress = 0;                  // 0, first octet in the top byte
    std::uint16_t port = 0;                       // 4
    float xStepsPerMm = 0;                        // 6
    float yStepsPerMm = 0;                        // 10
    float zStepsPerMm = 0;                        // 14
    float xMaxSpeedMmMin = 0;                     // 18
    float yMaxSpeedMmMin = 0;                     // 22
    float zMaxSpeedMmMin = 0;                     // 26
    float xMaxAccelMmS2 = 0;                      // 30
    float yMaxAccelMmS2 = 0;                      // 34
    float zMaxAccelMmS2 = 0;                      // 38
    float aStepsPerDeg = 0;                       // 42
    float aMaxSpeedDegMin = 0;                    // 46
    float aMaxAccelDegS2 = 0;                     // 50
    std::uint8_t xDirInverted = 0;                // 54
    std::uint8_t yDirInverted = 0;                // 55
    std::uint8_t zDirInverted = 0;                // 56
    std::uint8_t out1Inverted = 0;                // 57
    std::uint8_t probeEnabled = 0;                // 58
    std::uint8_t probeInverted = 0;               // 59
    std::uint8_t xLimitEnabled = 0;               // 60
    std::uint8_t xLimitInverted = 0;              // 61
    std::uint8_t yLimitEnabled = 0;               // 62, copy of 60
    std::uint8_t yLimitInverted = 0;              // 63, copy of 61
    std::uint8_t zLimitEnabled = 0;               // 64, copy of 60
    std::uint8_t zLimitInverted = 0;              // 65, copy of 61
    std::uint16_t limitDebounceMs = 0;            // 66
    std::uint8_t eStopEnabled = 0;                // 68
    std::uint8_t eStopInverted = 0;               // 69
    std::uint8_t arcOkEnabled = 0;                // 70
    std::uint8_t arcOkInverted = 0;               // 71
    std::uint8_t aSlaveOf = 0;                    // 72: 0 none, 1 X
    std::uint8_t aSlaveDirInverted = 0;           // 73
    std::uint8_t fwMajor = 0;                     // 74, board-reported
    std::uint8_t fwMinor = 0;                     // 75, board-reported
    std::uint8_t fwPatch = 0;                     // 76, board-reported
    std::uint8_t boardByte77 = 0;                 // 77, board-reported, not shown
    std::uint8_t zero78 = 0;                      // 78, set to 0 by every load
    std::uint8_t thcAntiDivePct = 0;              // 79
    std::uint16_t thcPierceDelayMs = 0;           // 80
    float thcSetpointV = 0;                       // 82
    float thcDeadbandV = 0;                       // 86
    float thcKpMmSPerV = 0;                       // 90
    float thcZMaxSpeedMmS = 0;                    // 94
    float thcZMinSpeedMmS = 0;                    // 98
    float thcZLimitMm = 0;                        // 102
    float thcDivFactor = 0;                       // 106
    std::uint32_t serialLow = 0;                  // 110, board-reported
    std::uint16_t serialHigh = 0;                 // 114, board-reported
    std::array<std::uint8_t, 2> boardBytes116{};  // 116, board-reported, not shown

    bool operator==(const ControllerConfig&) const = default;
};

// Writes every default, the board address included, and zeroes the board-reported bytes.
ControllerConfig& DefaultControllerConfig(ControllerConfig& config);
ControllerConfig DefaultControllerConfig();

using ControllerConfigBytes = std::array<std::uint8_t, kControllerConfigSize>;
void EncodeControllerConfig(std::span<std::uint8_t, kControllerConfigSize> out,
                            const ControllerConfig& config);
ControllerConfigBytes EncodeControllerConfig(const ControllerConfig& config);
// Refuses fewer than 118 bytes.
bool DecodeControllerConfig(const std::uint8_t* data, std::size_t length, ControllerConfig& out);
// A short block (a GetConfig reply of fewer than 118 payload bytes) replaces only its first
// min(length, 118) bytes; the rest of `config` keeps what it held, byte for byte. Returns the
// number of bytes taken.
std::size_t OverlayControllerConfig(const std::uint8_t* data, std::size_t length, ControllerConfig& config);

// SetConfig (126 bytes): the block unchanged at offset 8.
std::array<std::uint8_t, kSetConfigSize> EncodeSetConfig(std::uint32_t sequenceId,
                                                         const ControllerConfig& config);
bool DecodeSetConfig(const std::uint8_t* data, std::size_t length, ControllerConfig& out);
// The board's full GetConfig reply (126 bytes) with the given header.
std::array<std::uint8_t, kSetConfigSize> EncodeGetConfigReply(const PacketHeader& header,
                                                              const ControllerConfig& config);

// The float keys in reading order, with the zero-allowed mark of the later positivity check.
struct ConfigFloatKey {
    const char* key;
    std::size_t offset;
    bool zeroAllowed;
    float ControllerConfig::*field;
};
extern const std::array<ConfigFloatKey, 19> kConfigFloatKeys;

// The bool keys in reading order (the older limit keys before the newer ones, which win).
struct ConfigBoolKey {
    const char* key;
    std::size_t offset;
    std::uint8_t ControllerConfig::*field;
};
extern const std::array<ConfigBoolKey, 15> kConfigBoolKeys;

// Reads the keys present in `settings` into `config`; absent keys leave their fields alone. An
// invalid present value puts the default (or the stated fallback) in its field and makes the
// result false. Byte 78 is always 0 afterwards.
bool LoadControllerConfig(const wxConfigBase& settings, ControllerConfig& config);
