// The simulator's own clock: wall time scaled by a factor, handed out in whole 1 ms ticks.
#pragma once

#include <chrono>
#include <cstdint>

namespace boardsim {

class SimClock {
public:
    using WallClock = std::chrono::steady_clock;

    // A factor that is not a positive finite number counts as 1.
    explicit SimClock(double timeScale, WallClock::time_point start = WallClock::now());
    // The whole simulator milliseconds that passed since the last call; the fraction carries over.
    std::uint32_t TakeElapsed(WallClock::time_point now);
    double TimeScale() const { return scale_; }

private:
    double scale_;
    WallClock::time_point last_;
    double carryMs_ = 0;
};

}  // namespace boardsim
