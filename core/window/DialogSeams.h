// The window's file choices behind one seam, so tests answer them without a modal dialog.
#pragma once

#include <wx/string.h>

#include <functional>
#include <optional>
#include <vector>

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

struct SingleChoiceRequest {
    wxString message;
    wxString caption;
    std::vector<wxString> items;
};

// The toolkit's single-choice dialog (centred, 200 by 150); the chosen index, or nullopt when
// cancelled.
std::optional<int> ShowSingleChoice(wxWindow* parent, const SingleChoiceRequest& request);

// Tests answer instead: the hook gets the request and returns the index or nullopt. An empty hook
// restores the toolkit's dialog. Returns the previous hook.
using SingleChoiceHook = std::function<std::optional<int>(const SingleChoiceRequest&)>;
SingleChoiceHook SetSingleChoiceHook(SingleChoiceHook hook);
