// A bare toolkit program: one 1280 x 800 frame, shown, and nothing else. The start-up benchmark
// measures the console's way to its first window against this one's.
#include <wx/app.h>
#include <wx/frame.h>

class BareWindowApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Bare window", wxPoint(200, 40), wxSize(1280, 800));
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(BareWindowApp);
