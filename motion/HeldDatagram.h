// The one hold window of every watch of the records sent: how long the link may hold a datagram
// back on its way, either way. No watch counts a record as arrived, or as missing, before it.
#pragma once

#include <cstdint>

inline constexpr std::int64_t kHeldDatagramMs = 200;
