/*
 * Turns each status sample into a verdict with at most one trip code, then checks that logic
 * against scripted samples. Step first judges the arc voltage against the set-point, or the
 * silence of the sensor when readings are stale, and only then looks for torch contact, so a
 * voltage trip hides a collision in the same sample. The verdict rests on flags and start times
 * kept between calls, so samples must come in time order. The scenarios drive a fresh monitor on a
 * simulated 50 ms clock and append one report line each.
 */
#include "motion/ArcMonitor.h"

#include <cstdio>
#include <limits>

namespace {

constexpr std::int64_t kOverVoltTripMs = 250;
constexpr std::int64_t kNoFireTripMs = 1500;
constexpr std::int64_t kSensorLostTripMs = 300;
constexpr std::int64_t kM5QuietMs = 300;

// now - since without overflow: a difference too large to hold saturates, so odd timestamps
// neither wrap into a false trip nor into a silenced one.
std::int64_t Elapsed(std::int64_t now, std::int64_t since) {
    std::int64_t diff = 0;
    if (__builtin_sub_overflow(now, since, &diff))
        return now > since ? std::numeric_limits<std::int64_t>::max()
                           : std::numeric_limits<std::int64_t>::min();
    return diff;
}

}  // namespace

// Clears the arc state only: collision arming, the sensor timer and the step counters stay,
// because Step calls this on torch-off samples while those checks go on.
void ArcMonitor::ArcReset() {
    arcEstablished = false;
    arcReached70 = false;
    noFireSinceMs = 0;
    arcLostSinceMs = 0;
    overVoltSinceMs = 0;
}

void ArcMonitor::ResetRunningState() {
    ArcReset();
    collisionArmed = false;
    sensorLostSinceMs = 0;
}

ArcStepResult ArcMonitor::Step(const ArcSample& s) {
    ArcStepResult result;
    const float v = s.varc;
    const float set = s.vSet;

    const bool arcPresent = s.vdFresh && v >= 0.3f * set;
    // Needs an arc established by an earlier sample, so the first healthy sample cannot set it.
    // Until it is set, neither collapse nor over-voltage can be seen, and 30 % of the set-point is
    // enough to count as healthy.
    if (arcEstablished && arcPresent && v >= 0.7f * set) arcReached70 = true;
    const bool collapsed = arcReached70 && v < 0.5f * set;
    // With a 118 V set-point and 170 % the limit is 200.6 V, while collapse starts below 59 V.
    const bool overVolt = arcReached70 && v > s.maxVarcPct * 0.01f * set;
    const bool healthy = arcPresent && !collapsed && !overVolt;
    // A lastM5Ms later than nowMs gives a negative difference and counts as quiet too.
    const bool m5Quiet = s.lastM5Ms != 0 && Elapsed(s.nowMs, s.lastM5Ms) < kM5QuietMs;

    if (s.vdFresh) {
        sensorLostSinceMs = 0;
        if (healthy) {
            arcEstablished = true;
            noFireSinceMs = 0;
            arcLostSinceMs = 0;
            overVoltSinceMs = 0;
            result.healthyTick = true;
        } else if (arcEstablished) {
            // Torch off is the end of a cut, never a fault: only the arc state is reset.
            if (!s.torchOn) {
                ArcReset();
            } else if (overVolt) {
                if (m5Quiet) {
                    // Over-voltage seen in the quiet window does not count towards the 250 ms;
                    // timing starts afresh after it.
                    overVoltSinceMs = 0;
                } else {
                    if (overVoltSinceMs == 0) overVoltSinceMs = s.nowMs;
                    if (Elapsed(s.nowMs, overVoltSinceMs) >= kOverVoltTripMs) {
                        // With the arc no longer established, further bad readings go to the
                        // no-fire timer instead of repeating this trip.
                        arcEstablished = false;
                        overVoltSinceMs = 0;
                        result.trip = onArcNoTransfer;
                    }
                }
            } else {
                // Collapsed below 50 % or vanished below 30 %: lost at once, unless just after M5.
                overVoltSinceMs = 0;
                if (arcLostSinceMs == 0) arcLostSinceMs = s.nowMs;
                // The start time plays no part here: the first bad sample outside the quiet window
                // trips.
                if (!m5Quiet) {
                    arcEstablished = false;
                    arcLostSinceMs = 0;
                    result.trip = onArcLost;
                }
            }
        } else if (!s.torchOn) {
            ArcReset();
        } else {
            if (noFireSinceMs == 0) noFireSinceMs = s.nowMs;
            if (Elapsed(s.nowMs, noFireSinceMs) >= kNoFireTripMs) {
                // Restarts the grace, so a torch left on without an arc trips again after a
                // further 1.5 s.
                noFireSinceMs = 0;
                result.trip = onArcNoFire;
            }
        }
    } else {
        // Missing readings blame the sensor, not the arc.
        if (sensorLostSinceMs == 0) sensorLostSinceMs = s.nowMs;
        // The timer also runs with the torch off, so switching on after 300 ms without readings
        // trips at once.
        if (s.torchOn && Elapsed(s.nowMs, sensorLostSinceMs) >= kSensorLostTripMs) {
            sensorLostSinceMs = 0;
            result.trip = onSensorLost;
        }
    }

    // Compared before the counters are overwritten, and they are stored before the early return,
    // so the next sample is measured against this one even after a trip. A sample without movement
    // is not Z-only.
    const bool zOnly = s.zSteps != lastZSteps && s.xSteps == lastXSteps && s.ySteps == lastYSteps;
    lastXSteps = s.xSteps;
    lastYSteps = s.ySteps;
    lastZSteps = s.zSteps;
    if (result.trip != 0) return result;
    if (zOnly) {
        // A Z-only move with contact is a touch-off: it disarms the collision check.
        if (s.probeInput) collisionArmed = false;
    } else if (!s.probeInput) {
        // Arming takes a contact-free sample outside a Z-only move, so contact left over from a
        // touch-off raises no trip until the torch has been seen clear.
        collisionArmed = true;
    } else if (collisionArmed) {
        // One lasting contact gives one trip, not one per sample.
        collisionArmed = false;
        result.trip = onCollision;
    }
    return result;
}

