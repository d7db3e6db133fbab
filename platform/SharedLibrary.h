// A shared library loaded at run time, with one owner: released when the owner goes.
#pragma once

#include <optional>
#include <string>
#include <utility>

class SharedLibrary {
public:
    // Loads the library with every symbol resolved now and kept to itself. `keepMapped`: its code
    // stays in the process after the release (for libraries whose objects, threads or exit
    // handlers may outlive it). Nothing, with the loader's reason in `error`, when it cannot load.
    static std::optional<SharedLibrary> Open(const std::string& path, bool keepMapped, std::string& error);

    ~SharedLibrary() { Reset(); }
    SharedLibrary(SharedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    SharedLibrary& operator=(SharedLibrary&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The address of the symbol, or null when the library has none of that name.
    void* Symbol(const char* name) const;

private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void Reset();

    void* handle_ = nullptr;
};
