// Where macros live and how their text is read: "M%d.lua" in the macro folder, the event scripts
// first in its "events" subfolder, then in the folder itself. A name is found whatever its letter
// case (macros are often written on Windows): the exact name first, else the first match in name
// order. Paths are joined with '/'.
#pragma once

#include <wx/string.h>

#include <optional>
#include <string>

// The folder the console uses when none is set.
inline constexpr char kDefaultMacroFolder[] = "macros";
inline constexpr char kEventScriptFolder[] = "events";

// The entry `name` inside `folder` (a regular file, or a folder when `wantFolder`), or nullopt.
std::optional<wxString> FindMacroEntry(const wxString& folder, const wxString& name, bool wantFolder = false);

// The macro of an M code ("M%d.lua"); an empty folder stands for "macros".
std::optional<wxString> McodeMacroPath(const wxString& folder, int code);
// The event script `name` + ".lua", in "events" first, then in the folder itself.
std::optional<wxString> EventScriptPath(const wxString& folder, const wxString& name);

// The whole file as UTF-8 (a byte-order mark selects UTF-8, UTF-16 or UTF-32; without one UTF-8,
// else the single-byte fallback). False when it cannot be read.
bool ReadMacroText(const wxString& path, std::string& utf8);

// The macro folder and its "events" subfolder, made (with missing parents, mode 0755) where they
// do not exist; existing folders are left alone. False when one could not be made.
bool EnsureMacroFolders(const wxString& folder);
