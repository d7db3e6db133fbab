// What the operator feels of the UI thread while the window works, measured from inside its event
// loop: the longest gap between the runs of a 10 ms timer (input waits as long), and the longest
// wait of a call queued every 2 ms from another thread, as the status poll queues its ticks. The
// loop itself runs as the console's does, one dispatch at a time, until the work is done.
#pragma once

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace benchloop {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline constexpr int kTimerMs = 10;

class GapTimer : public wxTimer {
public:
    GapTimer() {
        last_ = Clock::now();
        Start(kTimerMs);
    }
    ~GapTimer() override { Stop(); }
    void Notify() override {
        const Clock::time_point now = Clock::now();
        longest_ = std::max(longest_, Ms(now - last_));
        last_ = now;
    }
    // The longest gap so far, the one still open included.
    double Longest() const { return std::max(longest_, Ms(Clock::now() - last_)); }

private:
    Clock::time_point last_;
    double longest_ = 0;
};

class QueuedCalls {
public:
    explicit QueuedCalls(wxEvtHandler* target)
        : thread_([this, target] {
              while (!stop_.load()) {
                  const Clock::time_point queued = Clock::now();
                  target->CallAfter([this, queued] {
                      const std::lock_guard lock(mutex_);
                      longest_ = std::max(longest_, Ms(Clock::now() - queued));
                  });
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    ~QueuedCalls() {
        stop_ = true;
        thread_.join();
        // The calls still queued refer to this object.
        wxTheApp->ProcessPendingEvents();
    }
    double Longest() {
        const std::lock_guard lock(mutex_);
        return longest_;
    }

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    double longest_ = 0;
    std::thread thread_;
};

// Runs the toolkit's event loop, as the console's main loop runs, until `done` holds after a
// dispatch; false when it still did not after a minute (a bound against a hang).
inline bool RunLoopUntil(const std::function<bool()>& done) {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    // The timer wakes a loop that would otherwise wait for an event that never comes.
    GapTimer wake;
    const Clock::time_point bound = Clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (Clock::now() > bound) return false;
        loop.Dispatch();
    }
    return true;
}

// A frame just shown does work of its own once (its first paints, the toolkit's late start-up):
// the event loop runs for a while first, so that a measurement starts from a window at rest.
inline void LetTheWindowSettle() {
    const Clock::time_point until = Clock::now() + std::chrono::seconds(3);
    RunLoopUntil([until] { return Clock::now() > until; });
}

}  // namespace benchloop
