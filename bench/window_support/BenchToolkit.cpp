#include "bench/window_support/BenchToolkit.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>

bool StartToolkitForBenchmark(const char* name, int& argc, char** argv) {
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    // Never the toolkit's default target: it would show queued messages in a modal box.
    delete wxLog::SetActiveTarget(new wxLogStderr());
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "%s: the toolkit did not start (is there a display?)\n", name);
        return false;
    }
    wxTheApp->CallOnInit();
    return true;
}
