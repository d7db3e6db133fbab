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
// MADV_COLLAPSE (Linux 6.1), spelled out for older headers.
#ifdef MADV_COLLAPSE
constexpr int kCollapse = MADV_COLLAPSE;
#else
constexpr int kCollapse = 25;
#endif

}  // namespace

void AdviseLargeBuffer(void* data, std::size_t bytes) {
    if (data == nullptr || bytes < kLargeBuffer) return;
    // The whole pages the buffer covers; the system uses a large page for every aligned
    // stretch of them that lies within one mapping.
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = begin & ~(kPage - 1);
    const std::uintptr_t last = (begin + bytes + kPage - 1) & ~(kPage - 1);
    // Failure (an older kernel, no transparent huge pages) leaves ordinary pages: nothing to do.
    if (madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) != 0) return;
    // The allocator wrote its header into the first page before the hint, so that stretch
    // already has small pages and would take a fault for each of the others: make it one
    // large page now, in a single call (older kernels refuse; then it simply stays small).
    if (first % kLargePage == 0 && first + kLargePage <= last) {
        (void)madvise(reinterpret_cast<void*>(first), kLargePage, kCollapse);
    }
}

std::size_t LargeBufferBytes(std::size_t bytes) {
    if (bytes < kLargeBuffer) return bytes;
    const std::size_t mapped = (bytes + kAllocatorHeader + kLargePage - 1) / kLargePage * kLargePage;
    return mapped - kAllocatorHeader;
}
