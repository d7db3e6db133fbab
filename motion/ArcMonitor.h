// Arc-health watch during a cut: names a lost arc, a misfire, an arc that did not transfer, a
// collision and missing arc-voltage readings. Pure: every time comes in the sample.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Trip codes; the names are also the names of the event scripts run for them.
enum ArcTrip : std::uint32_t {
    onArcLost = 1,
    onArcNoFire = 2,
    onArcNoTransfer = 3,
    onCollision = 4,
    onSensorLost = 5,
};

// One status as the monitor sees it. nowMs and lastM5Ms are milliseconds of one monotonic clock
// (MonotonicMs), so a step of the wall clock can neither trip nor silence the monitor.
struct ArcSample {
    std::int64_t nowMs = 0;
    bool torchOn = false;       // the torch output is commanded on
    bool probeInput = false;    // torch contact input active
    bool vdFresh = false;       // this status carried fresh arc-voltage readings
    float varc = 0.0f;          // arc voltage, V
    float vSet = 0.0f;          // THC set-point, V
    float maxVarcPct = 0.0f;    // over-voltage limit, percent of the set-point
    std::int64_t lastM5Ms = 0;  // last torch-off command, 0 when none
    std::int32_t xSteps = 0, ySteps = 0, zSteps = 0;
};

struct ArcStepResult {
    std::uint32_t trip = 0;    // 0 none, else an ArcTrip
    bool healthyTick = false;  // the arc is healthy at this sample
};

class ArcMonitor {
public:
    void Reset() { *this = ArcMonitor{}; }
    // Everything but the previous sample's step counters: what the status tick clears while the
    // monitor is not active, so every job starts with no arc established.
    void ResetRunningState();
    ArcStepResult Step(const ArcSample& sample);

    bool arcEstablished = false;
    bool arcReached70 = false;
    bool collisionArmed = false;
    std::int64_t noFireSinceMs = 0;  // when the condition was first seen; 0 = not running
    std::int64_t arcLostSinceMs = 0;
    std::int64_t overVoltSinceMs = 0;
    std::int64_t sensorLostSinceMs = 0;
    std::int32_t lastXSteps = 0, lastYSteps = 0, lastZSteps = 0;

private:
    void ArcReset();
};

// The nine scenarios of "--selftest-arcmon"; appends one line per scenario. True when all pass.
bool RunArcMonitorSelfTest(std::string& report);
// Six healthy samples 50 ms apart from `nowMs`, X advancing by 10 each; both come back advanced.
void FeedHealthyTicks(ArcMonitor& monitor, std::int64_t& nowMs, std::int32_t& xSteps);
// "OK    " or "FALLO " + name (+ " - " + detail) + "\n"; a failed case clears allPassed.
void ReportSelfTestCase(std::string& report, bool& allPassed, std::string_view name, bool passed,
                        std::string_view detail);
