// The macro files under the macro folder, as the editor lists them: every "*.lua" below it,
// hidden files and folders skipped, links not followed, the depth and the count bounded.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// Folders below the macro folder that are still searched (its own files are depth 0).
inline constexpr int kMacroScanMaxDepth = 8;
// Files listed at most.
inline constexpr std::size_t kMacroScanMaxFiles = 2000;

struct MacroFileEntry {
    std::string relative;  // UTF-8, the platform's separator between the parts
    std::string full;      // UTF-8, the folder as given joined with the relative path
};

struct MacroFolderListing {
    std::vector<MacroFileEntry> files;  // ascending by full path, byte by byte
    bool depthBoundHit = false;         // a folder deeper than the bound was left out
    bool countBoundHit = false;         // more files than the bound: the list stops there
};

MacroFolderListing ScanMacroFolder(const std::filesystem::path& folder, int maxDepth = kMacroScanMaxDepth,
                                   std::size_t maxFiles = kMacroScanMaxFiles);
