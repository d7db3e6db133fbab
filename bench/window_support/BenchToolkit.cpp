#include "bench/window_support/BenchToolkit.h"

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/window.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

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
    // A start that succeeds ends the target it was given too, and the toolkit would make its
    // modal one on the first warning (the window's start-up notices), whose box nobody closes.
    delete wxLog::SetActiveTarget(new wxLogStderr());
    wxTheApp->CallOnInit();
    return true;
}

void EndWindowBenchmark(wxWindow* frame) {
    frame->Destroy();
    for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
    benchmark::Shutdown();
    wxEntryCleanup();
}

BenchWorkFolder::BenchWorkFolder(const std::string& tag)
    : dir(std::filesystem::temp_directory_path() / ("zelka-bench-" + tag + "-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
}

BenchWorkFolder::~BenchWorkFolder() {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(dir, ignored);
}
