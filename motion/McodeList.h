// The M words of one G-code line: almost always none, one or two, so two live inline and only
// longer lists take the heap. Keeps GcodeBlock small for programs of a million lines.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

// Keeps the codes in a union of two inline values and a heap pointer, where capacity_ alone tells
// which is live: above kInline the list owns the block at heap_. Reads and writes pick the storage
// through data(), and push_back doubles it when full. Assignment releases the old storage before
// copying or taking over the other list's.
class McodeList {
public:
    McodeList() = default;
    McodeList(std::initializer_list<std::int32_t> codes) {
        for (std::int32_t c : codes) push_back(c);
    }
    McodeList(const McodeList& other) { CopyFrom(other); }
    McodeList(McodeList&& other) noexcept { TakeFrom(other); }
    McodeList& operator=(const McodeList& other) {
        if (this != &other) {
            Release();
            CopyFrom(other);
        }
        return *this;
    }
    McodeList& operator=(McodeList&& other) noexcept {
        if (this != &other) {
            Release();
            TakeFrom(other);
        }
        return *this;
    }
    ~McodeList() { Release(); }

    void push_back(std::int32_t code) {
        if (count_ == capacity_) Grow();
        data()[count_++] = code;
    }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::int32_t operator[](std::size_t k) const { return data()[k]; }
    const std::int32_t* begin() const { return data(); }
    const std::int32_t* end() const { return data() + count_; }

    friend bool operator==(const McodeList& a, const McodeList& b) {
        return a.count_ == b.count_ && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    static constexpr std::uint32_t kInline = 2;

    bool OnHeap() const { return capacity_ > kInline; }
    std::int32_t* data() { return OnHeap() ? heap_ : inline_; }
    const std::int32_t* data() const { return OnHeap() ? heap_ : inline_; }

    // The third push_back finds count_ and capacity_ both 2 and moves to a block of 4; the fifth
    // moves to 8.
    void Grow() {
        const std::uint32_t capacity = capacity_ * 2;
        auto* bigger = new std::int32_t[capacity];
        // Copied before heap_ is set, since the pointer overwrites the bytes of inline_.
        std::memcpy(bigger, data(), count_ * sizeof(std::int32_t));
        Release();
        heap_ = bigger;
        capacity_ = capacity;
    }
    // Leaves count_ and the union bytes alone; the caller sets them next, except in the
    // destructor.
    void Release() {
        if (OnHeap()) delete[] heap_;
        capacity_ = kInline;
    }
    // Callers have released their own storage first (capacity_ is then kInline).
    void CopyFrom(const McodeList& other) {
        // Zeroed before the allocation: if new throws, the list is left empty and inline.
        count_ = 0;
        if (other.OnHeap()) {
            heap_ = new std::int32_t[other.capacity_];
            capacity_ = other.capacity_;
        }
        std::memcpy(data(), other.data(), other.count_ * sizeof(std::int32_t));
        count_ = other.count_;
    }
    void TakeFrom(McodeList& other) {
        count_ = other.count_;
        capacity_ = other.capacity_;
        if (other.OnHeap()) {
            heap_ = other.heap_;
        } else {
            std::memcpy(inline_, other.inline_, sizeof(inline_));
        }
        other.count_ = 0;
        // Back to inline, so the source's destructor does not delete the block that now belongs to
        // this list.
        other.capacity_ = kInline;
    }

    std::uint32_t count_ = 0;
    std::uint32_t capacity_ = kInline;
    union {
        std::int32_t inline_[kInline] = {0, 0};
        std::int32_t* heap_;
    };
};
