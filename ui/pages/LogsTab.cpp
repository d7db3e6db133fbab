// The optional Logs page, and how optional pages join the main notebook: always in front of the
// About page, so that it stays last. A hidden page is removed from the notebook but kept.
#include <wx/aui/auibook.h>
#include <wx/panel.h>

#include "core/SettingsFile.h"
#include "job/MyFrame.h"
#include "ui/TabColorTag.h"
#include "ui/Theme.h"

namespace {

bool IsNotebookPage(wxAuiNotebook* notebook, wxWindow* page) {
    return notebook && page && notebook->GetPageIndex(page) != wxNOT_FOUND;
}

}  // namespace

bool MyFrame::AddNotebookPage(wxWindow* page, const wxString& caption) {
    if (!mainNotebook || !page) return false;
    if (IsNotebookPage(mainNotebook, aboutPage))
        return mainNotebook->InsertPage(mainNotebook->GetPageIndex(aboutPage), page, caption, false);
    return mainNotebook->AddPage(page, caption, false);
}

void MyFrame::ShowLogsTab(bool show) {
    if (!show) {
        if (IsNotebookPage(mainNotebook, logsPanel))
            mainNotebook->RemovePage(mainNotebook->GetPageIndex(logsPanel));
        return;
    }
    if (!logsPanel) {
        BuildLogsTab();
        return;
    }
    if (!IsNotebookPage(mainNotebook, logsPanel)) AddNotebookPage(logsPanel, wxT("Logs"));
}

// The settings page's "Tab Logs" box: the page at once, and the setting for the next start.
void MyFrame::OnLogsTabToggled(wxCommandEvent& event) {
    ShowLogsTab(event.IsChecked());
    WriteSettingsFlag(wxT("/UI/LogsTab"), event.IsChecked());
}

void MyFrame::BuildLogsTab() {
    logsPanel = new wxPanel(mainNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTAB_TRAVERSAL | wxBORDER_NONE, wxT("panel"));
    logsPanel->SetBackgroundColour(ThemePageBackground);
    SetTabColour(logsPanel);
    AddNotebookPage(logsPanel, wxT("Logs"));
}
