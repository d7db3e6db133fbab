/*
 * Walks the macro folder recursively and returns its Lua files sorted, with flags that tell
 * whether a bound cut the list short. An error that ends the walk is not reported: a missing
 * folder gives an empty listing with both flags false.
 */
#include "macros/MacroFolderScan.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace {

bool IsLuaFile(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".lua";
}

}  // namespace

MacroFolderListing ScanMacroFolder(const std::filesystem::path& folder, int maxDepth, std::size_t maxFiles) {
    namespace fs = std::filesystem;
    MacroFolderListing listing;
    std::error_code error;
    // Links are neither followed nor listed: a link to a folder could lead out of the macro
    // folder or round in a circle.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    const fs::recursive_directory_iterator end;
    for (; !error && it != end; it.increment(error)) {
        const fs::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        std::error_code statError;
        const fs::file_status status = entry.symlink_status(statError);
        if (statError) continue;
        if (name.empty() || name.front() == '.' || fs::is_symlink(status)) {
            // Skipping the entry alone would still let the iterator descend, and the files in a
            // hidden folder would be listed.
            if (fs::is_directory(status)) it.disable_recursion_pending();
            continue;
        }
        if (fs::is_directory(status)) {
            // With maxDepth 1, folder "a" (depth 0) is entered and its files are listed, but "a/b"
            // (depth 1) is not entered.
            if (it.depth() >= maxDepth) {
                it.disable_recursion_pending();
                listing.depthBoundHit = true;
            }
            continue;
        }
        if (!fs::is_regular_file(status) || !IsLuaFile(name)) continue;
        // Tested only once another macro file has turned up, so exactly maxFiles files leave the
        // flag false. Which files are kept depends on the order of the walk, as the sorting comes
        // after.
        if (listing.files.size() == maxFiles) {
            listing.countBoundHit = true;
            break;
        }
        listing.files.push_back({entry.path().lexically_relative(folder).string(), entry.path().string()});
    }
    std::sort(listing.files.begin(), listing.files.end(),
              [](const MacroFileEntry& a, const MacroFileEntry& b) { return a.full < b.full; });
    return listing;
}
