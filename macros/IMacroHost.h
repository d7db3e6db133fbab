// What a Lua macro may reach of the machine: the main window implements it, the macro API calls it
// from the macro's thread (feed thread or macro thread), never from the UI thread.
#pragma once

#include <cstdint>
#include <string>

class IMacroHost {
public:
    virtual ~IMacroHost() = default;

    // Current tool position in mm.
    virtual void GetPos(double& x, double& y, double& z) = 0;
    virtual bool IsConnected() = 0;
    virtual bool IsRunning() = 0;
    // The job's pause is confirmed by the board.
    virtual bool IsPaused() = 0;
    // As last commanded or reported by the board.
    virtual bool IsTorchOn() = 0;
    // Probe input active in the latest status.
    virtual bool Probe() = 0;
    // A macro may move the machine and switch outputs now.
    virtual bool IsReady() = 0;
    virtual void SetTorch(bool on) = 0;
    // One feed move at rest at both ends; feed in mm/s. Returns the segment id, 0 when not sent.
    virtual std::uint32_t SendMove(double startX, double startY, double startZ, double endX, double endY,
                                   double endZ, double feedMmS) = 0;
    // Id of the last segment the board reports executed.
    virtual std::uint32_t CompletedSeq() = 0;
    // axis 1 X, 2 Y, 3 Z; direction +1 or -1; feed in mm/s; travel in mm. True when sent.
    virtual bool StartProbe(int axis, int direction, double feedMmS, double maxTravelMm) = 0;
    // -1 while no result has arrived; else the board's result code with the position in mm.
    virtual int GetProbeResult(double& x, double& y, double& z) = 0;
    // The axis's current position becomes value (mm).
    virtual void SetAxisPosition(int axis, double valueMm) = 0;
    virtual double GetCutParam(int index) = 0;
    // A length in the display unit with its unit name (UTF-8).
    virtual std::string LengthText(double lengthMm, int decimals) = 0;
    // Shows the operator notice (UTF-8 text); its answer becomes pending.
    virtual void MacroPromptStart(const std::string& text) = 0;
    // -1 pending, 0 cancelled, 1 continue.
    virtual int MacroPromptResult() = 0;
    // Closes the notice as cancelled.
    virtual void MacroPromptCancel() = 0;
    // A move or probe whose wait was given up (abort, time-out) must not run on: stops the board
    // unless something else holds it already.
    virtual void StopMacroMotion() = 0;
};
