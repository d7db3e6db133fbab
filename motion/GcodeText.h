// The bytes of a program's text, shared by the blocks parsed from it: each block's raw line
// is a view into one buffer instead of a string of its own, which keeps a program of a
// million lines to one allocation for its text. Copies of blocks share the buffer too; it is
// freed with the last of them. Reference counts are atomic, so copies may live on other
// threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

// Largest text one buffer holds (views store 32-bit offsets); longer texts take several.
inline constexpr std::size_t kMaxGcodeTextBufferBytes = UINT32_MAX;

class GcodeTextBuffer {
public:
    // A buffer of size bytes (contents unspecified) for the caller to fill through data().
    explicit GcodeTextBuffer(std::size_t size);
    explicit GcodeTextBuffer(std::string_view text);
    GcodeTextBuffer(const GcodeTextBuffer& other) noexcept;
    GcodeTextBuffer& operator=(GcodeTextBuffer other) noexcept;
    ~GcodeTextBuffer();

    char* data() { return shared_->bytes; }
    std::string_view view() const { return {shared_->bytes, shared_->size}; }
    // Gives up bytes at the end (after a short read).
    void Shrink(std::size_t size);

private:
    friend class GcodeRawLine;
    struct Shared {
        std::atomic<std::size_t> refs{1};
        std::size_t size = 0;
        char* bytes = nullptr;
    };
    static void Release(Shared* shared) noexcept;

    Shared* shared_;
};

// One line of a program's text, exactly as read. Reads like a std::string_view; str() gives
// a std::string.
class GcodeRawLine {
public:
    GcodeRawLine() = default;
    // A line of its own (blocks made by hand).
    GcodeRawLine(std::string_view text);  // NOLINT(google-explicit-constructor): reads as a string
    GcodeRawLine(const char* text) : GcodeRawLine(std::string_view(text)) {}  // NOLINT
    // Bytes [offset, offset + size) of text, which must hold them within its first
    // kMaxGcodeTextBufferBytes.
    GcodeRawLine(const GcodeTextBuffer& text, std::size_t offset, std::size_t size) noexcept;
    GcodeRawLine(const GcodeRawLine& other) noexcept;
    GcodeRawLine(GcodeRawLine&& other) noexcept;
    GcodeRawLine& operator=(const GcodeRawLine& other) noexcept;
    GcodeRawLine& operator=(GcodeRawLine&& other) noexcept;
    ~GcodeRawLine() { GcodeTextBuffer::Release(shared_); }

    std::string_view view() const {
        return shared_ ? std::string_view(shared_->bytes + offset_, size_) : std::string_view();
    }
    operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
    std::string str() const { return std::string(view()); }
    const char* data() const { return view().data(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Where the line lies in its buffer, and that buffer's whole text (empty for an empty line
    // of its own): a reader of many lines keeps one line as its handle on the buffer and only the
    // others' offsets.
    std::uint32_t offset() const { return offset_; }
    std::string_view bufferView() const {
        return shared_ ? std::string_view(shared_->bytes, shared_->size) : std::string_view();
    }
    bool SharesBufferWith(const GcodeRawLine& other) const { return shared_ == other.shared_; }

    friend bool operator==(const GcodeRawLine& a, std::string_view b) { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const GcodeRawLine& line);

private:
    GcodeTextBuffer::Shared* shared_ = nullptr;
    std::uint32_t offset_ = 0;
    std::uint32_t size_ = 0;
};

// End (exclusive) of the piece of text from start that one buffer takes: all of the rest when it
// fits in maxBytes, else up to the last line feed within maxBytes (a line longer than that is
// refused by the parser anyway, so it may be cut).
std::size_t GcodeTextChunkEnd(std::string_view text, std::size_t start, std::size_t maxBytes);
