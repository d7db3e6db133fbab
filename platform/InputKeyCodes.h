// Linux key codes as the Windows virtual-key codes that the remote's key events carry, so key
// bindings and learned keys mean the same on every platform.
#pragma once

#include <cstdint>

struct EvdevKeyInfo {
    std::int32_t vk = 0;         // 0: a key the remote does not pass on
    std::uint16_t makeCode = 0;  // the PS/2 scan code (set 1) of the key, for the log
    bool extended = false;       // that scan code comes with the E0 prefix
};

// The keypad's digits and its decimal point follow NumLock as on Windows: with NumLock off they
// are Insert, End, Down, Page Down, Left, Clear, Right, Home, Up, Page Up and Delete.
EvdevKeyInfo EvdevKeyToVk(std::uint16_t code, bool numLockOn);

// Whether the key's virtual key depends on NumLock.
bool KeyFollowsNumLock(std::uint16_t code);
