/*
 * Checks the text KeyDisplayName gives for a key code by walking one table of codes and expected
 * names. Printable codes such as 65 give their character, 0xE100 to 0xE1FF give XHC and the low
 * byte as two hex digits, and codes without a name, such as 0xE200, fall back to Key and the
 * decimal number.
 */
#include <gtest/gtest.h>

#include "job/logic/RemoteKeyCodes.h"

namespace {

TEST(KeyDisplayName, NamesOfTheBoundKeys) {
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {13, "Enter"},
        {32, "Space"},
        {127, "Delete"},
        {305, "Num 5"},
        {329, "Num 5"},
        {324, "Num 0"},
        {333, "Num 9"},
        {312, "End"},
        {313, "Home"},
        {314, "Left"},
        {315, "Up"},
        {316, "Right"},
        {317, "Down"},
        {322, "Insert"},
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
        {0xE1FF, "XHC FF"},
        {65, "A"},
        {33, "!"},
        {126, "~"},
        {0, "Key 0"},
        {391, "Key 391"},
        {0xE200, "Key 57856"},
        {-1, "Key -1"},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyDisplayName(c.code), c.name) << c.code;
}

}  // namespace
