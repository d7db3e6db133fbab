// Linux key codes to virtual keys: the table's classes, the keypad with NumLock on and off, and
// the scan codes the log shows.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include "platform/InputKeyCodes.h"

namespace {

// Each row is looked up with NumLock on and off, so the expected values must hold in both states.
// KEY_ENTER and KEY_KPENTER both give 0x0D with make code 0x1C, so only the extended flag tells
// them apart.
TEST(InputKeyCodes, KeysMapToTheirVirtualKeys) {
    struct Case {
        std::uint16_t code;
        std::int32_t vk;
        std::uint16_t makeCode;
        bool extended;
    };
    const Case cases[] = {
        {KEY_ESC, 0x1B, 0x01, false},      {KEY_1, '1', 0x02, false},
        {KEY_0, '0', 0x0B, false},         {KEY_A, 'A', 0x1E, false},
        {KEY_Z, 'Z', 0x2C, false},         {KEY_ENTER, 0x0D, 0x1C, false},
        {KEY_KPENTER, 0x0D, 0x1C, true},   {KEY_SPACE, 0x20, 0x39, false},
        {KEY_F1, 0x70, 0x3B, false},       {KEY_F10, 0x79, 0x44, false},
        {KEY_F11, 0x7A, 0x57, false},      {KEY_F12, 0x7B, 0x58, false},
        {KEY_F13, 0x7C, 0x64, false},      {KEY_F24, 0x87, 0x76, false},
        {KEY_UP, 0x26, 0x48, true},        {KEY_LEFT, 0x25, 0x4B, true},
        {KEY_PAGEUP, 0x21, 0x49, true},    {KEY_DELETE, 0x2E, 0x53, true},
        {KEY_INSERT, 0x2D, 0x52, true},    {KEY_LEFTSHIFT, 0x10, 0x2A, false},
        {KEY_RIGHTCTRL, 0x11, 0x1D, true}, {KEY_RIGHTALT, 0x12, 0x38, true},
        {KEY_LEFTMETA, 0x5B, 0x5B, true},  {KEY_KPPLUS, 0x6B, 0x4E, false},
        {KEY_KPMINUS, 0x6D, 0x4A, false},  {KEY_KPASTERISK, 0x6A, 0x37, false},
        {KEY_KPSLASH, 0x6F, 0x35, true},   {KEY_MINUS, 0xBD, 0x0C, false},
        {KEY_102ND, 0xE2, 0x56, false},    {KEY_NUMLOCK, 0x90, 0x45, false},
    };
    for (const Case& c : cases) {
        for (const bool numLock : {true, false}) {
            // The expectations print the Linux code because a failure inside a shared loop would
            // not say which row broke; being EXPECT, they let the later rows still run.
            const EvdevKeyInfo info = EvdevKeyToVk(c.code, numLock);
            EXPECT_EQ(info.vk, c.vk) << c.code;
            EXPECT_EQ(info.makeCode, c.makeCode) << c.code;
            EXPECT_EQ(info.extended, c.extended) << c.code;
        }
        // Keypad keys such as KEY_KPPLUS and KEY_KPENTER belong here too: sitting on the keypad
        // does not by itself make a key follow NumLock.
        EXPECT_FALSE(KeyFollowsNumLock(c.code)) << c.code;
    }
    // Keys the remote does not pass on, and codes beyond the keyboard's.
    for (const std::uint16_t code : {std::uint16_t{0}, std::uint16_t{KEY_KPEQUAL}, std::uint16_t{KEY_POWER},
                                     std::uint16_t{BTN_LEFT}, std::uint16_t{KEY_MAX}})
        EXPECT_EQ(EvdevKeyToVk(code, true).vk, 0) << code;
}

// One code has two virtual keys here, picked by the NumLock argument: KEY_KP7 gives 0x67 when it
// is on and 0x24 when it is off.
TEST(InputKeyCodes, KeypadFollowsNumLock) {
    struct Case {
        std::uint16_t code;
        std::int32_t on, off;
    };
    const Case cases[] = {
        {KEY_KP0, 0x60, 0x2D}, {KEY_KP1, 0x61, 0x23}, {KEY_KP2, 0x62, 0x28},   {KEY_KP3, 0x63, 0x22},
        {KEY_KP4, 0x64, 0x25}, {KEY_KP5, 0x65, 0x0C}, {KEY_KP6, 0x66, 0x27},   {KEY_KP7, 0x67, 0x24},
        {KEY_KP8, 0x68, 0x26}, {KEY_KP9, 0x69, 0x21}, {KEY_KPDOT, 0x6E, 0x2E},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(KeyFollowsNumLock(c.code)) << c.code;
        EXPECT_EQ(EvdevKeyToVk(c.code, true).vk, c.on) << c.code;
        EXPECT_EQ(EvdevKeyToVk(c.code, false).vk, c.off) << c.code;
        // With NumLock off the keypad shares its virtual keys with the navigation keys: KEY_KP8
        // gives 0x26, just like KEY_UP. The flag has to stay false here, as KEY_UP is the one that
        // carries true.
        EXPECT_FALSE(EvdevKeyToVk(c.code, false).extended) << c.code;
    }
}

}  // namespace
