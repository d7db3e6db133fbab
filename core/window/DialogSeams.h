// The window's file choices behind one seam, so tests answer them without a modal dialog.
#pragma once

#include <wx/string.h>

#include <functional>
#include <optional>

class wxWindow;

struct FileDialogRequest {
    wxString title;
    wxString defaultFolder;
    wxString defaultFile;
    wxString wildcard;
    long style = 0;  // the toolkit's file dialog style (open or save, must exist, overwrite prompt)
    wxString name;   // window name of the dialog
};

// The toolkit's file dialog; the chosen path, or nullopt when cancelled.
std::optional<wxString> ShowFileDialog(wxWindow* parent, const FileDialogRequest& request);

// Tests answer instead: the hook gets the request and returns the path or nullopt. An empty hook
// restores the toolkit's dialog. Returns the previous hook.
using FileDialogHook = std::function<std::optional<wxString>(const FileDialogRequest&)>;
FileDialogHook SetFileDialogHook(FileDialogHook hook);
