// The remote's key codes as tables: event codes to toolkit keys, the names capture buttons show,
// and the keys a focused text control or choice keeps.
#include <gtest/gtest.h>
#include <wx/defs.h>

#include "job/logic/RemoteKeyCodes.h"

namespace {

TEST(RemoteKeyCodes, VkToWxkMapsEveryClassOfCode) {
    struct Case {
        std::int32_t code, wxk;
    };
    // Several groups are plain offsets. A pendant code keeps its low byte on 0xE100, keypad digits
    // count from 324 (0x65 is digit 5, so 329) and function keys from 340 (0x87 is 23 past F1, so
    // 363). A code with no character keeps only its low byte on 0xE000, which is why 0x1FF gives
    // 0xE0FF.
    const Case cases[] = {
        {0xFF25, 0xE125}, {0xFF00, 0xE100}, {0xFFFF, 0xE1FF},               // pendant
        {0x60, 324},      {0x65, 329},      {0x69, 333},                    // keypad digits
        {0x70, 340},      {0x7B, 351},      {0x87, 363},                    // F1, F12, F24
        {0x25, 314},      {0x27, 316},      {0x26, 315},      {0x28, 317},  // arrows
        {0x20, 32},       {0x0D, 13},                                       // Space, Return
        {0x2E, 127},      {0x2D, 322},      {0x24, 313},      {0x23, 312},  // Delete ... End
        {0x21, 366},      {0x22, 367},                                      // Page Up, Page Down
        {0x6B, 388},      {0x6D, 390},      {0x6A, 387},      {0x6F, 392},
        {0x6E, 391},                                                            // keypad operators
        {0x0C, 305},                                                            // Clear
        {0x30, 0x30},     {0x41, 0x41},     {0x5A, 0x5A},                       // digits and letters
        {0x08, 8},        {0x09, 9},        {0x1B, 27},                         // characters of their own
        {0xBD, '-'},      {0xBA, ';'},      {0xDE, '\''},     {0xE2, '\\'},     // punctuation (US layout)
        {0x13, 0xE013},   {0x90, 0xE090},   {0x5B, 0xE05B},   {0x1FF, 0xE0FF},  // no character
        {0, 0xE000},
    };
    for (const Case& c : cases) EXPECT_EQ(VkToWxk(c.code), c.wxk) << std::hex << c.code;
    // 0 marks an unbound row in the bindings, so no 16-bit code may map to it. ASSERT ends the
    // test at the first failure instead of reporting up to 65'536 of them.
    for (std::int32_t code = 0; code <= 0xFFFF; ++code) ASSERT_NE(VkToWxk(code), 0) << code;
}

// A key typed in the console's window gives the virtual key the reader gives the same key, so the
// bindings see it as the same toolkit key.
TEST(RemoteKeyCodes, WindowKeysGiveTheReadersVirtualKeys) {
    // The last column is the key after both mappings and need not equal the first: 'q' gives 0x51
    // and comes back as 'Q', and the keypad's Left comes back as the plain Left.
    struct Case {
        std::int32_t keyCode, vk, wxk;
    };
    // The mapping back is not one to one. The table above turns 0xE2 into a backslash as well, but
    // a typed backslash has to give 0xDC.
    const Case cases[] = {
        {WXK_NUMPAD0, 0x60, WXK_NUMPAD0},
        {WXK_NUMPAD9, 0x69, WXK_NUMPAD9},
        {WXK_F1, 0x70, WXK_F1},
        {WXK_F24, 0x87, WXK_F24},
        {'A', 0x41, 'A'},
        {'q', 0x51, 'Q'},
        {'7', 0x37, '7'},
        {WXK_LEFT, 0x25, WXK_LEFT},
        {WXK_NUMPAD_LEFT, 0x25, WXK_LEFT},
        {WXK_NUMPAD_PAGEUP, 0x21, WXK_PAGEUP},
        {WXK_PAGEDOWN, 0x22, WXK_PAGEDOWN},
        {WXK_NUMPAD_BEGIN, 0x0C, WXK_CLEAR},
        {WXK_NUMPAD_INSERT, 0x2D, WXK_INSERT},
        {WXK_DELETE, 0x2E, WXK_DELETE},
        {WXK_NUMPAD_ENTER, 0x0D, WXK_RETURN},
        {WXK_SPACE, 0x20, WXK_SPACE},
        {WXK_ESCAPE, 0x1B, WXK_ESCAPE},
        {WXK_NUMPAD_ADD, 0x6B, WXK_NUMPAD_ADD},
        {WXK_NUMPAD_SUBTRACT, 0x6D, WXK_NUMPAD_SUBTRACT},
        {WXK_NUMPAD_MULTIPLY, 0x6A, WXK_NUMPAD_MULTIPLY},
        {WXK_NUMPAD_DIVIDE, 0x6F, WXK_NUMPAD_DIVIDE},
        {WXK_NUMPAD_DECIMAL, 0x6E, WXK_NUMPAD_DECIMAL},
        {',', 0xBC, ','},
        {'\'', 0xDE, '\''},
        {'\\', 0xDC, '\\'},
        {'-', 0xBD, '-'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WxkToVk(c.keyCode), c.vk) << c.keyCode;
        // The round trip is what the bindings rely on: a row captured from the remote must also
        // match the same key typed in the window.
        EXPECT_EQ(VkToWxk(WxkToVk(c.keyCode)), c.wxk) << c.keyCode;
    }
    // Keys the remote does not know give nothing.
    for (const std::int32_t unknown : {0, int{WXK_PAUSE}, int{WXK_NUMPAD_EQUAL}, int{'!'}})
        EXPECT_EQ(WxkToVk(unknown), 0) << unknown;
}

TEST(RemoteKeyCodes, DisplayNames) {
    struct Case {
        std::int32_t wxk;
        const char* name;
    };
    // Names are not unique: 305 and 329 both read "Num 5", so a name cannot be turned back into a
    // key. Pendant keys show their low byte as two hex digits, 0xE125 as "XHC 25". A code with no
    // name of its own falls back to its decimal value, so 0xE013 becomes "Key 57363".
    const Case cases[] = {
        {13, "Enter"},
        {32, "Space"},
        {127, "Delete"},
        {305, "Num 5"},
        {329, "Num 5"},
        {312, "End"},
        {313, "Home"},
        {314, "Left"},
        {315, "Up"},
        {316, "Right"},
        {317, "Down"},
        {322, "Insert"},
        {324, "Num 0"},
        {333, "Num 9"},
        {340, "F1"},
        {363, "F24"},
        {366, "PgUp"},
        {367, "PgDn"},
        {387, "Num *"},
        {388, "Num +"},
        {390, "Num -"},
        {392, "Num /"},
        {0xE125, "XHC 25"},
        {0xE100, "XHC 00"},
        {'A', "A"},
        {'!', "!"},
        {'~', "~"},
        {0, "Key 0"},
        {391, "Key 391"},
        {8, "Key 8"},
        {0xE013, "Key 57363"},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyDisplayName(c.wxk), wxString(c.name)) << c.wxk;
}

TEST(RemoteKeyCodes, KeysAFocusedControlKeeps) {
    struct Case {
        std::int32_t wxk;
        bool text, choice;
    };
    // The two sets overlap but neither contains the other: Enter, Space and the arrows belong to
    // both, 8 and the keypad digits to text only, 377 and 368 to choices only. 7 next to 8 marks
    // the lower edge of the text keys. F1, the pendant key and 305 are in neither, so they stay
    // free for the bindings even while a control has the focus.
    const Case cases[] = {
        {8, true, false},    {9, true, false},   {13, true, true},       {32, true, true},
        {'a', true, false},  {255, true, false}, {312, true, true},      {313, true, true},
        {314, true, true},   {317, true, true},  {322, true, false},     {324, true, false},
        {333, true, false},  {366, true, true},  {367, true, true},      {370, true, true},
        {386, true, false},  {392, true, false}, {377, false, true},     {368, false, true},
        {340, false, false}, {127, true, false}, {0xE125, false, false}, {305, false, false},
        {7, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsTextEditingKey(c.wxk), c.text) << c.wxk;
        EXPECT_EQ(IsChoiceKey(c.wxk), c.choice) << c.wxk;
    }
}

}  // namespace
