// The connect flow's decisions about the configuration block: which differences the board must
// store, what of the board's reply the working configuration takes over, and the texts the flow
// shows and logs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/ControllerConfig.h"

// Largest difference of a float field that still counts as equal (the board rounds what it stores).
inline constexpr float kConfigFloatTolerance = 0.0001f;

// True when a field the board must store differs: a float by more than the tolerance (in single
// precision; a value that is not a number always differs), every other stored byte exactly. The
// address, the port and the board-reported bytes are not compared, nor any field that does not
// lie wholly within the first `comparedBytes` bytes (what a short GetConfig reply carried).
bool ConfigDiffers(const ControllerConfig& a, const ControllerConfig& b,
                   std::size_t comparedBytes = kControllerConfigSize);

// No board can be reached at this address and port: either is unset. The connect then takes the
// board's own over.
bool BoardAddressUnset(const ControllerConfig& config);
// Bytes 74 to 77 (firmware version and the byte after it) and 110 to 117 (serial number and the
// two bytes after it) of the reply, so every later SetConfig carries them back unchanged.
void TakeBoardBytes(ControllerConfig& working, const ControllerConfig& reply);

// "%012llX" of the 48-bit serial number, or "-" when bytes 110 to 117 are all zero.
std::string SerialNumberText(const ControllerConfig& reply);
// "%u.%u.%u" of the firmware version.
std::string FirmwareVersionText(const ControllerConfig& reply);
// The log header once connected: the build header, " | placa ", the address, " fw " and the
// firmware's major and minor numbers.
std::string ConnectedLogHeader(std::string_view buildHeader, std::uint32_t ipAddress, std::uint8_t fwMajor,
                               std::uint8_t fwMinor);
