/*
 * Writes the console's text logs, whose files open and close with each channel's enabled flag.
 * Write, WarnAndLog and LogCrashLine lock the channel, let SyncOpenState bring the file into line
 * with the flag, then add a line. A newly opened file starts with the session header, so
 * SetLogSessionHeader must run before a file opens for its text to appear there.
 */
#include "core/LogChannels.h"

#include <wx/log.h>
#include <wx/string.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "core/PrintfText.h"

namespace {

// Taken while a channel's mutex is already held, when a file opens. The functions that hold it
// take no other lock, which keeps the order one-way.
std::mutex headerMutex;
std::string headerText;

}  // namespace

// The flags are append, then relativeMs. A channel without append empties its file at every
// opening, also when it is switched off and on again within a run.
LogChannel DiagLog("Zelka_DiagLog.txt", false, false);
LogChannel ArcLog("Zelka_ArcLog.txt", true, false);
LogChannel PauseLog("Zelka_PauseLog.txt", true, true);
LogChannel MandoLog("Zelka_MandoLog.txt", false, true);
LogChannel CrashLog("feed_crash.txt", true, false);
LogChannel CommandLog("Zelka_CommandLog.txt", true, false);

// Only differences between two readings mean anything; the wall clock is in UtcNowMs.
std::int64_t MonotonicMs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 1000000;
}

std::int64_t UtcNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void SetLogSessionHeader(std::string_view text) {
    std::lock_guard<std::mutex> lock(headerMutex);
    headerText.assign(text);
}

std::string LogSessionHeader() {
    std::lock_guard<std::mutex> lock(headerMutex);
    return headerText;
}

void WriteLogHeader(std::ostream& out) {
    const std::string header = LogSessionHeader();
    if (header.empty()) return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    out << "# " << header << " | abierto " << stamp << "\n";
}

LogChannel::LogChannel(const char* fileName_, bool append_, bool relativeMs_)
    : fileName(fileName_), append(append_), relativeMs(relativeMs_) {}

LogChannel::~LogChannel() {
    std::lock_guard<std::mutex> lock(mutex);
    if (file.is_open()) file.close();
}

// The file opens or closes at once, not at the next line.
void LogChannel::SetOption(bool on) {
    std::lock_guard<std::mutex> lock(mutex);
    enabled.store(on, std::memory_order_relaxed);
    SyncOpenState();
}

void LogChannel::Write(std::string_view tag, std::string_view text) {
    std::lock_guard<std::mutex> lock(mutex);
    // After a failed open this tries again on every write; until one succeeds the lines are
    // dropped.
    SyncOpenState();
    if (file.is_open()) WriteLine(file, tag, text);
}

void LogChannel::WriteFormat(std::string_view tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteFormatV(tag, format, args);
    va_end(args);
}

// Tests the flag first to spare the formatting of a line nobody wants. The limit counts the bytes
// of the text without its tag: 300 bytes become 255. Write takes the mutex, so it must not be held
// here.
void LogChannel::WriteFormatV(std::string_view tag, const char* format, std::va_list args) {
    if (!IsEnabled()) return;
    std::string line = PrintfTextV(format, args);
    if (line.size() > 255) line.resize(255);
    Write(tag, line);
}

// The caller must hold the channel's mutex, as the flag and the file are compared and changed in
// several steps.
void LogChannel::SyncOpenState() {
    const bool on = enabled.load(std::memory_order_relaxed);
    if (on && !file.is_open()) {
        // A failed open leaves error bits on the stream, which would make later output fail.
        file.clear();
        file.open(fileName, std::ios::out | (append ? std::ios::app : std::ios::trunc));
        if (file.is_open()) WriteLogHeader(file);
    } else if (!on && file.is_open()) {
        file.close();
        file.clear();
    }
}

void LogChannel::WriteLine(std::ostream& out, std::string_view tag, std::string_view text) {
    out << '[' << tag << "]\t";
    if (relativeMs) {
        const std::int64_t now = MonotonicMs();
        // Zero stands for no line yet, so the first line shows "0ms" and one written 250 ms later
        // "250ms". Reopening the file does not restart the count. Callers hold the mutex, which
        // guards this field too.
        if (firstLineMs == 0) firstLineMs = now;
        out << (now - firstLineMs) << "ms\t";
    }
    out << text << '\n';
}

void WarnAndLog(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    {
        std::lock_guard<std::mutex> lock(DiagLog.mutex);
        DiagLog.SyncOpenState();
        if (DiagLog.file.is_open()) {
            DiagLog.WriteLine(DiagLog.file, "AVISO", std::string_view(utf8.data(), utf8.length()));
            DiagLog.file.flush();
        }
    }
    // Raised after the lock is released, so a log target that writes to DiagLog does not deadlock.
    // The text is an argument, not the format, so a percent sign in it stays literal.
    wxLogWarning("%s", text);
}

void LogMandoLine(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    MandoLog.Write("MANDO", std::string_view(utf8.data(), utf8.length()));
}

void LogCrashLine(std::string_view text) {
    std::lock_guard<std::mutex> lock(CrashLog.mutex);
    CrashLog.SyncOpenState();
    if (CrashLog.file.is_open()) {
        CrashLog.WriteLine(CrashLog.file, "CRASH", text);
        // Flushed at once, since the program may end before the stream would be written out.
        CrashLog.file.flush();
        return;
    }
    // With the channel off or its file not open, the line still goes to the same file through a
    // stream of its own, which writes the header before each such line and closes on return.
    std::ofstream out(CrashLog.fileName, std::ios::out | std::ios::app);
    if (!out.is_open()) return;
    WriteLogHeader(out);
    CrashLog.WriteLine(out, "CRASH", text);
}

void LogThcLine(float arcVoltage, std::uint8_t thcByte, std::int32_t zSteps, std::uint16_t feed) {
    // Zero point: the first THC line of the run. The column is a duration, so it is measured on
    // the monotonic clock: a step of the wall clock must not make it jump or go negative.
    static const std::int64_t zeroMs = MonotonicMs();
    DiagLog.WithOpenStream([&](std::ostream& out) {
        // The low three bits of thcByte become fixed columns: 0x05 gives ACT, --- and RX.
        out << "[THC]\t" << (MonotonicMs() - zeroMs) << '\t' << arcVoltage << "V\t"
            << ((thcByte & 0x01) ? "ACT" : "---") << '\t' << ((thcByte & 0x02) ? "ARC" : "---") << '\t'
            << ((thcByte & 0x04) ? "RX" : "---") << '\t' << zSteps << '\t' << feed << '\n';
    });
}

void LogUnderrunLine(std::uint32_t activeSeg, std::uint32_t lastExecSeg, std::uint32_t lastSentSeg,
                     std::uint64_t pending, std::uint64_t total, std::uint16_t feed, bool motionActive) {
    DiagLog.WithOpenStream([&](std::ostream& out) {
        // Wall-clock time here, unlike the THC lines, whose column counts from the first call of
        // LogThcLine.
        out << "[UNDERRUN]\tms=" << UtcNowMs() << "  activeSeg=" << activeSeg
            << "  lastExecSeg=" << lastExecSeg << "  lastSentSeg=" << lastSentSeg << "  pendingPc=" << pending
            << '/' << total << "  feed=" << feed << "mm/min"
            << "  motionActive=" << (motionActive ? 1 : 0) << '\n';
        out.flush();
    });
}
