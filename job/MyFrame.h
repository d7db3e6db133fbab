// The console's main window. Its methods are defined across the folders that own each concern.
#pragma once

#include <wx/frame.h>

#include <array>
#include <optional>

#include "core/JogKeyBindings.h"
#include "core/SettingsMirror.h"
#include "link/ControllerConfig.h"

class FlatButton;

class MyFrame : public wxFrame {
public:
    MyFrame(const wxString& title, const wxPoint& pos, const wxSize& size);

    // Settings store: the mirror, the controller configuration and the key bindings from and
    // to "settings.ini".
    void LoadSettings();
    bool SaveSettings();
    void ExportConfig();
    void ImportConfig();
    // The 26 bindings in table order, pointing at this window's fields; built afresh each call.
    JogKeyBindingList JogKeyBindings();
    // Shows the loaded values on the settings pages.
    void RefreshSettingsControls();

    SettingsMirror settings;
    ControllerConfig controllerConfig = DefaultControllerConfig();
    std::array<FlatButton*, kJogBindingCount> captureButtons{};
    // The unit chosen on the settings page during this run; takes effect at the next start.
    std::optional<bool> pendingInches;
    // Set by a successful import; from then on nothing is saved until the program restarts.
    bool configImported = false;

private:
    // Import is refused while a job runs or is paused.
    bool JobRunningOrPaused() const;
};

// Set when the application creates the main window (the toolkit owns it).
extern MyFrame* g_mainFrame;
