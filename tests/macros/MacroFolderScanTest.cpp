/*
 * Builds small file trees in a temporary folder and compares what ScanMacroFolder lists, and which
 * bound flags it raises, with what was put there. Relative reduces a listing to its relative paths
 * in their given order, so the comparisons cover order as well as content. Touch makes the root
 * folder as a side effect of writing a file, so a test that never calls it scans a folder that is
 * missing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "macros/MacroFolderScan.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Relative(const MacroFolderListing& listing) {
    std::vector<std::string> out;
    for (const MacroFileEntry& file : listing.files) out.push_back(file.relative);
    return out;
}

class MacroFolderScan : public ::testing::Test {
protected:
    void Touch(const std::string& relative) {
        fs::create_directories((root / relative).parent_path());
        testsupport::WriteFile(root / relative, "-- x\n");
    }
    // Declared before root, because members are initialised in this order and root is built from
    // it.
    testsupport::TempDir dir;
    fs::path root = dir / "macros";
};

TEST_F(MacroFolderScan, ListsLuaFilesByCodeOrderSkippingHiddenOnes) {
    for (const char* f : {"events/onConnect.lua", "M100.lua", "b.LUA", "a/deep/er/x.lua", "notes.txt",
                          ".hidden.lua", ".git/M7.lua", "events/.swap.lua"})
        Touch(f);
    const MacroFolderListing listing = ScanMacroFolder(root);
    // 'M' is 77 and 'a' is 97 in character code, so M100.lua comes before the folder a.
    EXPECT_EQ(Relative(listing),
              (std::vector<std::string>{"M100.lua", "a/deep/er/x.lua", "b.LUA", "events/onConnect.lua"}));
    EXPECT_EQ(listing.files.front().full, (root / "M100.lua").string());
    EXPECT_FALSE(listing.depthBoundHit);
    EXPECT_FALSE(listing.countBoundHit);
}

TEST_F(MacroFolderScan, FollowsNoLinks) {
    Touch("M1.lua");
    fs::create_directories(dir / "outside");
    testsupport::WriteFile(dir / "outside" / "M2.lua", "");
    fs::create_directory_symlink(dir / "outside", root / "linked");
    fs::create_directory_symlink(root, root / "loop");
    fs::create_symlink(dir / "outside" / "M2.lua", root / "M3.lua");
    EXPECT_EQ(Relative(ScanMacroFolder(root)), std::vector<std::string>{"M1.lua"});
}

TEST_F(MacroFolderScan, BoundsDepthAndCountAndSaysSo) {
    Touch("a/b/c/deep.lua");
    Touch("a/shallow.lua");
    // With a bound of 1, a/shallow.lua lies one folder down and stays, while a/b/c/deep.lua lies
    // three down and is left out.
    const MacroFolderListing shallow = ScanMacroFolder(root, 1);
    EXPECT_EQ(Relative(shallow), std::vector<std::string>{"a/shallow.lua"});
    EXPECT_TRUE(shallow.depthBoundHit);

    for (int i = 0; i < 5; ++i) Touch("M" + std::to_string(100 + i) + ".lua");
    // The tree now holds 7 files, 2 from above and 5 from the loop, so a bound of 3 cuts the list.
    const MacroFolderListing few = ScanMacroFolder(root, kMacroScanMaxDepth, 3);
    EXPECT_EQ(few.files.size(), 3u);
    EXPECT_TRUE(few.countBoundHit);
    EXPECT_FALSE(ScanMacroFolder(root).countBoundHit);
}

TEST_F(MacroFolderScan, MissingFolderIsEmpty) {
    const MacroFolderListing listing = ScanMacroFolder(root);
    EXPECT_TRUE(listing.files.empty());
}

}  // namespace
