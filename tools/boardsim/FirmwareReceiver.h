// The board's side of a firmware transfer: FwBegin, FwBlock, FwFinish, FwAbort, each answered by
// an FwAck. A resend of a packet already acknowledged (same sequence id and type) gets the same
// acknowledgement again and changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "link/WireFormat.h"
#include "platform/Md5.h"

namespace boardsim {

// Acknowledgement status codes.
inline constexpr std::uint8_t kFwOk = 0;
inline constexpr std::uint8_t kFwRefused = 1;      // FwBegin refused (see reason), or no transfer open
inline constexpr std::uint8_t kFwWrongOffset = 2;  // FwBlock: continue from `offset`
inline constexpr std::uint8_t kFwIncomplete =
    3;  // FwFinish before the whole image arrived; block past the end
inline constexpr std::uint8_t kFwBadDigest = 4;  // FwFinish: MD5 differs, the old image stays
inline constexpr std::uint8_t kFwInstalled = 5;  // FwFinish: verified, the board restarts

// FwBegin refusal reasons.
inline constexpr std::uint8_t kFwReasonMoving = 1;
inline constexpr std::uint8_t kFwReasonTorchOn = 2;
inline constexpr std::uint8_t kFwReasonQueueNotEmpty = 3;
inline constexpr std::uint8_t kFwReasonAlarm = 4;
inline constexpr std::uint8_t kFwReasonSize = 5;
inline constexpr std::uint8_t kFwReasonPartition = 6;

inline constexpr std::uint32_t kFwMinImageSize = 4096;
inline constexpr std::uint32_t kFwMaxImageSize = 3342336;

struct FwMachineState {
    bool moving = false;
    bool torchOn = false;
    bool queueNotEmpty = false;
    bool alarm = false;
};

class FirmwareReceiver {
public:
    FwAck Begin(std::uint32_t sequenceId, const FwBeginCommand& begin, const FwMachineState& machine);
    FwAck Block(std::uint32_t sequenceId, const FwBlockView& block);
    // `installed` is set when the image was verified (status 5): the board must restart.
    FwAck Finish(std::uint32_t sequenceId, bool& installed);
    FwAck Abort(std::uint32_t sequenceId);

    // The next FwBegin is refused with this reason (0: none); used once.
    void InjectBeginRefusal(std::uint8_t reason) { injectedReason_ = reason; }

    bool Active() const { return active_; }
    std::uint32_t ExpectedOffset() const { return expected_; }
    std::uint32_t ImageSize() const { return size_; }
    const std::vector<std::uint8_t>& Image() const { return image_; }
    // Blocks stored so far (resends not counted).
    std::size_t BlocksStored() const { return blocksStored_; }
    std::size_t RepeatedAcks() const { return repeatedAcks_; }

private:
    bool Repeat(std::uint32_t sequenceId, PacketType type, FwAck& out);
    FwAck Remember(std::uint32_t sequenceId, PacketType type, std::uint8_t status, std::uint8_t reason,
                   std::uint32_t offset);

    bool active_ = false;
    std::uint32_t size_ = 0;
    std::uint32_t expected_ = 0;
    Md5Digest digest_{};
    std::vector<std::uint8_t> image_;
    std::uint8_t injectedReason_ = 0;
    std::size_t blocksStored_ = 0;
    std::size_t repeatedAcks_ = 0;
    std::map<std::pair<std::uint32_t, std::uint8_t>, FwAck> acked_;
};

}  // namespace boardsim
