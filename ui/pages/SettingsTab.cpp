// The settings tab of the main notebook: every operator setting, on three scrolling pages.
#include <wx/aui/auibook.h>
#include <wx/panel.h>

#include "core/UiTexts.h"
#include "job/MyFrame.h"
#include "ui/TabColorTag.h"
#include "ui/Theme.h"

void MyFrame::BuildSettingsTab() {
    settingsPanel = new wxPanel(mainNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTAB_TRAVERSAL | wxBORDER_NONE, wxT("panel"));
    settingsPanel->SetBackgroundColour(ThemeWhite);
    SetTabColour(settingsPanel);
    mainNotebook->AddPage(settingsPanel, Tr(wxT("tab.settings")), false);
    mainNotebook->Refresh();
    mainNotebook->Update();
}
