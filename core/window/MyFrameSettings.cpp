// The main window's settings store: thin methods over the window-free load, save and transfer.
#include <wx/checkbox.h>
#include <wx/msgdlg.h>

#include "core/DisplayUnits.h"
#include "core/LogChannels.h"
#include "core/SettingsLoad.h"
#include "core/SettingsSave.h"
#include "core/SettingsTransfer.h"
#include "core/UiLanguage.h"
#include "core/UiTexts.h"
#include "core/window/ConfigFileDialog.h"
#include "core/window/UiTextControls.h"
#include "job/MyFrame.h"

namespace {

long NoticeStyle(NoticeIcon icon) {
    switch (icon) {
        case NoticeIcon::Information:
            return wxOK | wxICON_INFORMATION;
        case NoticeIcon::Warning:
            return wxOK | wxICON_WARNING;
        case NoticeIcon::Error:
            // Error shares the return below the switch, so the function also has an answer for a
            // value outside the enumeration.
            break;
    }
    return wxOK | wxICON_ERROR;
}

}  // namespace

JogKeyBindingList MyFrame::JogKeyBindings() {
    return MakeJogKeyBindings(settings.jogKeys, &captureButtons);
}

void MyFrame::LoadSettings() {
    // The loader works on a copy of the two globals. They are written back even when some values
    // were invalid, and before the controls are refreshed.
    LanguageAndUnits languageAndUnits{UiLanguage, DisplayInches};
    const bool allValid = LoadSettingsFile(settings, controllerConfig, languageAndUnits);
    UiLanguage = languageAndUnits.language;
    DisplayInches = languageAndUnits.inches;
    RefreshSettingsControls();
    if (!allValid) WarnAndLog(Tr(wxT("log.settings_invalid_defaults")));
}

bool MyFrame::SaveSettings() {
    if (configImported) {
        // The imported file takes effect at the next start; writing the running state now would
        // overwrite it.
        DiagLog.Write("SETTINGS", "configuracion importada: settings.ini no se guarda hasta reiniciar");
        // A skipped save counts as success, so ExportConfig passes true on after an import.
        return true;
    }
    // The check box may hold a change not yet in settings. It is taken over before the snapshot is
    // built, and the planner limits are published only if it differs.
    if (sCurveCheck && sCurveCheck->GetValue() != settings.sCurveEnabled) {
        settings.sCurveEnabled = sCurveCheck->GetValue();
        PublishPlannerLimits();
    }
    const SettingsSnapshot snapshot{
        settings,
        controllerConfig,
        {pendingLanguage.value_or(UiLanguage), pendingInches.value_or(DisplayInches)}};
    return SaveSettingsFile(snapshot);
}

void MyFrame::ExportConfig() {
    // Saving comes first so that the export can start from the current state; its result goes
    // along, and the dialog is passed as a callback for ExportSettings to call.
    const bool saved = SaveSettings();
    ExportSettings(
        saved, [this] { return ShowConfigFileDialog(this, ConfigFileDialogKind::Export); },
        [this](const wxString& key, NoticeIcon icon) {
            ShowMessageKey(this, key, wxT("caption.config_backup"), NoticeStyle(icon));
        });
}

void MyFrame::ImportConfig() {
    const bool imported = ImportSettings(
        JobRunningOrPaused(), [this] { return ShowConfigFileDialog(this, ConfigFileDialogKind::Import); },
        [this](const wxString& key, NoticeIcon icon) {
            ShowMessageKey(this, key, wxT("caption.config_backup"), NoticeStyle(icon));
        });
    // An import that returns false leaves the flag alone, so an earlier successful one still keeps
    // SaveSettings from writing.
    if (imported) configImported = true;
}
