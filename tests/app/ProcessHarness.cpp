/*
 * Starts a program in its own folder and environment, follows it to its end, and looks at its
 * windows over a separate X11 connection. Questions about the child go through one waitpid wrapper
 * that remembers the first success, so the exit status is collected once and later calls answer
 * from the stored result. Window questions take a fresh snapshot of the stacking order. The wait
 * for a window polls both sides, so a child that dies early ends it before the timeout.
 */
#include "tests/app/ProcessHarness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace apptest {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollStep = std::chrono::milliseconds(20);

// The result borrows the strings' buffers, so `items` must outlive it unchanged. The closing
// nullptr is the end mark execve needs.
std::vector<char*> CStrings(const std::vector<std::string>& items) {
    std::vector<char*> out;
    out.reserve(items.size() + 1);
    for (const std::string& s : items) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

}  // namespace

// If the output file cannot be opened or fork fails, pid_ stays -1: Started() is false, WaitExit
// gives nullopt and Kill does nothing.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                           const std::vector<std::string>& env, const std::filesystem::path& outputFile) {
    // Looked up before fork: the child may only make async-signal-safe calls.
    const std::string exe = testsupport::ResolveOnPath(argv.at(0));
    const std::string dir = workDir.string();
    std::vector<char*> cargv = CStrings(argv);
    std::vector<char*> cenv = CStrings(env);
    // O_CLOEXEC closes this descriptor at execve; the dup2 copies on stdout and stderr do not
    // inherit the flag and stay open.
    const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        // _exit skips the parent's atexit handlers and buffered output, which the fork copied. 126
        // means the folder could not be entered, 127 that the program could not be run.
        if (chdir(dir.c_str()) != 0) _exit(126);
        execve(exe.c_str(), cargv.data(), cenv.data());
        _exit(127);
    }
    close(out);
}

ChildProcess::~ChildProcess() {
    Kill();
}

// True means nothing is left to wait for, which includes a child that never started. Once reaped,
// the pid may belong to another process, so it is not waited for again.
bool ChildProcess::Reap(bool block) {
    if (reaped_ || pid_ <= 0) return true;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (r != pid_) return false;
    reaped_ = true;
    signalled_ = WIFSIGNALED(status);
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

// Looks before checking the deadline, so even a zero timeout notices a child that has already
// ended.
std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!Reap(false)) {
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(kPollStep);
    }
    if (signalled_ || pid_ <= 0) return std::nullopt;
    return exitCode_;
}

bool ChildProcess::Running() {
    return pid_ > 0 && !Reap(false);
}

// The non-blocking reap comes first so that no signal goes to a pid already given back; after
// SIGKILL the blocking one collects the zombie.
void ChildProcess::Kill() {
    if (pid_ <= 0 || Reap(false)) return;
    kill(pid_, SIGKILL);
    Reap(true);
}

std::vector<std::string> ConsoleEnvironment(const std::filesystem::path& home, const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // The "=" keeps longer names such as HOMEPAGE. Old entries must go, because a lookup could
        // find them before the ones appended below; without WAYLAND_DISPLAY a toolkit has only X11
        // to choose.
        if (entry.rfind("HOME=", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0 ||
            entry.rfind("WAYLAND_DISPLAY=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("HOME=" + home.string());
    env.push_back("DISPLAY=" + display);
    env.push_back("GDK_BACKEND=x11");
    env.push_back("NO_AT_BRIDGE=1");
    env.push_back("GSETTINGS_BACKEND=memory");
    return env;
}

XProbe::XProbe(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

XProbe::~XProbe() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

std::vector<unsigned long> XProbe::StackingOrder() {
    std::vector<unsigned long> out;
    if (display_ == nullptr) return out;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // XQueryTree lists the root's children bottom to top, the order IsAbove relies on.
    if (XQueryTree(display_, XDefaultRootWindow(display_), &rootReturn, &parent, &children, &count) == 0)
        return out;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(display_, children[i], &a) != 0 && a.map_state == IsViewable)
            out.push_back(children[i]);
    }
    if (children != nullptr) XFree(children);
    return out;
}

unsigned long XProbe::FindMappedTopLevel(const std::string& title) {
    if (display_ == nullptr) return 0;
    const Atom netWmName = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    for (unsigned long window : StackingOrder()) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, window, netWmName, 0, 1024, False, utf8, &type, &format, &count,
                               &after, &data) != Success)
            continue;
        // The property is read up to 1024 four-byte units, so a title over 4096 bytes cannot
        // match. With format 8, `count` is in bytes.
        const bool match = data != nullptr && format == 8 &&
                           std::string(reinterpret_cast<const char*>(data), count) == title;
        if (data != nullptr) XFree(data);
        if (match) return window;
    }
    return 0;
}

unsigned long XProbe::WaitForTopLevel(const std::string& title, ChildProcess& owner,
                                      std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline && owner.Running()) {
        if (const unsigned long w = FindMappedTopLevel(title)) return w;
        std::this_thread::sleep_for(kPollStep);
    }
    return 0;
}

unsigned long XProbe::CreateWindowOnTop() {
    if (display_ == nullptr) return 0;
    const Window root = XDefaultRootWindow(display_);
    const Window w = XCreateSimpleWindow(display_, root, 0, 0, 1280, 1024, 0, 0, 0);
    XMapRaised(display_, w);
    // Waits until the server has handled the mapping, so the next stacking query includes this
    // window.
    XSync(display_, False);
    return w;
}

bool XProbe::IsAbove(unsigned long upper, unsigned long lower) {
    const std::vector<unsigned long> order = StackingOrder();
    const auto u = std::find(order.begin(), order.end(), upper);
    const auto l = std::find(order.begin(), order.end(), lower);
    // A window that is unmapped or gone is not in the list, and the answer is then false.
    return u != order.end() && l != order.end() && u > l;
}

std::string ConsoleExecutable() {
    const char* exe = std::getenv("ZELKA_EXE");
    return exe ? exe : "";
}

}  // namespace apptest
