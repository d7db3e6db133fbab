// main() of the window tests: starts the toolkit (needs a display) and runs GoogleTest.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

// Last: Xlib defines macros (None, Bool) that clash with the headers above.
#include <X11/Xlib.h>

namespace {

// A display that is busy with many test processes may refuse a connection for a moment: wait
// for it (bounded) rather than fail a test for the machine's load.
bool WaitForDisplay() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr)) {
            XCloseDisplay(display);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return false;
}

// The result of the run, for a teardown that does not end (see main).
volatile std::sig_atomic_t testResult = 1;

void EndStalledTeardown(int) {
    static const char message[] = "window tests: the toolkit's teardown did not end within 20 s\n";
    (void)!write(STDERR_FILENO, message, sizeof message - 1);
    _exit(testResult);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests must not need a display.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) return RUN_ALL_TESTS();
    if (!WaitForDisplay()) {
        std::fprintf(stderr, "window tests: no X display could be opened (DISPLAY=%s)\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return 2;
    }
    // Nothing of the desktop session under Xvfb: no accessibility bus, no settings daemon (both
    // are reached over D-Bus, whose waits are long when nobody answers).
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    // The About page's browser (WebKitGTK) and the toolkit keep caches and data under these
    // folders: the tests keep theirs beside the test executables rather than in the home folder.
    // The browser needs nothing else here: its processes run without a sandbox of their own and
    // draw on the X server they are given.
    std::error_code error;
    const std::filesystem::path toolkitHome =
        std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "toolkit-home";
    if (!error) {
        setenv("XDG_CACHE_HOME", (toolkitHome / "cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (toolkitHome / "data").c_str(), 1);
    }
    // Log to stderr, never to the toolkit's default target: that one shows queued messages in a
    // modal message box, which nobody closes under Xvfb (a failed start would hang there).
    delete wxLog::SetActiveTarget(new wxLogStderr());
    // The toolkit's start opens its own display connection, which a busy display may refuse too.
    bool started = false;
    for (int attempt = 0; attempt < 10 && !started; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // A failed start ends the log target too: the toolkit would make its modal one next.
        if (attempt > 0) delete wxLog::SetActiveTarget(new wxLogStderr());
        wxApp::SetInstance(new wxApp());  // a failed start deletes the previous one
        started = wxEntryStart(argc, argv);
    }
    if (!started) {
        std::fprintf(stderr, "window tests: the toolkit did not start\n");
        return 2;
    }
    wxTheApp->CallOnInit();
    const int rc = RUN_ALL_TESTS();
    // The teardown was seen to stall now and then under Xvfb after every case had passed. The
    // result is known by then: a teardown that does not end within 20 s ends the process with it.
    testResult = rc;
    std::fflush(nullptr);  // what the cases printed, before an end that skips the stdio buffers
    std::signal(SIGALRM, &EndStalledTeardown);
    alarm(20);
    wxEntryCleanup();
    return rc;
}
