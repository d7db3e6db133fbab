// A hint for big buffers that are about to be filled in one pass (a loaded program's blocks,
// text and segments): back them with large pages where the system allows it. A first load
// otherwise spends most of its time taking one page fault per 4 KiB of fresh memory.
#pragma once

#include <cstddef>

// Advisory only: does nothing for small buffers, or where the system has no such pages.
void AdviseLargeBuffer(void* data, std::size_t bytes);
