// Writing a file whole: the content replaced with the old file's mode kept, links written through,
// the temporary private until its bytes are in, a new file made only where nothing is, and every
// failure (a step refused, a file size the system will not take, a target that is no regular file
// or may not be written) leaving the old file as it was and no temporary file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/WholeFileWrite.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

unsigned Mode(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

using testsupport::ScopedWholeFileFault;

// The files of `folder` other than `name`: the write's temporaries.
std::set<std::string> Others(const fs::path& folder, const std::string& name) {
    std::set<std::string> names = Names(folder);
    names.erase(name);
    return names;
}

TEST(WriteFileWhole, ReplacesTheContentKeepingTheModeAndWritingThroughLinks) {
    const ScopedUmask mask(022);
    testsupport::TempDir dir;
    const fs::path file = dir / "M5.lua";
    testsupport::WriteFile(file, std::string(5000, 'x'));
    fs::permissions(file, fs::perms(0600));
    ASSERT_TRUE(WriteFileWhole(file.string(), "SetTorch(false)\n"));
    EXPECT_EQ(testsupport::ReadFile(file), "SetTorch(false)\n");
    EXPECT_EQ(Mode(file), 0600u);
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"M5.lua"}));

    // A new file gets what a plain create gives, or the mode asked for; so does an old one.
    ASSERT_TRUE(WriteFileWhole((dir / "new.dxf").string(), "0\nEOF\n"));
    EXPECT_EQ(Mode(dir / "new.dxf"), 0644u);
    ASSERT_TRUE(WriteFileWhole((dir / "private.ini").string(), "[A]\n", 0600u));
    EXPECT_EQ(Mode(dir / "private.ini"), 0600u);
    ASSERT_TRUE(WriteFileWhole(file.string(), "print(1)\n", 0640u));
    EXPECT_EQ(Mode(file), 0640u);

    // A link is followed, relative to its own folder, and stays a link.
    fs::create_directories(dir / "real");
    testsupport::WriteFile(dir / "real" / "trazado.dxf", "old");
    fs::permissions(dir / "real" / "trazado.dxf", fs::perms(0664));
    fs::create_symlink("real/trazado.dxf", dir / "link.dxf");
    fs::create_symlink("link.dxf", dir / "link2.dxf");
    ASSERT_TRUE(WriteFileWhole((dir / "link2.dxf").string(), "new"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.dxf"));
    EXPECT_TRUE(fs::is_symlink(dir / "link2.dxf"));
    EXPECT_EQ(testsupport::ReadFile(dir / "real" / "trazado.dxf"), "new");
    EXPECT_EQ(Mode(dir / "real" / "trazado.dxf"), 0664u);
    EXPECT_EQ(Names(dir / "real"), (std::set<std::string>{"trazado.dxf"}));
    // A link to nothing yet makes the file it names.
    fs::create_symlink(dir / "real" / "later.dxf", dir / "later.dxf");
    ASSERT_TRUE(WriteFileWhole((dir / "later.dxf").string(), "made"));
    EXPECT_EQ(testsupport::ReadFile(dir / "real" / "later.dxf"), "made");
    EXPECT_TRUE(fs::is_symlink(dir / "later.dxf"));
}

TEST(WriteFileWhole, AFailedStepLeavesTheOldFileAndNoTemporary) {
    for (const WholeFileStep failing :
         {WholeFileStep::Create, WholeFileStep::Write, WholeFileStep::Sync, WholeFileStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(failing));
        testsupport::TempDir dir;
        const fs::path file = dir / "M5.lua";
        testsupport::WriteFile(file, "SetTorch(false)\n");
        fs::permissions(file, fs::perms(0644));
        const ScopedWholeFileFault fault([failing](WholeFileStep step) { return step == failing; });
        EXPECT_FALSE(WriteFileWhole(file.string(), "half a macro"));
        EXPECT_EQ(testsupport::ReadFile(file), "SetTorch(false)\n");
        EXPECT_EQ(Mode(file), 0644u);
        // Nor is a new file left, cut short or not.
        EXPECT_FALSE(CreateFileWhole((dir / "M3.lua").string(), "half a macro"));
        EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"M5.lua"}));
    }
}

// Until its bytes are in, only the writer may open the temporary (a handle taken then would read
// them), whatever mode the file gets; it has that mode before the rename shows it.
TEST(WriteFileWhole, TheTemporaryIsPrivateUntilItsBytesAreIn) {
    const ScopedUmask mask(022);
    struct Case {
        const char* name;
        std::optional<unsigned> existing;  // the old file's mode, none for a new file
        std::optional<unsigned> asked;
        unsigned made;
    };
    for (const Case& c :
         {Case{"NewFile", std::nullopt, std::nullopt, 0644}, Case{"KeptMode", 0664, std::nullopt, 0664},
          Case{"AskedOverOld", 0644, 0600, 0600}, Case{"AskedForNew", std::nullopt, 0640, 0640}}) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const fs::path file = dir / "settings.ini";
        if (c.existing) {
            testsupport::WriteFile(file, "[Old]\n");
            fs::permissions(file, fs::perms(*c.existing));
        }
        std::map<WholeFileStep, std::set<unsigned>> seen;
        const ScopedWholeFileFault watch([&](WholeFileStep step) {
            for (const std::string& temporary : Others(dir.Path(), "settings.ini"))
                seen[step].insert(Mode(dir / temporary));
            return false;
        });
        ASSERT_TRUE(WriteFileWhole(file.string(), "[Private]\n", c.asked));
        EXPECT_EQ(seen[WholeFileStep::Write], std::set<unsigned>{0600u});
        EXPECT_EQ(seen[WholeFileStep::Rename], std::set<unsigned>{c.made});
        EXPECT_EQ(Mode(file), c.made);
    }
}

