#include "job/logic/ConnectConfig.h"

#include <array>
#include <cmath>

#include "core/PrintfText.h"
#include "link/Ipv4Text.h"

namespace {

// Bytes 54 to 65, 68 to 73, 78 and 79, in offset order.
constexpr std::array<std::uint8_t ControllerConfig::*, 20> kComparedBytes = {
    &ControllerConfig::xDirInverted,  &ControllerConfig::yDirInverted,
    &ControllerConfig::zDirInverted,  &ControllerConfig::out1Inverted,
    &ControllerConfig::probeEnabled,  &ControllerConfig::probeInverted,
    &ControllerConfig::xLimitEnabled, &ControllerConfig::xLimitInverted,
    &ControllerConfig::yLimitEnabled, &ControllerConfig::yLimitInverted,
    &ControllerConfig::zLimitEnabled, &ControllerConfig::zLimitInverted,
    &ControllerConfig::eStopEnabled,  &ControllerConfig::eStopInverted,
    &ControllerConfig::arcOkEnabled,  &ControllerConfig::arcOkInverted,
    &ControllerConfig::aSlaveOf,      &ControllerConfig::aSlaveDirInverted,
    &ControllerConfig::zero78,        &ControllerConfig::thcAntiDivePct,
};

}  // namespace

bool ConfigDiffers(const ControllerConfig& a, const ControllerConfig& b) {
    // The float keys are exactly the twelve fields at 6 to 50 and the seven at 82 to 106.
    for (const ConfigFloatKey& key : kConfigFloatKeys) {
        if (!(std::fabs(a.*key.field - b.*key.field) <= kConfigFloatTolerance)) return true;
    }
    for (const auto field : kComparedBytes)
        if (a.*field != b.*field) return true;
    return a.limitDebounceMs != b.limitDebounceMs || a.thcPierceDelayMs != b.thcPierceDelayMs;
}

bool BoardAddressUnset(const ControllerConfig& config) {
    return config.ipAddress == 0 || config.port == 0;
}

void TakeBoardBytes(ControllerConfig& working, const ControllerConfig& reply) {
    working.fwMajor = reply.fwMajor;
    working.fwMinor = reply.fwMinor;
    working.fwPatch = reply.fwPatch;
    working.boardByte77 = reply.boardByte77;
    working.serialLow = reply.serialLow;
    working.serialHigh = reply.serialHigh;
    working.boardBytes116 = reply.boardBytes116;
}

std::string SerialNumberText(const ControllerConfig& reply) {
    if (reply.serialLow == 0 && reply.serialHigh == 0 && reply.boardBytes116[0] == 0 &&
        reply.boardBytes116[1] == 0)
        return "-";
    const unsigned long long serial =
        (static_cast<unsigned long long>(reply.serialHigh) << 32) | reply.serialLow;
    return PrintfText("%012llX", serial);
}

std::string FirmwareVersionText(const ControllerConfig& reply) {
    return PrintfText("%u.%u.%u", unsigned{reply.fwMajor}, unsigned{reply.fwMinor}, unsigned{reply.fwPatch});
}

std::string ConnectedLogHeader(std::string_view buildHeader, std::uint32_t ipAddress, std::uint8_t fwMajor,
                               std::uint8_t fwMinor) {
    std::string header(buildHeader);
    header +=
        " | placa " + IpToText(ipAddress) + " fw " + std::to_string(fwMajor) + "." + std::to_string(fwMinor);
    return header;
}
