// The pure parts of a firmware transfer: the image bounds, the texts, the progress figure and the
// sequence numbers a transfer uses. The exchange itself is ControllerClient::UpdateFirmware.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

inline constexpr std::size_t kFirmwareMinImageSize = 4096;
inline constexpr std::size_t kFirmwareMaxImageSize = 3342336;
inline constexpr int kFirmwareAttempts = 6;
inline constexpr int kFirmwareAbortAttempts = 2;

// Acknowledgement status codes the console acts on.
inline constexpr std::uint8_t kFwAckOk = 0;
inline constexpr std::uint8_t kFwAckResumeAt = 2;   // FwBlock: continue from the ack's offset
inline constexpr std::uint8_t kFwAckBadImage = 4;   // FwFinish: verification failed
inline constexpr std::uint8_t kFwAckInstalled = 5;  // FwFinish: verified, the board restarts

inline constexpr const char* kFwTextSending = "Enviando firmware al controlador...";
inline constexpr const char* kFwTextVerified = "Imagen verificada. El controlador se esta reiniciando...";

bool FirmwareSizeAccepted(std::uint64_t size);

// The text of an FwBegin refusal reason.
const char* FirmwareRefusalText(std::uint8_t reason);

// offset * 100 / size truncated, at most 100 (a board may name an offset beyond the image).
int FirmwareProgressPercent(std::uint64_t offset, std::uint64_t size);

// The sequence numbers a transfer of `size` bytes needs without resumes: FwBegin, one per
// 960-byte block, and FwFinish or FwAbort.
std::uint32_t FirmwareSequenceCount(std::uint64_t size);

// Hands out the numbers of one transfer: first the reserved block, then (after resumes used it
// up) fresh ones from the shared counter, so none is ever given to another packet.
class FirmwareSequence {
public:
    using TakeFn = std::function<std::uint32_t(std::uint32_t count)>;
    FirmwareSequence(std::uint32_t first, std::uint32_t count, TakeFn take)
        : next_(first), left_(count), take_(std::move(take)) {}

    std::uint32_t Next() {
        if (left_ == 0) return take_(1);
        --left_;
        return next_++;
    }

private:
    std::uint32_t next_;
    std::uint32_t left_;
    TakeFn take_;
};
