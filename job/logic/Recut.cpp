/*
 * Plans and steps a recut: after an interrupted cut the tool backs up along its path, then the
 * torch is lit again so that the cut joins up at the pause point P. The index functions choose the
 * segment the tool really stands on, PlanRecut measures the track behind it and picks firing on
 * the move or piercing at standstill, and StepRecut advances the sequence once per status.
 * StepRecut only returns actions; the caller carries them out, stores the returned phase and keeps
 * the tick state between calls.
 */
#include "job/logic/Recut.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "job/logic/JobControl.h"

bool RecutAllowed(const RecutGate& g) {
    // A recut goes on from the pause; after a link fault only a run from a line may.
    const bool eventInterrupted = g.eventCode != JobEvent::None && g.eventCode != JobEvent::MacroFailed &&
                                  g.eventCode != JobEvent::MacroAbortedByPause && !IsLinkFault(g.eventCode);
    // The gate's boundaryNotCut starts out true, so a caller that leaves it unset gets a refusal.
    return g.connected && g.isPaused && g.recutPhase == 0 && eventInterrupted && !g.macroRunning &&
           !g.boundaryNotCut && !g.fromRev && !g.reverseRunning && !g.pausePend && !g.resumePend &&
           !g.stopPend && !g.resetPend;
}

