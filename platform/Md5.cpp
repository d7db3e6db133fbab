#include "platform/Md5.h"

#include <glib.h>

bool ComputeMd5(const std::uint8_t* data, std::size_t length, Md5Digest& out) {
    if (data == nullptr && length > 0) return false;
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_MD5);
    if (checksum == nullptr) return false;
    // g_checksum_update takes a signed length: feed large images in pieces.
    constexpr std::size_t kPiece = 1u << 30;
    for (std::size_t done = 0; done < length;) {
        const std::size_t n = length - done < kPiece ? length - done : kPiece;
        g_checksum_update(checksum, data + done, static_cast<gssize>(n));
        done += n;
    }
    gsize digestLength = out.size();
    g_checksum_get_digest(checksum, out.data(), &digestLength);
    g_checksum_free(checksum);
    return digestLength == out.size();
}
