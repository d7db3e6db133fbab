#include <sys/mman.h>

#include <cstdint>

#include "platform/LargeBufferAdvice.h"

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::uintptr_t kPage = 4096;
// Room for the allocator's own header in front of a mapped block.
constexpr std::size_t kAllocatorHeader = 64;
// Below this a buffer is not worth a system call.
constexpr std::size_t kLargeBuffer = 2 * kLargePage;

}  // namespace

void AdviseLargeBuffer(void* data, std::size_t bytes) {
    if (data == nullptr || bytes < kLargeBuffer) return;
    // The whole pages the buffer covers; the system uses a large page for every aligned
    // stretch of them that lies within one mapping.
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = begin & ~(kPage - 1);
    const std::uintptr_t last = (begin + bytes + kPage - 1) & ~(kPage - 1);
    // Failure (an older kernel, no transparent huge pages) leaves ordinary pages: nothing to do.
    (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

std::size_t LargeBufferBytes(std::size_t bytes) {
    if (bytes < kLargeBuffer) return bytes;
    const std::size_t mapped = (bytes + kAllocatorHeader + kLargePage - 1) / kLargePage * kLargePage;
    return mapped - kAllocatorHeader;
}
