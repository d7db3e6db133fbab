// printf-style texts of any length: the short path and the one past the first buffer agree.
#include <gtest/gtest.h>

#include <string>

#include "core/PrintfText.h"

TEST(PrintfText, FormatsWholeTextsOfAnyLength) {
    EXPECT_EQ(PrintfText("axis=%u dir=%d feed=%g", 2u, -1, 12.5), "axis=2 dir=-1 feed=12.5");
    EXPECT_EQ(PrintfText("%s", ""), "");
    for (const std::size_t length : {255u, 256u, 257u, 5000u}) {
        const std::string long_(length, 'x');
        EXPECT_EQ(PrintfText("[%s]", long_.c_str()), "[" + long_ + "]") << length;
    }
}
