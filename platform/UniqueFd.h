// A file descriptor with one owner: closed when the owner goes.
#pragma once

#include <utility>

// Passes a descriptor on by move only, leaving -1 in the source, so that one object closes it.
// Reset runs on destruction and before a new descriptor is taken over.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    // Ownership stays here: the caller must not close the result.
    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    void Reset();

private:
    int fd_ = -1;
};
