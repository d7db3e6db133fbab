#include "core/window/MyApp.h"

#include "core/AppIdentity.h"
#include "job/MyFrame.h"

bool MyApp::OnInit() {
    auto* frame = new MyFrame(wxString::FromUTF8(kTitleBanner), wxPoint(200, 40), wxSize(1280, 800));
    g_mainFrame = frame;
    frame->Show(true);
    return true;
}

int MyApp::OnExit() { return wxApp::OnExit(); }

MyApp::~MyApp() { instanceChecker.reset(); }
