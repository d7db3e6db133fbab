// Little-endian byte primitives of the controller wire format, shared by the console's codec and
// the board simulator. Every field is assembled byte by byte, so the host's endianness and
// alignment never matter and no packed struct is ever cast onto a buffer.
#pragma once

#include <bit>
#include <cstdint>

namespace wire {

inline void PutU8(std::uint8_t* p, std::uint8_t v) {
    p[0] = v;
}

inline void PutU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline void PutU64(std::uint8_t* p, std::uint64_t v) {
    PutU32(p, static_cast<std::uint32_t>(v));
    PutU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

inline void PutI8(std::uint8_t* p, std::int8_t v) {
    p[0] = static_cast<std::uint8_t>(v);
}
inline void PutI32(std::uint8_t* p, std::int32_t v) {
    PutU32(p, static_cast<std::uint32_t>(v));
}
inline void PutF32(std::uint8_t* p, float v) {
    PutU32(p, std::bit_cast<std::uint32_t>(v));
}
inline void PutF64(std::uint8_t* p, double v) {
    PutU64(p, std::bit_cast<std::uint64_t>(v));
}

inline std::uint8_t GetU8(const std::uint8_t* p) {
    return p[0];
}

inline std::uint16_t GetU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t GetU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t GetU64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(GetU32(p)) | (static_cast<std::uint64_t>(GetU32(p + 4)) << 32);
}

// Two's complement: the conversion of an out-of-range unsigned value is modular since C++20.
inline std::int8_t GetI8(const std::uint8_t* p) {
    return static_cast<std::int8_t>(p[0]);
}
inline std::int32_t GetI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(GetU32(p));
}
inline float GetF32(const std::uint8_t* p) {
    return std::bit_cast<float>(GetU32(p));
}
inline double GetF64(const std::uint8_t* p) {
    return std::bit_cast<double>(GetU64(p));
}

}  // namespace wire
