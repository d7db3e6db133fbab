/*
 * Keeps a program's text in one heap block with an atomic reference count, held by the buffer and
 * by each non-empty line cut from it. Constructors and copies add a reference, moves hand it over,
 * and destructors and assignments give it back through Release. A caller sizes a buffer, fills it,
 * trims it with Shrink and then takes lines by offset. GcodeTextChunkEnd picks where a long text
 * is split between buffers.
 */
#include "motion/GcodeText.h"

#include <cstring>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "platform/LargeBufferAdvice.h"

GcodeTextBuffer::GcodeTextBuffer(std::size_t size) : shared_(new Shared) {
    shared_->bytes = new char[LargeBufferBytes(size)];
    shared_->size = size;
    AdviseLargeBuffer(shared_->bytes, size);
}

GcodeTextBuffer::GcodeTextBuffer(std::string_view text) : GcodeTextBuffer(text.size()) {
    if (!text.empty()) std::memcpy(shared_->bytes, text.data(), text.size());
}

GcodeTextBuffer::GcodeTextBuffer(const GcodeTextBuffer& other) noexcept : shared_(other.shared_) {
    shared_->refs.fetch_add(1, std::memory_order_relaxed);
}

// The by-value parameter already holds its own reference; after the swap its destructor releases
// the old block, so self-assignment needs no test.
GcodeTextBuffer& GcodeTextBuffer::operator=(GcodeTextBuffer other) noexcept {
    std::swap(shared_, other.shared_);
    return *this;
}

GcodeTextBuffer::~GcodeTextBuffer() {
    Release(shared_);
}

void GcodeTextBuffer::Shrink(std::size_t size) {
    if (size < shared_->size) shared_->size = size;
}

void GcodeTextBuffer::Release(Shared* shared) noexcept {
    // fetch_sub returns the count before the decrement, so 1 marks the last holder;
    // acquire-release ordering makes the other threads' use of the bytes finish before the delete.
    if (shared == nullptr || shared->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    delete[] shared->bytes;
    delete shared;
}

GcodeRawLine::GcodeRawLine(std::string_view text) {
    if (text.size() > kMaxGcodeTextBufferBytes) throw std::length_error("G-code line too long");
    // The temporary buffer dies with this statement, leaving the line as sole owner; empty text
    // allocates nothing and keeps a null pointer.
    if (!text.empty()) *this = GcodeRawLine(GcodeTextBuffer(text), 0, text.size());
}

GcodeRawLine::GcodeRawLine(const GcodeTextBuffer& text, std::size_t offset, std::size_t size) noexcept
    : shared_(text.shared_),
      offset_(static_cast<std::uint32_t>(offset)),
      size_(static_cast<std::uint32_t>(size)) {
    shared_->refs.fetch_add(1, std::memory_order_relaxed);
}

GcodeRawLine::GcodeRawLine(const GcodeRawLine& other) noexcept
    : shared_(other.shared_), offset_(other.offset_), size_(other.size_) {
    if (shared_) shared_->refs.fetch_add(1, std::memory_order_relaxed);
}

GcodeRawLine::GcodeRawLine(GcodeRawLine&& other) noexcept
    : shared_(std::exchange(other.shared_, nullptr)),
      offset_(std::exchange(other.offset_, 0)),
      size_(std::exchange(other.size_, 0)) {}

GcodeRawLine& GcodeRawLine::operator=(const GcodeRawLine& other) noexcept {
    if (this != &other) {
        if (other.shared_) other.shared_->refs.fetch_add(1, std::memory_order_relaxed);
        GcodeTextBuffer::Release(shared_);
        shared_ = other.shared_;
        offset_ = other.offset_;
        size_ = other.size_;
    }
    return *this;
}

GcodeRawLine& GcodeRawLine::operator=(GcodeRawLine&& other) noexcept {
    // Without this test a self-move could free the block and keep pointing at it.
    if (this != &other) {
        GcodeTextBuffer::Release(shared_);
        shared_ = std::exchange(other.shared_, nullptr);
        offset_ = std::exchange(other.offset_, 0);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

std::ostream& operator<<(std::ostream& out, const GcodeRawLine& line) {
    return out << line.view();
}

// Needs start <= text.size(), or the subtraction wraps. With "G0\nG1 X5\n" and maxBytes 5, the
// first piece ends at 3, just past the feed; from 3 no feed is in reach, so the cut falls at 8.
std::size_t GcodeTextChunkEnd(std::string_view text, std::size_t start, std::size_t maxBytes) {
    if (text.size() - start <= maxBytes) return text.size();
    const std::size_t lastFeed = text.substr(start, maxBytes).rfind('\n');
    return lastFeed == std::string_view::npos ? start + maxBytes : start + lastFeed + 1;
}
