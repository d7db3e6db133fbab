/*
 * Takes a typed MDI line from raw text to a motion segment. The gate flags decide whether a line
 * is accepted at all, the first block is judged as a torch command, a move or a refusal, and only
 * a Move verdict has the G0 or G1 and the axis word that the segment builder relies on. No state
 * is kept here; the modal feed and the start point come from the caller.
 */
#include "job/logic/MdiLine.h"

#include <algorithm>
#include <cmath>

wxString NormaliseMdiLine(const wxString& text) {
    wxString line = text;
    line.Trim(true).Trim(false);
    return line.Upper();
}

bool PausedMdi(const MdiGate& gate) {
    return gate.isPaused && !gate.pausePend;
}

bool MdiLineRefused(const MdiGate& gate) {
    const bool alarm =
        gate.eStopInput || gate.eStopLatched || gate.needsReset || gate.limitX || gate.limitY || gate.limitZ;
    const bool pending = gate.pausePend || gate.resumePend || gate.stopPend || gate.resetPend;
    // A running job refuses the line unless its pause is confirmed; alarms and pending commands
    // refuse it even then.
    return alarm || pending || (gate.isRunning && !PausedMdi(gate));
}

MdiVerdict JudgeMdiBlock(const GcodeBlock& block, bool pausedMdi) {
    const auto refused = [](const char* key, bool information = false) {
        return MdiVerdict{MdiKind::Refused, key, information};
    };
    const bool anyAxis = block.x.present || block.y.present || block.z.present;
    const bool motion = block.command.present && (block.command.value == 0 || block.command.value == 1);
    // M codes are judged before motion, so a block holding only M3 is not turned away for lacking
    // G0 or G1.
    if (!block.mCodes.empty()) {
        if (pausedMdi) return refused("message.mdi_no_mcode_paused");
        const bool m3 = std::find(block.mCodes.begin(), block.mCodes.end(), 3) != block.mCodes.end();
        const bool m5 = std::find(block.mCodes.begin(), block.mCodes.end(), 5) != block.mCodes.end();
        if (!m3 && !m5) return refused("message.mdi_only_m3_m5");
        if (m3 && m5) return refused("message.mdi_m3_and_m5");
        if (motion && anyAxis) return refused("message.mdi_mcode_alone", true);
        return {m3 ? MdiKind::TorchOn : MdiKind::TorchOff, nullptr, false};
    }
    if (!motion) return refused("message.mdi_only_g0_g1");
    if (!anyAxis) return refused("message.mdi_needs_axis");
    return {MdiKind::Move, nullptr, false};
}

bool MdiSetsFeed(const GcodeBlock& block) {
    // NaN already fails the comparison with 0; the finite test is there for infinity.
    return block.f.present && block.f.value > 0 && std::isfinite(block.f.value);
}

MotionSegment BuildMdiSegment(const GcodeBlock& block, const Point3& start, double defaultFeedMmMin,
                              const AxisMaxSpeeds& maxSpeeds) {
    MotionSegment s;
    s.x0 = start.x;
    s.y0 = start.y;
    s.z0 = start.z;
    s.x1 = block.x.present ? block.x.value : start.x;
    s.y1 = block.y.present ? block.y.value : start.y;
    s.z1 = block.z.present ? block.z.value : start.z;
    s.code = block.command.value;
    s.sourceIndex = -1;
    s.kind = 1;
    // The modal feed is divided by 60 to get mm/s: 1500 mm/min gives 25. A feed of 0 is first
    // raised to 1 mm/min, so a G1 never gets a zero speed.
    s.feed = s.code == 0 ? AxisLimitedSpeed(maxSpeeds, s.x1 - s.x0, s.y1 - s.y0, s.z1 - s.z0)
                         : std::max(defaultFeedMmMin, 1.0) / 60.0;
    return s;
}

bool MdiMoveGoesNowhere(const MotionSegment& s) {
    // Exact comparison works because absent axes copy the start value unchanged.
    return s.x1 == s.x0 && s.y1 == s.y0 && s.z1 == s.z0;
}
