// The console's diagnostic log files: one LogChannel per file, each open only while switched on.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

class wxString;

class LogChannel {
public:
    LogChannel(const char* fileName, bool append, bool relativeMs);
    LogChannel(const LogChannel&) = delete;
    LogChannel& operator=(const LogChannel&) = delete;
    ~LogChannel();

    // Switches the channel on or off, opening (with its header line) or closing the file at once.
    void SetOption(bool on);
    // One tagged line; lost silently when the channel is off or its file cannot be opened.
    void Write(std::string_view tag, std::string_view text);
    // The same with a printf format, cut to 255 bytes; nothing is formatted while the channel is off.
    __attribute__((format(printf, 3, 4))) void WriteFormat(std::string_view tag, const char* format, ...);
    __attribute__((format(printf, 3, 0))) void WriteFormatV(std::string_view tag, const char* format,
                                                            std::va_list args);

    // Unlocked hint for callers that format costly lines; the open-file test under the lock decides.
    bool IsEnabled() const { return enabled.load(std::memory_order_relaxed); }
    const char* FileName() const { return fileName; }

    // Raw access for writers with a line format of their own: the callback runs under the
    // channel's mutex, only while the file is open, and streams its whole line itself.
    template <typename Fn>
    void WithOpenStream(Fn&& fn) {
        std::lock_guard<std::mutex> lock(mutex);
        SyncOpenState();
        if (file.is_open()) fn(file);
    }

    // Used by the crash line, which needs its own fallback when the channel is off.
    friend void LogCrashLine(std::string_view text);
    friend void WarnAndLog(const wxString& text);

private:
    void SyncOpenState();                                                            // caller holds mutex
    void WriteLine(std::ostream& out, std::string_view tag, std::string_view text);  // caller holds mutex

    const char* fileName;
    bool append;
    bool relativeMs;
    std::atomic<bool> enabled{false};
    std::ofstream file;
    std::mutex mutex;
    std::int64_t firstLineMs = 0;
};

// Writes "# <header> | abierto <local time>\n" when the process-wide header text is not empty.
void WriteLogHeader(std::ostream& out);
void SetLogSessionHeader(std::string_view text);
std::string LogSessionHeader();

extern LogChannel DiagLog;
extern LogChannel ArcLog;
extern LogChannel PauseLog;
extern LogChannel MandoLog;
extern LogChannel CrashLog;
extern LogChannel CommandLog;

// Background failures: an "AVISO" line in DiagLog (flushed) and always a toolkit warning.
void WarnAndLog(const wxString& text);
void LogMandoLine(const wxString& text);
// A feed-thread crash line: written to "feed_crash.txt" even while CrashLog is off.
void LogCrashLine(std::string_view text);
// "[THC]\t" line into DiagLog from a status's arc fields.
void LogThcLine(float arcVoltage, std::uint8_t thcByte, std::int32_t zSteps, std::uint16_t feed);
// "[UNDERRUN]\tms=" line into DiagLog, flushed.
void LogUnderrunLine(std::uint32_t activeSeg, std::uint32_t lastExecSeg, std::uint32_t lastSentSeg,
                     std::uint64_t pending, std::uint64_t total, std::uint16_t feed, bool motionActive);

// Milliseconds of the monotonic clock (for durations) and of the UTC wall clock (for shown times).
std::int64_t MonotonicMs();
std::int64_t UtcNowMs();
