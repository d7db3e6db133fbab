// Runs one Lua macro at a time, each in a fresh sandboxed state with a watchdog, collecting what it
// prints into one text; the macro API is bound to the engine's host.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "macros/IMacroHost.h"
#include "macros/MacroApi.h"

inline constexpr char kMacroAlreadyRunningText[] = "A macro is already running.\n";
// A run's Lua state may not grow past this (string.rep and friends fail instead).
inline constexpr std::size_t kMacroMemoryLimitBytes = 64u * 1024 * 1024;
// What "Message" and "print" may add to the output during one run.
inline constexpr std::size_t kMacroOutputLimitBytes = 1024 * 1024;
// An error text longer than this is cut (with "...") before it goes into the output.
inline constexpr std::size_t kMacroErrorTextLimitBytes = 64 * 1024;
// Lua names the chunk after this many bytes of the code, followed by "..." when it is longer.
inline constexpr std::size_t kMacroChunkNameBytes = 508;

// Told on the running thread when a run is admitted (it holds the engine and its chunk is about to
// run) and when it lets the engine go again; a run that is refused or does not start is told
// nothing. What the caller marks here is marked exactly while the run holds the engine.
struct MacroRunNotice {
    std::function<void()> admitted;
    std::function<void()> released;
};

// The chunk name of a macro: its first bytes, with "..." when the code is longer.
std::string MacroChunkName(const std::string& code);

class MacroEngine {
public:
    MacroEngine();
    MacroEngine(const MacroEngine&) = delete;
    MacroEngine& operator=(const MacroEngine&) = delete;

    // Not owned; null leaves the macro API unregistered. Set before any run.
    void SetHost(IMacroHost* newHost) { host = newHost; }
    // The API waits' sleep (tests make it instant). Set before any run.
    void SetSleep(MacroSleepFn fn);

    // Runs code (UTF-8) on the calling thread; appends what it prints and, on failure, the error
    // text to output. True when the chunk ran to its end. An abort requested after this call began
    // stops the run, even one that lands before the run has started.
    bool Run(const std::string& code, std::string& output);
    // As above, but an abort requested since AbortGeneration() returned startGeneration also stops
    // the run: a caller that decides to run a macro takes the generation at that moment, so a
    // cancel between the decision and the run is not lost. Such a run does not start at all.
    bool Run(const std::string& code, std::string& output, std::uint64_t startGeneration);
    bool Run(const std::string& code, std::string& output, std::uint64_t startGeneration,
             const MacroRunNotice& notice);

    // Compiles code without running it; on false, error is replaced by the compiler's message.
    // Uses a state of its own, so it may run while a macro runs.
    bool CheckSyntax(const std::string& code, std::string& error) const;

    // Any thread: stops the running macro at its next wait or within the watchdog's count.
    void RequestAbort();
    std::uint64_t AbortGeneration() const { return abortGeneration.load(); }
    bool IsBusy() const { return busy.load(); }
    bool AbortRequested() const { return abortRequested.load(); }

private:
    bool RunLocked(const std::string& code, std::string& output);

    IMacroHost* host = nullptr;
    std::atomic<bool> abortRequested{false};
    std::atomic<bool> busy{false};
    // Counts abort requests; a run compares it with the generation its caller started from.
    std::atomic<std::uint64_t> abortGeneration{0};
    MacroSleepFn sleep;
};
