// Small helpers for tests: a temporary folder that is removed afterwards, a scoped switch of the
// working folder (the console keeps its files in the working folder), files that fail or wait.
#pragma once

#include <wx/log.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/WholeFileWrite.h"

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

class ScopedChdir {
public:
    explicit ScopedChdir(const std::filesystem::path& to);
    ~ScopedChdir();
    ScopedChdir(const ScopedChdir&) = delete;
    ScopedChdir& operator=(const ScopedChdir&) = delete;

private:
    std::filesystem::path previous_;
};

// Lengths shown and read in inches (or millimetres) while it lives.
class ScopedInchDisplay {
public:
    explicit ScopedInchDisplay(bool inches);
    ~ScopedInchDisplay();
    ScopedInchDisplay(const ScopedInchDisplay&) = delete;
    ScopedInchDisplay& operator=(const ScopedInchDisplay&) = delete;

private:
    bool previous_;
};

// No file this process writes may grow past `bytes` while it lives, as on a full disk (root is
// bound by it too): a write beyond fails instead of raising the signal that would end the process.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(unsigned long bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    unsigned long previousLimit_ = 0;
    void (*previousHandler_)(int) = nullptr;
};

// A named pipe made at `path` with a writer waiting for its reader: once one opens it, the writer
// writes `text` and closes it, so a reader that reads to the end ends. The destructor gives a writer
// that no reader came for a reader of its own, and joins it.
class PipeWithWriter {
public:
    PipeWithWriter(std::filesystem::path path, std::string text);
    ~PipeWithWriter();
    PipeWithWriter(const PipeWithWriter&) = delete;
    PipeWithWriter& operator=(const PipeWithWriter&) = delete;

private:
    std::filesystem::path path_;
    std::thread writer_;
};

// The whole-file writes' fault hook while it lives (SetWholeFileFaultHook).
class ScopedWholeFileFault {
public:
    explicit ScopedWholeFileFault(WholeFileFaultHook hook);
    ~ScopedWholeFileFault();
    ScopedWholeFileFault(const ScopedWholeFileFault&) = delete;
    ScopedWholeFileFault& operator=(const ScopedWholeFileFault&) = delete;

private:
    WholeFileFaultHook previous_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// Collects the toolkit warnings (what WarnAndLog shows the operator) while it lives.
class WarningCapture : public wxLog {
public:
    WarningCapture();
    ~WarningCapture() override;
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;
    std::vector<wxString> warnings;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    wxLog* previous_;
};

}  // namespace testsupport
