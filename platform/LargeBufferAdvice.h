// Hints for big buffers that are about to be filled in one pass (a loaded program's text,
// blocks and segments): back them with large pages where the system allows it. A first load
// otherwise spends most of its time taking one page fault per 4 KiB of fresh memory.
#pragma once

#include <cstddef>
#include <vector>

// Advisory only: does nothing for small buffers, or where the system has no such pages.
void AdviseLargeBuffer(void* data, std::size_t bytes);

// The size to allocate for at least bytes: big buffers are rounded up so that their mapping
// is whole large pages (the system then aligns it, and every page of it can be large).
// Only address space grows; pages never written take no memory.
std::size_t LargeBufferBytes(std::size_t bytes);

template <typename T>
void ReserveLargeBuffer(std::vector<T>& list, std::size_t count) {
    list.reserve(LargeBufferBytes(count * sizeof(T)) / sizeof(T));
    AdviseLargeBuffer(list.data(), list.capacity() * sizeof(T));
}
