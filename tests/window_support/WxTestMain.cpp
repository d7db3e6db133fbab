// main() of the window tests: starts the toolkit (needs a display) and runs GoogleTest.
//
// With ZELKA_TEST_PRIVATE_DISPLAY=1, or when DISPLAY is unset, the process starts an X server of
// its own and ends it when it ends: window test processes can then run side by side without
// covering each other's windows.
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
#include <optional>
#include <string>
#include <thread>

#include "tests/support/PrivateXServer.h"
#include "tests/window_support/FrameHarness.h"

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

bool WantsPrivateDisplay() {
    const char* wanted = std::getenv("ZELKA_TEST_PRIVATE_DISPLAY");
    const char* display = std::getenv("DISPLAY");
    return (wanted != nullptr && std::strcmp(wanted, "1") == 0) || display == nullptr || *display == '\0';
}

// The result of the run, for a teardown that does not end (see main).
volatile std::sig_atomic_t testResult = 1;
// The private X server, for the ends that run in a signal handler.
volatile std::sig_atomic_t xServerPid = 0;

// The start, from the display's first connect to the toolkit's init, is bounded: a connect that
// the X server never answers would wait in poll() without a time-out until the test run's own.
constexpr unsigned kStartBoundSeconds = 30;

void EndStalledStart(int) {
    static const char message[] =
        "window tests: the toolkit's start did not end within 30 s (the X display did not answer)\n";
    (void)!write(STDERR_FILENO, message, sizeof message - 1);
    testsupport::StopXServer(xServerPid);
    _exit(2);
}

void EndStalledTeardown(int) {
    static const char message[] = "window tests: the toolkit's teardown did not end within 20 s\n";
    (void)!write(STDERR_FILENO, message, sizeof message - 1);
    testsupport::StopXServer(xServerPid);
    _exit(testResult);
}

// A crash ends the private server first, then takes its usual course (report, core dump).
void EndOnCrash(int signal) {
    testsupport::StopXServer(xServerPid);
    std::raise(signal);  // the handler was reset on entry
}

void StopServerOnCrash(pid_t pid) {
    xServerPid = pid;
    struct sigaction action {};
    action.sa_handler = &EndOnCrash;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
}

void LogToStderr() {
    delete wxLog::SetActiveTarget(new wxLogStderr());
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (how the test run finds them) needs no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    std::optional<testsupport::PrivateXServer> xserver;
    if (WantsPrivateDisplay()) {
        xserver.emplace("1920x1080x24");
        if (xserver->Display().empty()) {
            std::fprintf(stderr, "window tests: Xvfb did not start (%s)\n", xserver->Why().c_str());
            return 2;
        }
        StopServerOnCrash(xserver->Pid());
        setenv("DISPLAY", xserver->Display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("GDK_BACKEND", "x11", 1);
    }
    std::signal(SIGALRM, &EndStalledStart);
    alarm(kStartBoundSeconds);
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
    LogToStderr();
    // The toolkit's start opens its own display connection, which a busy display may refuse too.
    bool started = false;
    for (int attempt = 0; attempt < 10 && !started; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // A failed start ends the log target too: the toolkit would make its modal one next.
        if (attempt > 0) LogToStderr();
        wxApp::SetInstance(new wxApp());  // a failed start deletes the previous one
        started = wxEntryStart(argc, argv);
    }
    if (!started) {
        std::fprintf(stderr, "window tests: the toolkit did not start\n");
        return 2;
    }
    // So does a start that succeeds (a logged error then made the modal target, whose box stalled
    // the teardown): set it again.
    LogToStderr();
    wxTheApp->CallOnInit();
    alarm(0);
    // A toolkit assertion fails the case it fires in. Its default box, which nobody closes under
    // Xvfb, would hold the process until the test run's time-out.
    const framehx::AssertionsFail assertions;
    const int rc = RUN_ALL_TESTS();
    // The teardown was seen to stall now and then under Xvfb after every case had passed. The
    // result is known by then: a teardown that does not end within 20 s ends the process with it.
    testResult = rc;
    std::fflush(nullptr);  // what the cases printed, before an end that skips the stdio buffers
    std::signal(SIGALRM, &EndStalledTeardown);
    alarm(20);
    wxEntryCleanup();
    alarm(0);
    return rc;  // the private server ends after the toolkit has let go of it
}
