// Start-up: the console started as the operator starts it, from its exec to its main window shown
// (mapped) and first painted, beside a bare toolkit program that shows one 1280 x 800 frame and
// nothing else, started the same way in the same run. Each iteration starts both, one after the
// other, in folders and a HOME of their own; the figures are medians, the ratio the console's over
// the bare program's. Watched from outside, over the X server: the window's map, then the first
// drawing into it (XDamage); with the CPU time the process had used by then, which a busy machine
// bends less than the wall clock. Needs a display of its own:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_StartUp
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/AppIdentity.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kGoalRatio = 1.5;
constexpr auto kBound = std::chrono::seconds(60);

struct StartTimes {
    double shownMs = 0;    // exec to the window mapped
    double paintedMs = 0;  // exec to the first drawing into it
    double cpuMs = 0;      // CPU time of all its threads by then (less hostage to a busy machine)
};

int IgnoreXError(Display*, XErrorEvent*) {
    return 0;  // a window that went before its damage was made
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The run time of every thread of the process so far (the scheduler's own count, in ns).
double CpuMs(pid_t pid) {
    double ns = 0;
    std::error_code ignored;
    for (const fs::directory_entry& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored)) {
        std::ifstream in(task.path() / "schedstat");
        double run = 0;
        if (in >> run) ns += run;
    }
    return ns / 1e6;
}

// The environment of this process with HOME replaced, and the desktop services a bare display
// lacks switched off (both programs get the same).
std::vector<std::string> Environment(const fs::path& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "HOME=", 5) != 0) env.emplace_back(*e);
    env.push_back("HOME=" + home.string());
    env.push_back("GDK_BACKEND=x11");
    env.push_back("NO_AT_BRIDGE=1");
    env.push_back("GSETTINGS_BACKEND=memory");
    return env;
}

class XWatch {
public:
    XWatch() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        XSetErrorHandler(&IgnoreXError);
        int error = 0;
        if (!XDamageQueryExtension(display_, &damageEvent_, &error)) {
            XCloseDisplay(display_);
            display_ = nullptr;
            return;
        }
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, False);
    }
    ~XWatch() {
        if (display_) XCloseDisplay(display_);
    }
    XWatch(const XWatch&) = delete;
    XWatch& operator=(const XWatch&) = delete;
    bool Ready() const { return display_ != nullptr; }

    // Starts `exe` and waits for the first top-level window of its process with `title` (any title
    // when empty) to be mapped and drawn into; the process group is killed at the end.
    std::optional<StartTimes> Start(const std::string& exe, const fs::path& work, const fs::path& home,
                                    const std::string& title, std::string& error) {
        Drain();
        const std::vector<std::string> env = Environment(home);
        std::vector<char*> cenv;
        for (const std::string& e : env) cenv.push_back(const_cast<char*>(e.c_str()));
        cenv.push_back(nullptr);
        char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
        const std::string dir = work.string();
        const Clock::time_point start = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);  // its helper processes go with it
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            if (chdir(dir.c_str()) != 0) _exit(126);
            execve(exe.c_str(), argv, cenv.data());
            _exit(127);
        }
        if (pid < 0) return (error = "fork failed", std::nullopt);
        setpgid(pid, pid);
        std::optional<StartTimes> times = WaitForWindow(pid, title, start, error);
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        XSync(display_, False);
        Drain();
        return times;
    }

