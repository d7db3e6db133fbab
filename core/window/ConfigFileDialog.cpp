/*
 * Gets the path of a configuration file from the installed hook or, without one, from the
 * toolkit's dialog.
 */
#include "core/window/ConfigFileDialog.h"

#include <wx/filedlg.h>

#include <utility>

#include "core/UiTexts.h"
#include "core/window/ModalWait.h"

namespace {

// A function-local static is built on first use, so a hook can be set even during another file's
// static initialization.
ConfigFileDialogHook& Hook() {
    static ConfigFileDialogHook hook;
    return hook;
}

}  // namespace

std::optional<wxString> ShowConfigFileDialog(wxWindow* parent, ConfigFileDialogKind kind) {
    // Declared ahead of the dialog, so the wait is destroyed after it and ends on either return; a
    // hook runs inside it too.
    const ModalWaitScope modal;
    if (Hook()) return Hook()(kind);
    const bool exporting = kind == ConfigFileDialogKind::Export;
    wxFileDialog dialog(parent, Tr(exporting ? wxT("dialog.export_config") : wxT("dialog.import_config")),
                        wxEmptyString, exporting ? wxT("Zelka_config.ini") : wxT(""),
                        wxT("Config (*.ini)|*.ini|Todos (*.*)|*.*"),
                        exporting ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST),
                        wxDefaultPosition, wxDefaultSize, wxT("filedlg"));
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.GetPath();
}

ConfigFileDialogHook SetConfigFileDialogHook(ConfigFileDialogHook hook) {
    return std::exchange(Hook(), std::move(hook));
}
