// MD5 digests (firmware images are announced and verified by their MD5).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using Md5Digest = std::array<std::uint8_t, 16>;

// False only when the digest could not be computed.
bool ComputeMd5(const std::uint8_t* data, std::size_t length, Md5Digest& out);
