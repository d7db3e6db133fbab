/*
 * Sets up conditions a test needs and undoes them when the object goes out of scope. Most helpers
 * change state the whole process shares (display unit, working folder, fault hook, log target,
 * file size limit), keeping the earlier value in the constructor and putting it back in the
 * destructor. Nested helpers of one kind must therefore end in reverse order, as local variables
 * do.
 */
#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "core/DisplayUnits.h"

namespace testsupport {

ScopedInchDisplay::ScopedInchDisplay(bool inches) : previous_(DisplayInches) {
    DisplayInches = inches;
}

ScopedInchDisplay::~ScopedInchDisplay() {
    DisplayInches = previous_;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelka-test-XXXXXX").string();
    // Replaces the X's inside `pattern` itself, so the folder's real name can be read only after
    // this call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Restore write permission first, in case a test made something read-only.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    // The walk above starts with the folder's entries and never visits the folder itself, which
    // must be writable too before they can be removed.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(path_, ec);
}

ScopedChdir::ScopedChdir(const std::filesystem::path& to) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(to);
}

ScopedChdir::~ScopedChdir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

PipeWithWriter::PipeWithWriter(std::filesystem::path path, std::string text) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    writer_ = std::thread([path = path_, text = std::move(text)] {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);  // waits for a reader
        if (fd < 0) return;
        // Less than a pipe holds: the write never waits.
        [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
        ::close(fd);
    });
}

PipeWithWriter::~PipeWithWriter() {
    // Without blocking, this open succeeds even when no writer has come yet, and it releases one
    // still waiting in its own open. It stays open until after the join, so the write has a
    // reader.
    const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer_.join();
    if (reader >= 0) ::close(reader);
}

ScopedWholeFileFault::ScopedWholeFileFault(WholeFileFaultHook hook)
    : previous_(SetWholeFileFaultHook(std::move(hook))) {}

ScopedWholeFileFault::~ScopedWholeFileFault() {
    SetWholeFileFaultHook(std::move(previous_));
}

WarningCapture::WarningCapture() : previous_(wxLog::SetActiveTarget(this)) {}

WarningCapture::~WarningCapture() {
    wxLog::SetActiveTarget(previous_);
}

// Other levels are dropped, not passed on to the previous target.
void WarningCapture::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) {
    if (level == wxLOG_Warning) warnings.push_back(msg);
}

ScopedFileSizeLimit::ScopedFileSizeLimit(unsigned long bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    previousLimit_ = limit.rlim_cur;
    // Ignored before the limit drops, so no write can meet the new limit with the signal still
    // deadly.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit moves; with the hard one untouched, the destructor may raise it again
    // without privileges.
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previousLimit_;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler_);
}

}  // namespace testsupport
