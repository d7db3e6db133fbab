// A library loaded at run time: its symbols found while it is held, and every file that is no
// loadable library (missing, not one, or a bare name the loader would search the system for)
// refused with a reason instead of loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "platform/SharedLibrary.h"
#include "tests/support/TestSupport.h"

namespace {

// The C library's own file, wherever this system keeps it.
std::string CLibraryPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&std::strlen), &info) == 0 || !info.dli_fname) return std::string();
    return info.dli_fname;
}

TEST(SharedLibrary, FindsTheSymbolsOfTheLibraryItHolds) {
    const std::string path = CLibraryPath();
    ASSERT_NE(path.find('/'), std::string::npos) << path;
    for (const bool keepMapped : {false, true}) {
        std::string error;
        std::optional<SharedLibrary> library = SharedLibrary::Open(path, keepMapped, error);
        ASSERT_TRUE(library) << error;
        EXPECT_EQ(library->Symbol("strlen"), reinterpret_cast<void*>(&std::strlen));
        EXPECT_EQ(library->Symbol("no_such_symbol_in_any_library"), nullptr);

        SharedLibrary moved = std::move(*library);
        EXPECT_EQ(library->Symbol("strlen"), nullptr) << "the moved-from owner holds nothing";
        EXPECT_NE(moved.Symbol("strlen"), nullptr);
    }
}

TEST(SharedLibrary, AFileThatIsNoLoadableLibraryIsRefusedWithAReason) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path() / "text.so", "not a library\n");
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"missing", (dir.Path() / "missing.so").string()},
        {"not a library", (dir.Path() / "text.so").string()},
        {"a folder", dir.Path().string()},
        {"a bare name", "libc.so.6"},  // never searched for in the system's folders
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(SharedLibrary::Open(c.path, true, error)) << c.name;
        EXPECT_NE(error.find(c.path), std::string::npos) << c.name << ": " << error;
    }
}

}  // namespace
