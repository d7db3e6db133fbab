/*
 * Keeps one dlopen handle per object, null once it is released or moved away.
 */
#include <dlfcn.h>

#include "platform/SharedLibrary.h"

std::optional<SharedLibrary> SharedLibrary::Open(const std::string& path, bool keepMapped,
                                                 std::string& error) {
    // A path without a slash would send the loader searching the system's folders.
    if (path.find('/') == std::string::npos) {
        error = path + ": not a path";
        return std::nullopt;
    }
    // RTLD_NOW makes an unresolved function fail here instead of at its first call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | (keepMapped ? RTLD_NODELETE : 0));
    if (!handle) {
        // dlerror clears its message when read, so it is called once and the result kept.
        const char* reason = dlerror();
        error = reason ? reason : path + ": cannot be loaded";
        return std::nullopt;
    }
    return SharedLibrary(handle);
}

void* SharedLibrary::Symbol(const char* name) const {
    return handle_ ? dlsym(handle_, name) : nullptr;
}

void SharedLibrary::Reset() {
    // The handle is nulled as it is passed on, so a repeated Reset does nothing.
    if (handle_) dlclose(std::exchange(handle_, nullptr));
}
