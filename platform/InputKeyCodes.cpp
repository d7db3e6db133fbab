// One row per key of a PC keyboard: its Linux code, its virtual key (with NumLock on, and off
// where that differs) and its set-1 scan code. Keys that are not listed are not passed on.
#include "platform/InputKeyCodes.h"

#include <linux/input-event-codes.h>

#include <array>

namespace {

struct KeyRow {
    std::uint16_t code;
    std::int32_t vk;
    std::int32_t vkNumLockOff;  // 0: the same as vk
    std::uint16_t makeCode;
    bool extended;
};

constexpr KeyRow kKeys[] = {
    {KEY_ESC, 0x1B, 0, 0x01, false},
    {KEY_1, '1', 0, 0x02, false},
    {KEY_2, '2', 0, 0x03, false},
    {KEY_3, '3', 0, 0x04, false},
    {KEY_4, '4', 0, 0x05, false},
    {KEY_5, '5', 0, 0x06, false},
    {KEY_6, '6', 0, 0x07, false},
    {KEY_7, '7', 0, 0x08, false},
    {KEY_8, '8', 0, 0x09, false},
    {KEY_9, '9', 0, 0x0A, false},
    {KEY_0, '0', 0, 0x0B, false},
    {KEY_MINUS, 0xBD, 0, 0x0C, false},
    {KEY_EQUAL, 0xBB, 0, 0x0D, false},
    {KEY_BACKSPACE, 0x08, 0, 0x0E, false},
    {KEY_TAB, 0x09, 0, 0x0F, false},
    {KEY_Q, 'Q', 0, 0x10, false},
    {KEY_W, 'W', 0, 0x11, false},
    {KEY_E, 'E', 0, 0x12, false},
    {KEY_R, 'R', 0, 0x13, false},
    {KEY_T, 'T', 0, 0x14, false},
    {KEY_Y, 'Y', 0, 0x15, false},
    {KEY_U, 'U', 0, 0x16, false},
    {KEY_I, 'I', 0, 0x17, false},
    {KEY_O, 'O', 0, 0x18, false},
    {KEY_P, 'P', 0, 0x19, false},
    {KEY_LEFTBRACE, 0xDB, 0, 0x1A, false},
    {KEY_RIGHTBRACE, 0xDD, 0, 0x1B, false},
    {KEY_ENTER, 0x0D, 0, 0x1C, false},
    {KEY_LEFTCTRL, 0x11, 0, 0x1D, false},
    {KEY_A, 'A', 0, 0x1E, false},
    {KEY_S, 'S', 0, 0x1F, false},
    {KEY_D, 'D', 0, 0x20, false},
    {KEY_F, 'F', 0, 0x21, false},
    {KEY_G, 'G', 0, 0x22, false},
    {KEY_H, 'H', 0, 0x23, false},
    {KEY_J, 'J', 0, 0x24, false},
    {KEY_K, 'K', 0, 0x25, false},
    {KEY_L, 'L', 0, 0x26, false},
    {KEY_SEMICOLON, 0xBA, 0, 0x27, false},
    {KEY_APOSTROPHE, 0xDE, 0, 0x28, false},
    {KEY_GRAVE, 0xC0, 0, 0x29, false},
    {KEY_LEFTSHIFT, 0x10, 0, 0x2A, false},
    {KEY_BACKSLASH, 0xDC, 0, 0x2B, false},
    {KEY_Z, 'Z', 0, 0x2C, false},
    {KEY_X, 'X', 0, 0x2D, false},
    {KEY_C, 'C', 0, 0x2E, false},
    {KEY_V, 'V', 0, 0x2F, false},
    {KEY_B, 'B', 0, 0x30, false},
    {KEY_N, 'N', 0, 0x31, false},
    {KEY_M, 'M', 0, 0x32, false},
    {KEY_COMMA, 0xBC, 0, 0x33, false},
    {KEY_DOT, 0xBE, 0, 0x34, false},
    {KEY_SLASH, 0xBF, 0, 0x35, false},
    {KEY_RIGHTSHIFT, 0x10, 0, 0x36, false},
    {KEY_KPASTERISK, 0x6A, 0, 0x37, false},
    {KEY_LEFTALT, 0x12, 0, 0x38, false},
    {KEY_SPACE, 0x20, 0, 0x39, false},
    {KEY_CAPSLOCK, 0x14, 0, 0x3A, false},
    {KEY_F1, 0x70, 0, 0x3B, false},
    {KEY_F2, 0x71, 0, 0x3C, false},
    {KEY_F3, 0x72, 0, 0x3D, false},
    {KEY_F4, 0x73, 0, 0x3E, false},
    {KEY_F5, 0x74, 0, 0x3F, false},
    {KEY_F6, 0x75, 0, 0x40, false},
    {KEY_F7, 0x76, 0, 0x41, false},
    {KEY_F8, 0x77, 0, 0x42, false},
    {KEY_F9, 0x78, 0, 0x43, false},
    {KEY_F10, 0x79, 0, 0x44, false},
    {KEY_NUMLOCK, 0x90, 0, 0x45, false},
    {KEY_SCROLLLOCK, 0x91, 0, 0x46, false},
    {KEY_KP7, 0x67, 0x24, 0x47, false},
    {KEY_KP8, 0x68, 0x26, 0x48, false},
    {KEY_KP9, 0x69, 0x21, 0x49, false},
    {KEY_KPMINUS, 0x6D, 0, 0x4A, false},
    {KEY_KP4, 0x64, 0x25, 0x4B, false},
    {KEY_KP5, 0x65, 0x0C, 0x4C, false},
    {KEY_KP6, 0x66, 0x27, 0x4D, false},
    {KEY_KPPLUS, 0x6B, 0, 0x4E, false},
    {KEY_KP1, 0x61, 0x23, 0x4F, false},
    {KEY_KP2, 0x62, 0x28, 0x50, false},
    {KEY_KP3, 0x63, 0x22, 0x51, false},
    {KEY_KP0, 0x60, 0x2D, 0x52, false},
    {KEY_KPDOT, 0x6E, 0x2E, 0x53, false},
    {KEY_102ND, 0xE2, 0, 0x56, false},
    {KEY_F11, 0x7A, 0, 0x57, false},
    {KEY_F12, 0x7B, 0, 0x58, false},
    {KEY_KPENTER, 0x0D, 0, 0x1C, true},
    {KEY_RIGHTCTRL, 0x11, 0, 0x1D, true},
    {KEY_KPSLASH, 0x6F, 0, 0x35, true},
    {KEY_SYSRQ, 0x2C, 0, 0x37, true},
    {KEY_RIGHTALT, 0x12, 0, 0x38, true},
    {KEY_HOME, 0x24, 0, 0x47, true},
    {KEY_UP, 0x26, 0, 0x48, true},
    {KEY_PAGEUP, 0x21, 0, 0x49, true},
    {KEY_LEFT, 0x25, 0, 0x4B, true},
    {KEY_RIGHT, 0x27, 0, 0x4D, true},
    {KEY_END, 0x23, 0, 0x4F, true},
    {KEY_DOWN, 0x28, 0, 0x50, true},
    {KEY_PAGEDOWN, 0x22, 0, 0x51, true},
    {KEY_INSERT, 0x2D, 0, 0x52, true},
    {KEY_DELETE, 0x2E, 0, 0x53, true},
    {KEY_MUTE, 0xAD, 0, 0x20, true},
    {KEY_VOLUMEDOWN, 0xAE, 0, 0x2E, true},
    {KEY_VOLUMEUP, 0xAF, 0, 0x30, true},
    {KEY_PAUSE, 0x13, 0, 0x45, false},
    {KEY_LEFTMETA, 0x5B, 0, 0x5B, true},
    {KEY_RIGHTMETA, 0x5C, 0, 0x5C, true},
    {KEY_COMPOSE, 0x5D, 0, 0x5D, true},
    {KEY_NEXTSONG, 0xB0, 0, 0x19, true},
    {KEY_PLAYPAUSE, 0xB3, 0, 0x22, true},
    {KEY_PREVIOUSSONG, 0xB1, 0, 0x10, true},
    {KEY_STOPCD, 0xB2, 0, 0x24, true},
    {KEY_F13, 0x7C, 0, 0x64, false},
    {KEY_F14, 0x7D, 0, 0x65, false},
    {KEY_F15, 0x7E, 0, 0x66, false},
    {KEY_F16, 0x7F, 0, 0x67, false},
    {KEY_F17, 0x80, 0, 0x68, false},
    {KEY_F18, 0x81, 0, 0x69, false},
    {KEY_F19, 0x82, 0, 0x6A, false},
    {KEY_F20, 0x83, 0, 0x6B, false},
    {KEY_F21, 0x84, 0, 0x6C, false},
    {KEY_F22, 0x85, 0, 0x6D, false},
    {KEY_F23, 0x86, 0, 0x6E, false},
    {KEY_F24, 0x87, 0, 0x76, false},
};

// The table by code, built once.
constexpr std::array<KeyRow, 256> IndexByCode() {
    std::array<KeyRow, 256> index{};
    for (const KeyRow& row : kKeys) index[row.code] = row;
    return index;
}
constexpr std::array<KeyRow, 256> kByCode = IndexByCode();

}  // namespace

EvdevKeyInfo EvdevKeyToVk(std::uint16_t code, bool numLockOn) {
    if (code >= kByCode.size()) return {};
    const KeyRow& row = kByCode[code];
    if (row.vk == 0) return {};
    EvdevKeyInfo info;
    info.vk = (!numLockOn && row.vkNumLockOff != 0) ? row.vkNumLockOff : row.vk;
    info.makeCode = row.makeCode;
    info.extended = row.extended;
    return info;
}

bool KeyFollowsNumLock(std::uint16_t code) {
    return code < kByCode.size() && kByCode[code].vkNumLockOff != 0;
}
