// The MDI line's decisions, free of the window: when a line is refused, how the typed text is
// normalised, what its first block asks for (a torch command, a straight move or a refusal with
// its message) and the segment a move becomes.
#pragma once

#include <wx/string.h>

#include "motion/GcodeBlock.h"
#include "motion/MotionSegment.h"
#include "motion/SegmentBuilder.h"

// Trimmed at both ends and upper case.
wxString NormaliseMdiLine(const wxString& text);

struct MdiGate {
    bool eStopInput = false;
    bool eStopLatched = false;
    bool needsReset = false;
    bool limitX = false;
    bool limitY = false;
    bool limitZ = false;
    bool pausePend = false;
    bool resumePend = false;
    bool stopPend = false;
    bool resetPend = false;
    bool isRunning = false;
    bool isPaused = false;
};
// A paused job takes a line sent directly; only while no pause is pending.
bool PausedMdi(const MdiGate& gate);
// An alarm, a pending command or a running job refuses the line.
bool MdiLineRefused(const MdiGate& gate);

enum class MdiKind {
    Refused,   // messageKey (caption "caption.mdi"), information or warning icon
    TorchOn,   // M3
    TorchOff,  // M5
    Move,      // G0 or G1 with at least one axis word
};
struct MdiVerdict {
    MdiKind kind = MdiKind::Refused;
    const char* messageKey = nullptr;
    bool information = false;  // the information icon instead of the warning one
};
MdiVerdict JudgeMdiBlock(const GcodeBlock& block, bool pausedMdi);

// An F word above 0 (and finite) becomes the modal feed, for this line and later programs.
bool MdiSetsFeed(const GcodeBlock& block);

// The move of a G0 or G1 block from `start`: absent axes stay where they are; a G1 runs at the
// modal feed (mm/min, at least 1), a G0 at the axis-limited speed of the move.
MotionSegment BuildMdiSegment(const GcodeBlock& block, const Point3& start, double defaultFeedMmMin,
                              const AxisMaxSpeeds& maxSpeeds);
// The move ends where it starts (exact comparison).
bool MdiMoveGoesNowhere(const MotionSegment& s);
