// The optional macro editor page: shown or hidden by its setting; a hidden page is kept.
#include <wx/aui/auibook.h>
#include <wx/panel.h>

#include "core/SettingsFile.h"
#include "job/MyFrame.h"
#include "ui/Theme.h"

void MyFrame::ShowMacroEditorTab(bool show) {
    const bool inNotebook = macroPage && mainNotebook->GetPageIndex(macroPage) != wxNOT_FOUND;
    if (!show) {
        if (inNotebook) mainNotebook->RemovePage(mainNotebook->GetPageIndex(macroPage));
        return;
    }
    if (!macroPage) {
        BuildMacroEditorTab();
        return;
    }
    if (!inNotebook) AddNotebookPage(macroPage, wxT("Macros"));
}

// The settings page's "Editor macros" box: the page at once, and the setting for the next start.
void MyFrame::OnMacroEditorToggled(wxCommandEvent& event) {
    ShowMacroEditorTab(event.IsChecked());
    WriteSettingsFlag(wxT("/UI/MacroEditor"), event.IsChecked());
}

void MyFrame::BuildMacroEditorTab() {
    macroPage = new wxPanel(mainNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTAB_TRAVERSAL | wxBORDER_NONE);
    macroPage->SetBackgroundColour(ThemePageBackground);
    AddNotebookPage(macroPage, wxT("Macros"));
}
