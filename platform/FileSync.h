// Making a written file durable before it replaces another.
#pragma once

#include <string>

// Forces the file's data to the disk (fsync). False when it cannot be opened or synced.
bool SyncFileToDisk(const std::string& path);
// Forces the folder's entries (a rename into it) to the disk. Best effort.
bool SyncFolderToDisk(const std::string& path);
// rename(2): replaces `to` atomically; never falls back to a copy.
bool RenameReplacing(const std::string& from, const std::string& to);
// Renames `from` to `to` only when nothing is at `to`: false, with both left, otherwise. Where the
// file system can do neither a no-replace rename nor a hard link, it looks first and then renames.
bool RenameNotReplacing(const std::string& from, const std::string& to);
