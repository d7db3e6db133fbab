// The console's main window. Its methods are defined across the folders that own each concern.
#pragma once

#include <wx/frame.h>

class MyFrame : public wxFrame {
public:
    MyFrame(const wxString& title, const wxPoint& pos, const wxSize& size);
};

// Set when the application creates the main window (the toolkit owns it).
extern MyFrame* g_mainFrame;
