// Shows one of each custom widget in a window, to look at the console's widget set.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "ui/WidgetGallery.h"

class WidgetGalleryApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Zelka widget gallery", wxPoint(0, 0), wxSize(900, 620));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(BuildWidgetGallery(frame).root, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Layout();
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(WidgetGalleryApp);