private:
    Display* display_ = nullptr;
    int damageEvent_ = 0;

    void Drain() {
        XEvent event;
        while (XPending(display_)) XNextEvent(display_, &event);
    }

    std::optional<long> WindowPid(Window window) {
        const Atom property = XInternAtom(display_, "_NET_WM_PID", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::optional<long> pid;
        if (XGetWindowProperty(display_, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data) == Success &&
            data && format == 32 && count == 1)
            pid = *reinterpret_cast<long*>(data);
        if (data) XFree(data);
        return pid;
    }

    std::string WindowTitle(Window window) {
        const Atom property = XInternAtom(display_, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(display_, window, property, 0, 1024, False, utf8, &type, &format, &count,
                               &after, &data) == Success &&
            data && format == 8)
            title.assign(reinterpret_cast<const char*>(data), count);
        if (data) XFree(data);
        return title;
    }

    std::optional<StartTimes> WaitForWindow(pid_t pid, const std::string& title, Clock::time_point start,
                                            std::string& error) {
        StartTimes times;
        Window shown = 0;
        while (Clock::now() - start < kBound) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == CreateNotify) {
                    // Before it can be drawn into: every new top-level window reports its damage.
                    XDamageCreate(display_, event.xcreatewindow.window, XDamageReportNonEmpty);
                } else if (event.type == MapNotify && shown == 0 && !event.xmap.override_redirect) {
                    const Window window = event.xmap.window;
                    if (WindowPid(window) == pid && (title.empty() || WindowTitle(window) == title)) {
                        shown = window;
                        times.shownMs = MsSince(start);
                    }
                } else if (event.type == damageEvent_ + XDamageNotify) {
                    const auto* damage = reinterpret_cast<const XDamageNotifyEvent*>(&event);
                    XDamageSubtract(display_, damage->damage, None, None);
                    if (shown != 0 && damage->drawable == shown) {
                        times.paintedMs = MsSince(start);
                        times.cpuMs = CpuMs(pid);
                        return times;
                    }
                }
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return (error = "the program ended before it showed its window", std::nullopt);
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            poll(&fd, 1, 20);
        }
        return (error = "no window within the bound", std::nullopt);
    }
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Program {
    std::string exe;
    std::string title;
    fs::path work;
    fs::path home;
};

void BM_StartUpToFirstWindow(benchmark::State& state) {
    XWatch x;
    if (!x.Ready()) return state.SkipWithError("no display with the damage extension (run under xvfb-run)");
    char pattern[] = "/tmp/zelka-bench-start-XXXXXX";
    if (!mkdtemp(pattern)) return state.SkipWithError("no temporary folder");
    const fs::path dir = pattern;
    Program console{ZELKA_CONSOLE_EXE, kTitleBanner, dir / "console-work", dir / "console-home"};
    Program bare{ZELKA_BARE_WINDOW_EXE, "", dir / "bare-work", dir / "bare-home"};
    for (const Program* p : {&console, &bare}) {
        fs::create_directories(p->work);
        fs::create_directories(p->home);
    }
    std::string error;
    // One start of each first, untimed: the files they load come from the disk only once.
    for (const Program* p : {&console, &bare})
        if (!x.Start(p->exe, p->work, p->home, p->title, error)) break;
    std::vector<StartTimes> consoleTimes, bareTimes;
    for (auto _ : state) {
        if (!error.empty()) break;
        const std::optional<StartTimes> c =
            x.Start(console.exe, console.work, console.home, console.title, error);
        const std::optional<StartTimes> b =
            c ? x.Start(bare.exe, bare.work, bare.home, bare.title, error) : std::nullopt;
        if (!c || !b) break;
        consoleTimes.push_back(*c);
        bareTimes.push_back(*b);
        state.SetIterationTime(c->paintedMs / 1000.0);
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    if (!error.empty()) return state.SkipWithError(error.c_str());
    const auto median = [](const std::vector<StartTimes>& all, double StartTimes::*field) {
        std::vector<double> values;
        for (const StartTimes& t : all) values.push_back(t.*field);
        return Median(values);
    };
    const double consoleShown = median(consoleTimes, &StartTimes::shownMs);
    const double bareShown = median(bareTimes, &StartTimes::shownMs);
    const double consolePainted = median(consoleTimes, &StartTimes::paintedMs);
    const double barePainted = median(bareTimes, &StartTimes::paintedMs);
    state.counters["console_shown_ms"] = consoleShown;
    state.counters["bare_shown_ms"] = bareShown;
    state.counters["console_painted_ms"] = consolePainted;
    state.counters["bare_painted_ms"] = barePainted;
    const double consoleCpu = median(consoleTimes, &StartTimes::cpuMs);
    const double bareCpu = median(bareTimes, &StartTimes::cpuMs);
    state.counters["console_cpu_ms"] = consoleCpu;
    state.counters["bare_cpu_ms"] = bareCpu;
    state.counters["x_bare_shown"] = bareShown > 0 ? consoleShown / bareShown : 0;
    state.counters["x_bare_painted"] = barePainted > 0 ? consolePainted / barePainted : 0;
    state.counters["x_bare_cpu"] = bareCpu > 0 ? consoleCpu / bareCpu : 0;
    state.counters["goal_x"] = kGoalRatio;
}
BENCHMARK(BM_StartUpToFirstWindow)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
