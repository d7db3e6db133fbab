#include <sys/mman.h>

#include <cstdint>

#include "platform/LargeBufferAdvice.h"

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

}  // namespace

void AdviseLargeBuffer(void* data, std::size_t bytes) {
    // Only whole, aligned large pages inside the buffer can be backed by them.
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (data == nullptr || last <= first) return;
    // Failure (no transparent huge pages in this kernel) leaves ordinary pages: nothing to do.
    (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}
