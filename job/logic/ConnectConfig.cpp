/*
 * Decides whether two configuration blocks differ in what the board stores, carries the board's
 * own bytes into the working copy, and words reply fields for display and the log. The comparison
 * goes by offset, so a shorter reply narrows it: floats through kConfigFloatKeys, single bytes
 * through kComparedBytes, the two-byte fields by hand. The functions share no mutable state, and
 * only TakeBoardBytes changes an argument.
 */
#include "job/logic/ConnectConfig.h"

#include <array>
#include <cmath>

#include "core/PrintfText.h"
#include "link/Ipv4Text.h"

namespace {

// Ties a byte's offset in the block to its member, so one loop can do both the length check and
// the comparison. A byte left out of the table never counts as a difference.
struct ComparedByte {
    std::size_t offset;
    std::uint8_t ControllerConfig::*field;
};

// Bytes 54 to 65, 68 to 73, 78 and 79, in offset order.
constexpr std::array<ComparedByte, 20> kComparedBytes = {{
    {54, &ControllerConfig::xDirInverted},  {55, &ControllerConfig::yDirInverted},
    {56, &ControllerConfig::zDirInverted},  {57, &ControllerConfig::out1Inverted},
    {58, &ControllerConfig::probeEnabled},  {59, &ControllerConfig::probeInverted},
    {60, &ControllerConfig::xLimitEnabled}, {61, &ControllerConfig::xLimitInverted},
    {62, &ControllerConfig::yLimitEnabled}, {63, &ControllerConfig::yLimitInverted},
    {64, &ControllerConfig::zLimitEnabled}, {65, &ControllerConfig::zLimitInverted},
    {68, &ControllerConfig::eStopEnabled},  {69, &ControllerConfig::eStopInverted},
    {70, &ControllerConfig::arcOkEnabled},  {71, &ControllerConfig::arcOkInverted},
    {72, &ControllerConfig::aSlaveOf},      {73, &ControllerConfig::aSlaveDirInverted},
    {78, &ControllerConfig::zero78},        {79, &ControllerConfig::thcAntiDivePct},
}};

}  // namespace

bool ConfigDiffers(const ControllerConfig& a, const ControllerConfig& b, std::size_t comparedBytes) {
    const auto within = [comparedBytes](std::size_t offset, std::size_t width) {
        return offset + width <= comparedBytes;
    };
    // The float keys are exactly the twelve fields at 6 to 50 and the seven at 82 to 106.
    for (const ConfigFloatKey& key : kConfigFloatKeys) {
        // The negated <= makes NaN count as different, because every ordered comparison with NaN
        // is false. 1.0 against 1.00005 passes as equal, against 1.001 it does not.
        if (within(key.offset, sizeof(float)) &&
            !(std::fabs(a.*key.field - b.*key.field) <= kConfigFloatTolerance))
            return true;
    }
    for (const ComparedByte& byte : kComparedBytes)
        if (within(byte.offset, 1) && a.*byte.field != b.*byte.field) return true;
    // Both bytes must lie within the compared length: with 67 bytes, 66 + 2 = 68 is too far and
    // limitDebounceMs is skipped.
    return (within(66, 2) && a.limitDebounceMs != b.limitDebounceMs) ||
           (within(80, 2) && a.thcPierceDelayMs != b.thcPierceDelayMs);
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
    // A zero serial beside a non-zero boardBytes116 still prints, as twelve zeros.
    if (reply.serialLow == 0 && reply.serialHigh == 0 && reply.boardBytes116[0] == 0 &&
        reply.boardBytes116[1] == 0)
        return "-";
    // Widened before the shift so the high part survives: serialHigh 1 and serialLow 2 give
    // 000100000002.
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
