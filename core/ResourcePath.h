// Resource files (UI texts, about pages, images) beside the executable or the working folder.
#pragma once

#include <wx/string.h>

// The first existing file of: <exeDir>/Resources/name, <exeDir>/resources/name,
// <exeDir>/../Resources/name, <exeDir>/../resources/name, Resources/name, resources/name (in the
// working folder), name itself; an empty string when none exists.
wxString FindResourcePathFrom(const wxString& exeDir, const wxString& name);

// FindResourcePathFrom with the folder of the running executable.
wxString FindResourcePath(const wxString& name);
