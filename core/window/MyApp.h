// The console's application object.
#pragma once

#include <wx/app.h>
#include <wx/snglinst.h>

#include <memory>

class MyApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
    ~MyApp() override;

private:
    // Holds the per-user instance lock for the life of the application object.
    std::unique_ptr<wxSingleInstanceChecker> instanceChecker;
};
