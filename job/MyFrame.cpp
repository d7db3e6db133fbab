#include "job/MyFrame.h"

#include "core/SettingsTransfer.h"

MyFrame* g_mainFrame = nullptr;

MyFrame::MyFrame(const wxString& title, const wxPoint& pos, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, pos, size) {
    LoadSettings();
    BackupSettingsAtStartup();
    // The position and size given here stay the restored geometry.
    Maximize(true);
}