// A new file is made whole where nothing is, with the mode asked for less the umask, and never
// over something already there, even when that appears while the bytes are written.
TEST(CreateFileWhole, MakesANewFileOnlyWhereNothingIs) {
    const ScopedUmask mask(027);
    testsupport::TempDir dir;
    const fs::path file = dir / "M5.lua";
    ASSERT_TRUE(CreateFileWhole(file.string(), "SetTorch(false)\n", 0644));
    EXPECT_EQ(testsupport::ReadFile(file), "SetTorch(false)\n");
    EXPECT_EQ(Mode(file), 0640u);
    ASSERT_TRUE(CreateFileWhole((dir / "plain.lua").string(), ""));
    EXPECT_EQ(Mode(dir / "plain.lua"), 0640u);

    fs::create_directories(dir / "folder");
    fs::create_symlink("nowhere.lua", dir / "link.lua");
    for (const char* taken : {"M5.lua", "folder", "link.lua"}) {
        SCOPED_TRACE(taken);
        EXPECT_FALSE(CreateFileWhole((dir / taken).string(), "print(1)\n"));
    }
    EXPECT_EQ(testsupport::ReadFile(file), "SetTorch(false)\n");
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.lua"));

    {
        const ScopedWholeFileFault meanwhile([&dir](WholeFileStep step) {
            if (step == WholeFileStep::Rename) testsupport::WriteFile(dir / "M3.lua", "SetTorch(true)\n");
            return false;
        });
        EXPECT_FALSE(CreateFileWhole((dir / "M3.lua").string(), "print(1)\n"));
    }
    EXPECT_EQ(testsupport::ReadFile(dir / "M3.lua"), "SetTorch(true)\n");
    EXPECT_EQ(Names(dir.Path()),
              (std::set<std::string>{"M3.lua", "M5.lua", "folder", "link.lua", "plain.lua"}));
}

TEST(WriteFileWhole, AFileTheSystemWillNotTakeWholeLeavesTheOldOne) {
    testsupport::TempDir dir;
    const fs::path file = dir / "M5.lua";
    testsupport::WriteFile(file, "SetTorch(false)\n");
    {
        const testsupport::ScopedFileSizeLimit full(64);
        EXPECT_FALSE(WriteFileWhole(file.string(), std::string(1000, '-')));
    }
    EXPECT_EQ(testsupport::ReadFile(file), "SetTorch(false)\n");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"M5.lua"}));
}

TEST(WriteFileWhole, RefusesWhatIsNoRegularFile) {
    testsupport::TempDir dir;
    fs::create_directories(dir / "folder");
    EXPECT_FALSE(WriteFileWhole((dir / "folder").string(), "x"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_FALSE(WriteFileWhole((dir / "missing" / "file").string(), "x"));
    EXPECT_FALSE(WriteFileWhole("", "x"));
    fs::create_symlink("loop", dir / "loop");
    EXPECT_FALSE(WriteFileWhole((dir / "loop").string(), "x"));
    // A special file (a pipe here, a device alike) is never replaced by a plain one.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    EXPECT_FALSE(WriteFileWhole((dir / "pipe").string(), "x"));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"folder", "loop", "pipe"}));
}

// A file made read-only is not replaced, though the rename alone could replace it in a folder
// everyone may write. Root may write any file: the write is then made as an ordinary user.
TEST(WriteFileWhole, LeavesAFileTheWriterMayNotWrite) {
    testsupport::TempDir dir;
    fs::permissions(dir.Path(), fs::perms(0777));
    const fs::path file = dir / "M5.lua";
    testsupport::WriteFile(file, "SetTorch(false)\n");
    fs::permissions(file, fs::perms(0444));
    bool written = true;
    if (::geteuid() != 0) {
        written = WriteFileWhole(file.string(), "print(1)\n");
    } else {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool asNobody = ::setgid(65534) == 0 && ::setuid(65534) == 0;
            ::_exit(!asNobody ? 2 : WriteFileWhole(file.string(), "print(1)\n") ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 2) << "could not become an ordinary user";
        written = WEXITSTATUS(status) == 1;
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(testsupport::ReadFile(file), "SetTorch(false)\n");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"M5.lua"}));
}

}  // namespace
