// The file choice of the settings export and import, replaceable so tests need no modal dialog.
#pragma once

#include <wx/string.h>

#include <functional>
#include <optional>

class wxWindow;

enum class ConfigFileDialogKind { Export, Import };

// The toolkit's save dialog (export) or open dialog (import) for configuration files; nullopt
// when cancelled.
std::optional<wxString> ShowConfigFileDialog(wxWindow* parent, ConfigFileDialogKind kind);

// Tests answer the dialog instead: the hook gets the kind and returns the chosen path or nullopt.
// An empty hook restores the toolkit's dialog. Returns the previous hook.
using ConfigFileDialogHook = std::function<std::optional<wxString>(ConfigFileDialogKind)>;
ConfigFileDialogHook SetConfigFileDialogHook(ConfigFileDialogHook hook);
