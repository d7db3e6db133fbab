// What a name typed for a new macro file becomes: the folders below the macro folder and the file
// name, whether it is an event script, or why it is refused. Names are UTF-8; '/' separates
// folders in what the operator types, whatever the platform's separator.
#pragma once

#include <string>
#include <vector>

// Macro folders and files: only their owner may write them, for whoever may write a macro may
// move the machine.
inline constexpr int kMacroFolderPermissions = 0755;
inline constexpr int kMacroFilePermissions = 0644;

// The event scripts the console runs, in the spelling their lookup uses.
inline constexpr const char* kMacroEventNames[] = {
    "onConnect",   "onProgramStart",  "onProgramEnd", "onProbeTrip",  "onArcLost",
    "onArcNoFire", "onArcNoTransfer", "onCollision",  "onSensorLost",
};

enum class NewMacroNameStatus {
    Empty,    // nothing typed (or only blanks): nothing is done
    Refused,  // the name would leave the macro folder, hide the file or misname it
    Ok,
};

struct NewMacroName {
    NewMacroNameStatus status = NewMacroNameStatus::Empty;
    std::vector<std::string> folders;  // below the macro folder, outermost first
    std::string fileName;              // with its ".lua" (any letter case kept)
    bool isEvent = false;              // the template carries the event line
};

// Trims blanks at both ends, appends ".lua" unless the name already ends so (any case), puts the
// four status events without a folder into "events" and writes every event name as the console
// looks it up ("onconnect" becomes "onConnect.lua"). Refused: a backslash, an absolute path, an
// empty folder or file part (a trailing '/') and any part that begins with '.' (".." leaves the
// folder; the list never shows hidden files).
NewMacroName ResolveNewMacroName(const std::string& typed);

// The name relative to the macro folder with '/' between its parts.
std::string NewMacroRelativePath(const NewMacroName& name);
