/*
 * Turns the text typed for a new macro into a checked list of folders and a file name, and joins
 * such a result back into one path. It works on strings alone and never looks at the disk, so
 * whether the file already exists is for the caller to find out. The folders and the file name are
 * filled in only after each part has passed the checks, so a refused result carries neither.
 */
#include "macros/MacroFileNames.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// UTF-8 bytes beyond ASCII are where char is signed.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The lookup's spelling of an event name given in any letter case, or empty.
std::string CanonicalEventName(const std::string& base) {
    const std::string lower = Lower(base);
    for (const char* event : kMacroEventNames)
        if (Lower(event) == lower) return event;
    return {};
}

bool IsStatusEvent(const std::string& canonical) {
    return canonical == "onConnect" || canonical == "onProgramStart" || canonical == "onProgramEnd" ||
           canonical == "onProbeTrip";
}

}  // namespace

NewMacroName ResolveNewMacroName(const std::string& typed) {
    NewMacroName result;
    std::string name = Trim(typed);
    if (name.empty()) return result;
    // Set early so that each return before the end refuses; only the last step turns it into Ok.
    result.status = NewMacroNameStatus::Refused;
    if (name.find('\\') != std::string::npos || name.front() == '/') return result;
    if (!EndsWith(Lower(name), ".lua")) name += ".lua";

    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto slash = name.find('/', start);
        parts.push_back(name.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // A trailing '/' is caught here too: "jobs/" was completed to "jobs/.lua", whose last part
    // begins with '.'.
    for (const std::string& part : parts)
        if (part.empty() || part.front() == '.') return result;

    result.fileName = parts.back();
    parts.pop_back();
    result.folders = parts;
    // The 4 is the length of ".lua", which the name is sure to end with by now; a bare ".lua" was
    // refused above, so base is not empty.
    const std::string base = result.fileName.substr(0, result.fileName.size() - 4);
    const std::string canonical = CanonicalEventName(base);
    if (result.folders.empty()) {
        if (IsStatusEvent(canonical)) {
            result.folders.push_back("events");
            result.isEvent = true;
        }
    } else {
        result.isEvent = EndsWith(Lower(result.folders.back()), "events");
    }
    // Where the event lookup looks (the macro folder and its "events"), the file gets the
    // lookup's own spelling, so a name typed in another letter case still runs.
    const bool lookedUp =
        result.folders.empty() || (result.folders.size() == 1 && result.folders[0] == "events");
    if (!canonical.empty() && lookedUp) result.fileName = canonical + ".lua";
    result.status = NewMacroNameStatus::Ok;
    return result;
}

std::string NewMacroRelativePath(const NewMacroName& name) {
    std::string path;
    for (const std::string& folder : name.folders) path += folder + "/";
    return path + name.fileName;
}
