// A recording IMacroHost for the macro tests: every call is logged by name, arguments are kept,
// answers are set by the test; a callback per call lets a test act in the middle of a macro.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "macros/IMacroHost.h"

// The records are plain vectors without a lock. When a macro runs on another thread, read them
// after the run has ended, or signal through an atomic set in onCall.
class FakeMacroHost : public IMacroHost {
public:
    struct Move {
        double from[3];
        double to[3];
        double feedMmS;
    };
    struct ProbeStart {
        int axis;
        int direction;
        double feedMmS;
        double maxTravelMm;
    };

    // Answers.
    double pos[3] = {1.5, -2.0, 3.25};
    bool connected = true, running = false, paused = false, torchOn = false, probe = false, ready = true;
    // Equal to completed by default, so the number a move returns already counts as completed. Set
    // completed lower to keep a move pending.
    std::uint32_t sendResult = 7;
    std::uint32_t completed = 7;
    bool startProbeResult = true;
    // Zero or more delivers probePos with the result; a negative value gives no position.
    int probeResult = 1;
    double probePos[3] = {4.0, 5.0, 6.0};
    int promptResult = 1;

    // Records.
    std::vector<std::string> calls;
    std::vector<Move> moves;
    std::vector<ProbeStart> probes;
    std::vector<bool> torchSets;
    std::vector<std::pair<int, double>> axisSets;
    std::vector<int> cutParams;
    std::vector<std::pair<double, int>> lengths;
    std::vector<std::string> prompts;

    // Called at the start of the named call ("IsConnected", "IsPaused", ...).
    std::function<void(const std::string&)> onCall;

    void GetPos(double& x, double& y, double& z) override {
        Note("GetPos");
        x = pos[0];
        y = pos[1];
        z = pos[2];
    }
    // The comma operator runs Note, and with it onCall, before the answer is read, so a callback
    // can change what this very call returns.
    bool IsConnected() override { return Note("IsConnected"), connected; }
    bool IsRunning() override { return Note("IsRunning"), running; }
    bool IsPaused() override { return Note("IsPaused"), paused; }
    bool IsTorchOn() override { return Note("IsTorchOn"), torchOn; }
    bool Probe() override { return Note("Probe"), probe; }
    bool IsReady() override { return Note("IsReady"), ready; }
    void SetTorch(bool on) override {
        Note("SetTorch");
        torchSets.push_back(on);
    }
    std::uint32_t SendMove(double sx, double sy, double sz, double ex, double ey, double ez,
                           double feed) override {
        // Noted before the move is stored: during the callback the name is already in calls, but
        // moves does not hold this move yet.
        Note("SendMove");
        moves.push_back({{sx, sy, sz}, {ex, ey, ez}, feed});
        return sendResult;
    }
    std::uint32_t CompletedSeq() override { return Note("CompletedSeq"), completed; }
    bool StartProbe(int axis, int direction, double feed, double travel) override {
        Note("StartProbe");
        probes.push_back({axis, direction, feed, travel});
        return startProbeResult;
    }
    int GetProbeResult(double& x, double& y, double& z) override {
        Note("GetProbeResult");
        // On a negative result x, y and z keep whatever the caller had in them.
        if (probeResult >= 0) {
            x = probePos[0];
            y = probePos[1];
            z = probePos[2];
        }
        return probeResult;
    }
    void SetAxisPosition(int axis, double value) override {
        Note("SetAxisPosition");
        axisSets.emplace_back(axis, value);
    }
    double GetCutParam(int index) override {
        Note("GetCutParam");
        cutParams.push_back(index);
        // A different value for each index, so a test can see which parameter was used: index 2
        // gives 3.0.
        return index * 1.5;
    }
    std::string LengthText(double length, int decimals) override {
        Note("LengthText");
        lengths.emplace_back(length, decimals);
        // The same text for any input; check lengths for the arguments.
        return "12.5 mm";
    }
    void MacroPromptStart(const std::string& text) override {
        Note("MacroPromptStart");
        prompts.push_back(text);
    }
    int MacroPromptResult() override { return Note("MacroPromptResult"), promptResult; }
    void MacroPromptCancel() override { Note("MacroPromptCancel"); }
    void StopMacroMotion() override { Note("StopMacroMotion"); }

private:
    void Note(const std::string& name) {
        calls.push_back(name);
        // An empty std::function would throw when called, so it is skipped. The callback runs on
        // the calling thread, and a callback that calls the host again re-enters Note.
        if (onCall) onCall(name);
    }
};
