// One line of the "--dumpui" window tree.
#pragma once

#include <cstddef>
#include <string>

class wxString;

// Longer labels are cut to this many characters (after escaping) and end in "...".
inline constexpr std::size_t kDumpLabelMaxChars = 80;

// 2 x depth spaces, the class name, " | ", the label with CR, LF and tab written as "\r", "\n"
// and "\t", cut to 80 characters plus "...", and "\n"; UTF-8. Characters are counted, not bytes,
// so a cut never splits a multibyte character.
std::string FormatWindowDumpLine(const wxString& className, const wxString& label, int depth);
