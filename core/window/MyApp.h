// The console's application object.
#pragma once

#include <memory>

#include <wx/app.h>
#include <wx/snglinst.h>

class MyApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
    ~MyApp() override;

private:
    std::unique_ptr<wxSingleInstanceChecker> instanceChecker;
};
