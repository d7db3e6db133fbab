#include "tools/boardsim/SimClock.h"

#include <algorithm>
#include <cmath>

namespace boardsim {

SimClock::SimClock(double timeScale, WallClock::time_point start)
    : scale_(std::isfinite(timeScale) && timeScale > 0 ? timeScale : 1.0), last_(start) {}

std::uint32_t SimClock::TakeElapsed(WallClock::time_point now) {
    if (now <= last_) return 0;
    const double wallMs = std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
    // A stalled thread must not make one enormous step: at most 10 simulated seconds per call.
    const double total = std::min(carryMs_ + wallMs * scale_, 10000.0);
    const double whole = std::floor(total);
    carryMs_ = total - whole;
    return static_cast<std::uint32_t>(whole);
}

}  // namespace boardsim
