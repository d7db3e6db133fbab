// "Message" checks the output limit before it copies the text, as "print" does: a text far over the
// limit is refused without a copy of it. Every allocation of this test program is watched for the
// largest single request while the run goes on (the Lua state's own memory is allocated with
// malloc and is not counted here).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "macros/MacroEngine.h"

namespace {

std::atomic<bool> watching{false};
std::atomic<std::size_t> largestRequest{0};

TEST(MacroOutput, MessageOverTheLimitIsRefusedWithoutACopy) {
    MacroEngine engine;
    std::string output;
    output.reserve(2 * kMacroOutputLimitBytes);
    largestRequest = 0;
    watching = true;
    const bool ok = engine.Run("Message(string.rep('x', 30 * 2^20))", output);
    watching = false;
    EXPECT_FALSE(ok);
    EXPECT_THAT(output, ::testing::HasSubstr("salida del macro demasiado larga (límite 1048576 bytes)"));
    EXPECT_LT(largestRequest.load(), kMacroOutputLimitBytes);
}

}  // namespace

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // GCC 12 misreads the malloc/free pair below
#endif
void* operator new(std::size_t size) {
    if (watching.load(std::memory_order_relaxed)) {
        std::size_t seen = largestRequest.load(std::memory_order_relaxed);
        while (size > seen && !largestRequest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