namespace {

constexpr std::int64_t kStartMs = 1000000;
constexpr std::int64_t kTickMs = 50;

// An ordinary cutting sample: torch on, probe inactive, fresh readings, 118 V set-point.
ArcSample CutSample(std::int64_t nowMs, float varc) {
    ArcSample s;
    s.nowMs = nowMs;
    s.torchOn = true;
    s.vdFresh = true;
    s.varc = varc;
    s.vSet = 118.0f;
    s.maxVarcPct = 170.0f;
    return s;
}

// A monitor after a healthy start, with the clock and X counter of the next sample.
struct Scenario {
    ArcMonitor monitor;
    std::int64_t nowMs = kStartMs;
    std::int32_t xSteps = 0;

    explicit Scenario(bool healthyStart) {
        monitor.Reset();
        if (healthyStart) FeedHealthyTicks(monitor, nowMs, xSteps);
    }
    // Steps one sample at the current time and X counter, then moves the clock on.
    ArcStepResult Step(ArcSample s) {
        // Overrides the caller's time and X, which is why the scenarios can pass 0 to CutSample.
        s.nowMs = nowMs;
        s.xSteps = xSteps;
        nowMs += kTickMs;
        return monitor.Step(s);
    }
    std::uint32_t Trip(const ArcSample& s) { return Step(s).trip; }
};

void ScenarioHealthyCut(std::string& report, bool& all) {
    Scenario sc(false);
    bool tripped = false, healthySeen = false;
    // The three samples without voltage span 100 ms, well within the no-fire grace.
    for (int i = 0; i < 43; ++i) {
        const ArcStepResult r = sc.Step(CutSample(0, i < 3 ? 0.0f : 118.0f));
        tripped = tripped || r.trip != 0;
        healthySeen = healthySeen || r.healthyTick;
    }
    const bool ok = !tripped && healthySeen;
    ReportSelfTestCase(report, all, "corte sano (sin trip, healthy)", ok,
                       ok ? "" : (tripped ? "disparo un trip" : "nunca healthyTick"));
}

void ScenarioNoFire(std::string& report, bool& all) {
    Scenario sc(false);
    std::uint32_t trip = 0;
    long long atMs = -1;
    // The first sample starts the timer, so the 31st trips, 1500 ms later.
    for (int i = 0; i < 41 && trip == 0; ++i) {
        const std::int64_t t = sc.nowMs;
        trip = sc.Trip(CutSample(0, 0.0f));
        if (trip != 0) atMs = static_cast<long long>(t - kStartMs);
    }
    char detail[64];
    std::snprintf(detail, sizeof detail, "trip=%d a t=%lld ms", static_cast<int>(trip), atMs);
    ReportSelfTestCase(report, all, "no-fire (grace 1.5 s)", trip == onArcNoFire && atMs >= kNoFireTripMs,
                       detail);
}

void ScenarioArcLost(std::string& report, bool& all) {
    Scenario sc(true);
    // 20 V is below both 30 % (35.4 V) and 50 % (59 V) of the set-point, and without an M5 one
    // sample is enough.
    ReportSelfTestCase(report, all, "arco perdido (colapso, sin delay)",
                       sc.Trip(CutSample(0, 20.0f)) == onArcLost, "");
}

void ScenarioRecentM5(std::string& report, bool& all) {
    Scenario sc(true);
    // The three torch-on samples fall 0, 50 and 100 ms after this M5, inside the quiet window.
    const std::int64_t m5Ms = sc.nowMs;
    bool tripped = false;
    for (int i = 0; i < 3; ++i) {
        ArcSample s = CutSample(0, 20.0f);
        s.lastM5Ms = m5Ms;
        // Trip stands first because || would otherwise skip the sample once tripped is true.
        tripped = sc.Trip(s) != 0 || tripped;
    }
    for (int i = 0; i < 4; ++i) {
        ArcSample s = CutSample(0, 0.0f);
        s.torchOn = false;
        s.lastM5Ms = m5Ms;
        tripped = sc.Trip(s) != 0 || tripped;
    }
    ReportSelfTestCase(report, all, "M5 reciente (apagado normal, sin trip)", !tripped, "");
}

void ScenarioOverVoltage(std::string& report, bool& all) {
    Scenario sc(true);
    bool early = false;
    early = sc.Trip(CutSample(0, 250.0f)) != 0 || early;
    early = sc.Trip(CutSample(0, 250.0f)) != 0 || early;
    // A normal sample clears the timer, so the two peaks before it do not count; in the run below
    // the sixth sample trips, at 250 ms.
    early = sc.Trip(CutSample(0, 118.0f)) != 0 || early;
    std::uint32_t trip = 0;
    for (int i = 0; i < 11 && trip == 0; ++i) trip = sc.Trip(CutSample(0, 250.0f));
    const bool ok = !early && trip == onArcNoTransfer;
    ReportSelfTestCase(report, all, "OCV: pico breve no, sostenido si", ok,
                       ok ? "" : "disparo con el pico breve");
}

void ScenarioSensorLost(std::string& report, bool& all) {
    Scenario sc(true);
    ArcSample mute = CutSample(0, 118.0f);
    mute.vdFresh = false;
    const bool first = sc.Trip(mute) != 0;
    std::uint32_t trip = 0;
    // The silent sample above started the timer, so the sixth one here reaches 300 ms.
    for (int i = 0; i < 12 && trip == 0; ++i) trip = sc.Trip(mute);
    const bool ok = !first && trip == onSensorLost;
    ReportSelfTestCase(report, all, "VD muda = sensor caido (no culpa al arco)", ok,
                       ok ? "" : "culpo al arco en el 1er tick sin RX");
}

void ScenarioCollision(std::string& report, bool& all) {
    Scenario sc(true);
    ArcSample s = CutSample(0, 118.0f);
    // The healthy start moved X without contact and so has already armed the check.
    s.probeInput = true;
    sc.xSteps += 10;
    ReportSelfTestCase(report, all, "colision (probe activo cortando)", sc.Trip(s) == onCollision, "");
}

void ScenarioZOnlyDisarms(std::string& report, bool& all) {
    Scenario sc(true);
    std::int32_t z = 0;
    auto sample = [&](bool probe, bool moveX, std::int32_t dz) {
        ArcSample s = CutSample(0, 118.0f);
        s.probeInput = probe;
        if (moveX) sc.xSteps += 10;
        z += dz;
        s.zSteps = z;
        return sc.Trip(s);
    };
    bool early = sample(false, true, 0) != 0;
    // Z moves alone with contact, which disarms; the X move after it, still in contact, must then
    // pass.
    for (int i = 0; i < 3; ++i) early = sample(true, false, -50) != 0 || early;
    early = sample(true, true, 0) != 0 || early;
    early = sample(false, true, 0) != 0 || early;
    const bool last = sample(true, true, 0) == onCollision;
    const bool ok = !early && last;
    ReportSelfTestCase(report, all, "solo-Z desarma; rearme y trip posterior", ok,
                       ok ? "" : "disparo durante el solo-Z/desarmado");
}

void ScenarioTorchOffTraverse(std::string& report, bool& all) {
    Scenario sc(false);
    bool tripped = false;
    for (int i = 0; i < 12; ++i) {
        ArcSample s = CutSample(0, 0.0f);
        s.torchOn = false;
        tripped = sc.Trip(s) != 0 || tripped;
    }
    ReportSelfTestCase(report, all, "traverse antorcha OFF (sin trip)", !tripped, "");
}

}  // namespace

