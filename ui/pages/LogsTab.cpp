// The optional Logs page, and how optional pages join the main notebook: always in front of the
// About page, so that it stays last. A hidden page is removed from the notebook but kept, with its
// controls as the operator left them. UI thread only.
//
// The page switches the four diagnostic channels (DiagLog, ArcLog, PauseLog, MandoLog) and shows a
// snapshot of one channel's file, taken when "Cargar" is pressed; other threads may be appending
// to that file meanwhile. The settings writes here go straight into "settings.ini".
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/LogChannels.h"
#include "core/SettingsFile.h"
#include "job/MyFrame.h"
#include "ui/FlatButton.h"
#include "ui/RoundedCard.h"
#include "ui/RoundedStaticBox.h"
#include "ui/TabColorTag.h"
#include "ui/Theme.h"
#include "ui/logic/LogViewer.h"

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

    auto* card = new RoundedCard(logsPanel, ThemeSectionFill, ThemeBorder, 10, 1);
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    pageSizer->Add(card, 1, wxALL | wxEXPAND, 8);
    auto* cardOuter = new wxBoxSizer(wxVERTICAL);
    auto* cardMain = new wxBoxSizer(wxVERTICAL);
    cardOuter->Add(cardMain, 1, wxALL | wxEXPAND, 8);

    // The channels.
    RoundedStaticBox* channels = MakeSectionBox(card, wxT("Registros"));
    wxBoxSizer* channelsContent = channels->CreateContentSizer(wxVERTICAL);
    cardMain->Add(channels, 0, wxALL | wxEXPAND, 5);
    auto* checkRow = new wxBoxSizer(wxHORIZONTAL);
    channelsContent->Add(checkRow, 0, wxEXPAND, 0);
    auto addCheck = [&](const wxString& label, const LogChannel& channel,
                        void (MyFrame::*handler)(wxCommandEvent&)) {
        auto* check = new wxCheckBox(channels, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, wxT("check"));
        check->SetValue(channel.IsEnabled());
        check->Bind(wxEVT_CHECKBOX, handler, this);
        checkRow->Add(check, 0, wxALL | wxALIGN_CENTER_VERTICAL, 6);
        return check;
    };
    chkDiagLog = addCheck(wxT("Log sesion"), DiagLog, &MyFrame::OnDiagLogToggled);
    chkArcLog = addCheck(wxT("Log THC/Arc"), ArcLog, &MyFrame::OnArcLogToggled);
    chkPauseLog = addCheck(wxT("Log Pausa/Cancel"), PauseLog, &MyFrame::OnPauseLogToggled);
    chkMandoLog = addCheck(wxT("Log Mando"), MandoLog, &MyFrame::OnMandoLogToggled);

    // The viewer.
    RoundedStaticBox* viewer = MakeSectionBox(card, wxT("Visor"));
    wxBoxSizer* viewerContent = viewer->CreateContentSizer(wxVERTICAL);
    cardMain->Add(viewer, 1, wxALL | wxEXPAND, 5);
    auto* chooseRow = new wxBoxSizer(wxHORIZONTAL);
    viewerContent->Add(chooseRow, 0, wxEXPAND, 0);
    const wxString files[] = {
        wxT("Log sesion (Zelka_DiagLog.txt)"),
        wxT("Log THC/Arc (Zelka_ArcLog.txt)"),
        wxT("Log Pausa/Cancel (Zelka_PauseLog.txt)"),
        wxT("Log Mando (Zelka_MandoLog.txt)"),
    };
    logViewerChoice = new wxChoice(viewer, wxID_ANY, wxDefaultPosition, wxDefaultSize, WXSIZEOF(files), files,
                                   0, wxDefaultValidator, wxT("choice"));
    logViewerChoice->SetSelection(0);
    // Expanded across the row's height: the toolkit refuses centring together with expanding.
    chooseRow->Add(logViewerChoice, 1, wxALL | wxEXPAND, 6);
    auto* load = new FlatButton(viewer, wxID_ANY, wxT("Cargar"));
    load->SetBackgroundColour(ThemeAccentBlue);
    load->SetForegroundColour(*wxWHITE);
    load->Bind(wxEVT_BUTTON, &MyFrame::OnLogViewerLoad, this);
    chooseRow->Add(load, 0, wxALL | wxALIGN_CENTER_VERTICAL, 6);

    logViewerInfo = new wxStaticText(viewer, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                     wxT("staticText"));
    logViewerInfo->SetForegroundColour(wxColour(90, 100, 115));
    viewerContent->Add(logViewerInfo, 0, wxLEFT | wxBOTTOM, 8);

    auto* textCard = new RoundedCard(viewer, ThemeWhite, ThemeBorder, 8, 1);
    viewerContent->Add(textCard, 1, wxALL | wxEXPAND, 6);
    logViewerText = new wxTextCtrl(textCard, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL | wxBORDER_NONE,
                                   wxDefaultValidator, wxT("text"));
    wxFont font = logViewerText->GetFont();
    font.SetFamily(wxFONTFAMILY_TELETYPE);
    logViewerText->SetFont(font);
    logViewerText->SetBackgroundColour(ThemeWhite);
    auto* textSizer = new wxBoxSizer(wxVERTICAL);
    textSizer->Add(logViewerText, 1, wxALL | wxEXPAND, 3);
    textCard->SetSizer(textSizer);

    card->SetSizer(cardOuter);
    logsPanel->SetSizer(pageSizer);
    AddNotebookPage(logsPanel, wxT("Logs"));
}

void MyFrame::OnDiagLogToggled(wxCommandEvent& event) {
    DiagLog.SetOption(event.IsChecked());
}

void MyFrame::OnArcLogToggled(wxCommandEvent& event) {
    ArcLog.SetOption(event.IsChecked());
}

void MyFrame::OnPauseLogToggled(wxCommandEvent& event) {
    PauseLog.SetOption(event.IsChecked());
    // So that the pause log comes back (or stays off) at the next start.
    WriteSettingsFlag(wxT("/Debug/PauseLog"), event.IsChecked());
}

void MyFrame::OnMandoLogToggled(wxCommandEvent& event) {
    MandoLog.SetOption(event.IsChecked());
}

void MyFrame::OnLogViewerLoad(wxCommandEvent&) {
    if (!logViewerChoice || !logViewerText) return;
    const int selection = logViewerChoice->GetSelection();
    if (selection < 0 || selection >= static_cast<int>(LogViewerFiles.size())) return;
    const wxString& name = LogViewerFiles[static_cast<std::size_t>(selection)];
    const std::optional<LogView> view = ReadLogView(name);
    if (!view) {
        logViewerText->ChangeValue(wxString());
        if (logViewerInfo) logViewerInfo->SetLabel(wxString::FromUTF8(kLogViewerMissingHint));
        return;
    }
    logViewerText->ChangeValue(view->text);
    logViewerText->SetInsertionPointEnd();
    logViewerText->ShowPosition(logViewerText->GetLastPosition());
    if (logViewerInfo) logViewerInfo->SetLabel(LogViewerInfoText(name, view->length, view->tail));
}
