// What the motion session's feed thread asks of the main window. Every call but AbortMcodeMacro
// comes from the feed thread, so an implementation must not touch windows (it defers such work to
// the UI thread).
#pragma once

#include <cstdint>

#include "motion/MotionPlanner.h"
#include "motion/SegmentBuilder.h"

class ISessionHost {
public:
    virtual ~ISessionHost() = default;
    // A built-in M code of the program; false when a command to the board failed.
    virtual bool HandleProgramMcode(int code) = 0;
    // Runs the code's macro file synchronously when one exists (false when there is none); sets
    // `failed` when the macro failed. `abortGeneration` is the macro engine's abort generation
    // taken when the feed thread decided to run it: an abort since then must keep it from starting.
    virtual bool RunMcodeMacro(int code, bool& failed, std::uint64_t abortGeneration) = 0;
    // An M-code macro failed while a program runs.
    virtual void MacroFallida(int code) = 0;
    // A batch send or a built-in M code failed; the job stops.
    virtual void OnCommandSendAbort() = 0;
    // A reverse batch failed to go out.
    virtual void OnReverseBatchFailed() = 0;
    // Current axis maximum speeds, mm/min.
    virtual AxisMaxSpeeds GetAxisMaxSpeeds() = 0;
    // Current planner limits.
    virtual PlannerConfig GetPlannerLimits() = 0;
    // Cut feed of a non-zero feed mode, mm/min (the console never enters one).
    virtual double GetCutFeed() = 0;
    // The macro engine's current abort generation (MacroEngine::AbortGeneration), for RunMcodeMacro.
    virtual std::uint64_t MacroAbortGeneration() = 0;
    // Stop the M-code macro the feed thread runs or is about to start (MacroEngine::RequestAbort).
    // The only operation not called on the feed thread: MotionSession::Stop and
    // MotionSession::HaltFeedingAndMacro call it on the thread of their caller (the UI thread).
    virtual void AbortMcodeMacro() = 0;
};