void FeedHealthyTicks(ArcMonitor& monitor, std::int64_t& nowMs, std::int32_t& xSteps) {
    for (int i = 0; i < 6; ++i) {
        ArcSample s = CutSample(nowMs, 118.0f);
        xSteps += 10;
        s.xSteps = xSteps;
        // On a fresh monitor the first sample establishes the arc, the second latches
        // arcReached70, and the X movement arms the collision check.
        monitor.Step(s);
        nowMs += kTickMs;
    }
}

void ReportSelfTestCase(std::string& report, bool& allPassed, std::string_view name, bool passed,
                        std::string_view detail) {
    report += passed ? "OK    " : "FALLO ";
    report += name;
    if (!detail.empty()) {
        report += " - ";
        report += detail;
    }
    report += '\n';
    // Never set to true here, so the caller must start it as true.
    if (!passed) allPassed = false;
}

bool RunArcMonitorSelfTest(std::string& report) {
    bool all = true;
    // Separate calls instead of a chain of &&, so a failure does not keep later cases out of the
    // report.
    ScenarioHealthyCut(report, all);
    ScenarioNoFire(report, all);
    ScenarioArcLost(report, all);
    ScenarioRecentM5(report, all);
    ScenarioOverVoltage(report, all);
    ScenarioSensorLost(report, all);
    ScenarioCollision(report, all);
    ScenarioZOnlyDisarms(report, all);
    ScenarioTorchOffTraverse(report, all);
    return all;
}
