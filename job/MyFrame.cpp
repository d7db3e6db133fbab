#include "job/MyFrame.h"

#include "core/SettingsTransfer.h"
#include "core/UiLanguage.h"
#include "core/UiTexts.h"

MyFrame* g_mainFrame = nullptr;

MyFrame::MyFrame(const wxString& title, const wxPoint& pos, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, pos, size) {
    // Texts first: the pages and the settings load show them.
    UiLanguage = ReadLanguageSetting();
    LoadUiTexts();
    LoadSettings();
    BackupSettingsAtStartup();
    // The position and size given here stay the restored geometry.
    Maximize(true);
}