namespace {

constexpr double kNoTrackMm = 0.3;
constexpr double kShortestMm = 1e-6;

// Output beyond 255 characters is cut off, not overrun; the attribute lets the compiler check
// arguments against the format.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* fmt, ...) {
    char line[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    return std::string(line);
}

double Hypot(double dx, double dy) {
    return std::sqrt(dx * dx + dy * dy);
}

bool IsLine(const MotionSegment& s) {
    return s.kind == 1 && !s.isMcode;
}

// XY distance from the point to the segment's straight XY line.
double DistanceToLine(const MotionSegment& s, double x, double y) {
    const double dx = s.x1 - s.x0;
    const double dy = s.y1 - s.y0;
    const double len2 = dx * dx + dy * dy;
    // Projects the point onto the line as a fraction t of its length. Clamping keeps the nearest
    // point on the segment: for a line from 0 to 10 and a point at 12, t = 1.2 becomes 1 and the
    // distance is 2. A segment without XY length uses its start point.
    double t = len2 > 0 ? ((x - s.x0) * dx + (y - s.y0) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return Hypot(x - (s.x0 + t * dx), y - (s.y0 + t * dy));
}

double Distance3(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// Distance from the point to the segment's straight line in XYZ: a descent stands apart from the
// cut it leads into.
double DistanceToLine3(const MotionSegment& s, const std::array<double, 3>& p) {
    const std::array<double, 3> a{s.x0, s.y0, s.z0};
    const std::array<double, 3> d{s.x1 - s.x0, s.y1 - s.y0, s.z1 - s.z0};
    const double len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    double t = len2 > 0 ? ((p[0] - a[0]) * d[0] + (p[1] - a[1]) * d[1] + (p[2] - a[2]) * d[2]) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return Distance3(p, {a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]});
}

}  // namespace

std::uint32_t ReverseStartIndex(const std::vector<MotionSegment>& segments, std::uint32_t boundaryIndex,
                                double x, double y) {
    // An index past the buffer is handed back unchanged, so the caller still has to check it.
    if (boundaryIndex >= segments.size()) return boundaryIndex;
    const MotionSegment& b = segments[boundaryIndex];
    // Tested before the next segment, because the boundary's end is normally also the next one's
    // start and would match both.
    if (Hypot(x - b.x1, y - b.y1) <= kRecutAtPointMm) return boundaryIndex;
    const std::uint32_t next = boundaryIndex + 1;
    if (next < segments.size() && IsLine(segments[next]) &&
        DistanceToLine(segments[next], x, y) <= kRecutAtPointMm)
        return next;
    return boundaryIndex;
}

std::uint32_t ReversePauseIndex(const std::vector<MotionSegment>& segments, std::uint32_t boundaryIndex,
                                const std::array<double, 3>& at, GoesOn way) {
    if (boundaryIndex >= segments.size()) return boundaryIndex;
    // Dwells and M records have no reversed record: the reverse runs the next line below.
    std::uint32_t below = boundaryIndex;
    while (below > 0 && !IsLine(segments[below - 1])) --below;
    // Order matters, as the first match wins. With boundary 5, a dwell at 4 and a line at 3, the
    // candidates are 3, 5 and 6. With no line below, the boundary itself takes the first place.
    const std::uint32_t candidates[] = {below > 0 ? below - 1 : boundaryIndex, boundaryIndex,
                                        boundaryIndex + 1};
    for (const std::uint32_t k : candidates) {
        if (k >= segments.size() || !IsLine(segments[k])) continue;
        const MotionSegment& s = segments[k];
        const std::array<double, 3> end =
            way == GoesOn::Forward ? std::array{s.x1, s.y1, s.z1} : std::array{s.x0, s.y0, s.z0};
        // The second test drops a line with nothing left to run: at a corner the point lies on
        // both lines, and the one that ends there must not be chosen.
        if (DistanceToLine3(s, at) <= kRecutAtPointMm && Distance3(at, end) > kRecutAtPointMm) return k;
    }
    return boundaryIndex;
}

RecutPlan PlanRecut(const RecutParams& p, const std::vector<MotionSegment>& segments,
                    std::uint32_t startIndex) {
    RecutPlan plan;
    const double t = PierceDwellMs(p.torchTimeS);
    const double f = std::max(p.defaultFeed, 1.0) / 60.0;
    double a = std::min(p.accelX, p.accelY);
    // Written as a negation so that NaN, as well as zero or a negative value, falls back to 100
    // and the division below stays valid.
    if (!(a >= 1)) a = 100;
    // Distance covered at feed during the pierce time, plus the margin: 500 ms at 30 mm/s with a 2
    // mm margin gives 17 mm.
    plan.fireDist = t / 1000.0 * f + p.recutMarginMm;
    // Adds the run-up from standstill to feed, f²/2a, and 2 mm to spare: at 30 mm/s and 100 mm/s²
    // that is 4.5 + 17 + 2 = 23.5 mm. Never less than 3 mm.
    plan.n = std::max(f * f / (2 * a) + plan.fireDist + 2, 3.0);

    plan.floor = startIndex;
    if (startIndex < segments.size()) {
        const MotionSegment& start = segments[startIndex];
        // The start segment counts only from its start to P, since the tool may stand in the
        // middle of it.
        plan.track = Hypot(p.x - start.x0, p.y - start.y0);
        for (std::uint32_t k = startIndex; k > 0;) {
            --k;
            const MotionSegment& s = segments[k];
            const double len = Hypot(s.x1 - s.x0, s.y1 - s.y0);
            // The track ends at the first record that is no cutting move in XY, so the reverse
            // can't cross an M code, a dwell or a rapid. The floor stays at the last segment
            // accepted.
            if (s.isMcode || s.isDwell || s.kind == 0 || s.code == 0 || len < kShortestMm) break;
            plan.track += len;
            plan.floor = k;
        }
    }
    const bool noFire = p.eventCode == JobEvent::ArcNoFire;
    // With less track than the firing distance the torch can't be lit in time on the move. After a
    // failed ignition the full time is dwelt, otherwise half: a 10 mm track against 17 mm gives
    // 250 of 500 ms.
    plan.pierceInPlace = noFire || plan.track < plan.fireDist;
    plan.dwellMs = plan.pierceInPlace ? (noFire ? t : t * 0.5) : 0;
    plan.reverse = plan.track > kNoTrackMm;
    // A pierce at standstill backs up over the whole track; firing on the move needs at most n, so
    // a 40 mm track is reversed by 23.5 mm.
    if (plan.reverse) plan.reverseDist = plan.pierceInPlace ? plan.track : std::min(plan.track, plan.n);
    return plan;
}

// Phase 1 reverses, 2 waits for the halt at B, 3 runs forward to the firing point and 4 holds the
// pierce dwell; 0 ends the sequence. Within a phase the checks for outside pauses and stops come
// before the one that moves on, so an operator's command wins over the recut's own step.
RecutTickResult StepRecut(const RecutTickInputs& in, RecutTickState& s, double marginMm) {
    RecutTickResult r;
    r.phase = in.phase;
    // Travel is the sum of XY steps between statuses, so it follows the path round corners instead
    // of measuring straight back to the start. lastX and lastY must be set to the tool's position
    // before counting begins.
    const auto travelUpdate = [&] {
        s.travel += Hypot(in.x - s.lastX, in.y - s.lastY);
        s.lastX = in.x;
        s.lastY = in.y;
    };
    switch (in.phase) {
        case 1:
            // The return to P is no part of the reverse: its travel counts from P.
            if (!in.returning) travelUpdate();
            r.log = Format("Reversing: camino=%.2f/N=%.2f revRun=%d isPaused=%d pausePend=%d pos=(%.2f,%.2f)",
                           s.travel, s.reverseDist, in.reverseRunning ? 1 : 0, in.isPaused ? 1 : 0,
                           in.pausePend ? 1 : 0, in.x, in.y);
            // A pending pause here is not the recut's own: that one is requested on leaving this
            // phase.
            if (in.pausePend || in.stopPend) {
                r.phase = 0;
                r.log2 = "Reversing: pausa/stop ajeno -> Recut abortado (torch OFF)";
            } else if (in.isPaused) {
                // The reverse ran out of track and paused by itself, so no Pause action is needed.
                r.phase = 2;
                r.log2 =
                    Format("Reversing: suelo alcanzado (dist=%.1f de %.1f) -> B", s.travel, s.reverseDist);
            } else if (s.travel >= s.reverseDist) {
                r.phase = 2;
                r.log2 = Format("retroceso %.1f >= %.1f mm -> halt en B", s.travel, s.reverseDist);
                r.action = RecutAction::Pause;
            }
            return r;
        case 2:
            // Still counted while the pause is pending, so the distance run during braking is part
            // of the way back to P.
            travelUpdate();
            r.log = Format("Resuming: isPaused=%d pausePend=%d revRun=%d retrocedido=%.1f",
                           in.isPaused ? 1 : 0, in.pausePend ? 1 : 0, in.reverseRunning ? 1 : 0, s.travel);
            if (in.isPaused && !in.pausePend && !in.reverseRunning) {
                // The measured distance, not the planned one, becomes the length of the approach;
                // travel restarts from B for the way forward.
                s.reversed = s.travel;
                s.travel = 0;
                s.lastX = in.x;
                s.lastY = in.y;
                // The recut's B is where its reverse halted; a resume's stays the pause point,
                // whose standing the pierce's own check asks for.
                if (!in.pierceForResume) {
                    s.bX = in.x;
                    s.bY = in.y;
                }
                if (in.pierceInPlace) {
                    // The dwell counts from the torch on, which the window sets.
                    s.pierceStartMs = in.nowMs;
                    r.phase = 4;
                    r.action = RecutAction::PierceAtB;
                } else {
                    r.phase = 3;
                    r.action = RecutAction::Resume;
                    r.log2 = Format(
                        "pausa en B confirmada (retrocedidos %.1f mm) -> resume; disparo a %.1f mm de P",
                        s.reversed, s.fireDist);
                }
            } else if (!in.isPaused && !in.pausePend) {
                // Neither paused nor waiting for a pause means something else let the job go on,
                // so the halt at B will not come.
                r.phase = 0;
                r.log2 = "Resuming: la pausa desaparecio (externo) -> Recut abortado";
            }
            return r;
        case 3: {
            // A job that no longer runs (ended, or another one since) has nothing to fire for.
            if (in.pausePend || in.stopPend || in.isPaused || !in.isRunning) {
                r.phase = 0;
                r.log2 = "Approaching: pausa/stop ajeno -> Recut abortado (torch OFF)";
                return r;
            }
            if (in.pastCutEnd) {
                r.phase = 0;
                r.log2 = "Approaching: el corte termino (M5) antes del disparo -> Recut terminado";
                return r;
            }
            travelUpdate();
            // Distance left to P: 25 mm reversed and 8 mm come forward leaves 17 mm, which fires
            // when fireDist is 17. The test is at or below, as statuses rarely land on the exact
            // point.
            const double remaining = s.reversed - s.travel;
            r.log = Format("Approaching: quedan %.2f mm (disparo a %.2f)", remaining, s.fireDist);
            if (remaining <= s.fireDist) {
                r.phase = 0;
                r.action = RecutAction::TorchOn;
                r.log2 = Format("torch ON EN MARCHA a %.1f mm de P (arco establecido ~%.1f mm antes de P)",
                                remaining, marginMm);
            }
            return r;
        }
        case 4: {
            // Never a lit torch in a stop, a cancel or a reverse; a job resumed meanwhile cuts on.
            if (in.stopPend || in.resetPend || in.cancelConfirmPend || in.reverseRunning) {
                // The torch is already lit in this phase, so this abort has to ask for TorchOff;
                // aborts in the other phases return no action.
                r.phase = 0;
                r.action = RecutAction::TorchOff;
                r.log2 = "PierceHold: stop/cancel ajeno -> Recut abortado (torch OFF)";
                return r;
            }
            if (!in.isPaused) {
                // The job is already moving with the arc lit, so the sequence ends without
                // touching the torch.
                r.phase = 0;
                r.log2 = "PierceHold: la pausa desaparecio (externo) -> avanzar con arco encendido";
                return r;
            }
            const long long elapsed = static_cast<long long>(in.nowMs - s.pierceStartMs);
            // The phase stays 4, so ResumeLit is returned again at each status until the pause is
            // gone or the dwell is aborted.
            if (elapsed >= static_cast<long long>(s.dwellMs)) {
                // Left in the dwell until the resume is taken: an operator's action before it
                // still ends the dwell as during it.
                r.action = RecutAction::ResumeLit;
                r.log2 =
                    Format("PierceHold: dwell cumplido (%lld ms) -> avanzar con arco ya encendido", elapsed);
            }
            return r;
        }
        default:
            // Phase 0 or an unknown phase passes through unchanged, with no action and no log
            // line.
            return r;
    }
}
