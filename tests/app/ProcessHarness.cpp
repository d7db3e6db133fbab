#include "tests/app/ProcessHarness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace apptest {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollStep = std::chrono::milliseconds(20);

std::vector<char*> CStrings(const std::vector<std::string>& items) {
    std::vector<char*> out;
    out.reserve(items.size() + 1);
    for (const std::string& s : items) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

// The path execve needs, looked up before fork (the child may only make async-signal-safe calls).
std::string ResolveOnPath(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return name;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                           const std::vector<std::string>& env, const std::filesystem::path& outputFile) {
    const std::string exe = ResolveOnPath(argv.at(0));
    const std::string dir = workDir.string();
    std::vector<char*> cargv = CStrings(argv);
    std::vector<char*> cenv = CStrings(env);
    const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        if (chdir(dir.c_str()) != 0) _exit(126);
        execve(exe.c_str(), cargv.data(), cenv.data());
        _exit(127);
    }
    close(out);
}

ChildProcess::~ChildProcess() {
    Kill();
}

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

void ChildProcess::Kill() {
    if (pid_ <= 0 || Reap(false)) return;
    kill(pid_, SIGKILL);
    Reap(true);
}

PrivateXServer::PrivateXServer() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    // The write end goes to the server as -displayfd: it writes the display number there when ready.
    const std::string writeFd = std::to_string(fds[1]);
    const std::string exe = ResolveOnPath("Xvfb");
    std::vector<std::string> args = {"Xvfb", "-displayfd", writeFd, "-nolisten",
                                     "tcp",  "-screen",    "0",     "1280x1024x24"};
    std::vector<char*> cargv = CStrings(args);
    pid_ = fork();
    if (pid_ == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        fcntl(fds[1], F_SETFD, 0);  // keep the write end across exec
        execve(exe.c_str(), cargv.data(), environ);
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (pid_ > 0 && Clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c = 0;
        if (read(fds[0], &c, 1) != 1) break;
        if (c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
}

PrivateXServer::~PrivateXServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(kPollStep);
    }
}

std::vector<std::string> ConsoleEnvironment(const std::filesystem::path& home, const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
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
    XSync(display_, False);
    return w;
}

bool XProbe::IsAbove(unsigned long upper, unsigned long lower) {
    const std::vector<unsigned long> order = StackingOrder();
    const auto u = std::find(order.begin(), order.end(), upper);
    const auto l = std::find(order.begin(), order.end(), lower);
    return u != order.end() && l != order.end() && u > l;
}

std::string ConsoleExecutable() {
    const char* exe = std::getenv("ZELKA_EXE");
    return exe ? exe : "";
}

}  // namespace apptest
