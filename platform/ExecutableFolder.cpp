/*
 * Resolves the kernel's link to the running program and keeps the target's parent folder.
 */
#include "platform/ExecutableFolder.h"

#include <filesystem>
#include <system_error>

std::string ExecutableFolder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::string();
    return exe.parent_path().string();
}
