// The discovery dialog's window-free pieces: the ports tried, the adapter and choice texts, the
// USB port rule and the report file with its fallback folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "job/logic/DiscoveryDialog.h"
#include "link/Ipv4Text.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(DiscoveryDialog, PortsAdapterListAndChoiceTexts) {
    using Ports = std::vector<std::uint16_t>;
    EXPECT_EQ(DiscoveryPorts(4000), (Ports{4000, 2055}));
    EXPECT_EQ(DiscoveryPorts(2055), (Ports{2055}));
    EXPECT_EQ(DiscoveryPorts(0), (Ports{2055}));

    EXPECT_EQ(AdapterListText({}), "    - (ninguno)\n");
    EXPECT_EQ(AdapterListText({{"lo-a", ParseIPv4("127.0.0.1"), ParseIPv4("255.255.255.0")},
                               {"lo-b", ParseIPv4("127.0.0.4"), ParseIPv4("255.0.0.0")}}),
              "    - lo-a: 127.0.0.1 / 255.255.255.0\n    - lo-b: 127.0.0.4 / 255.0.0.0\n");
    EXPECT_EQ(BoardChoiceText({ParseIPv4("127.0.0.3"), 2055}), wxT("127.0.0.3 : 2055"));

    EXPECT_EQ(UsbBoardPort(4000), 4000);
    EXPECT_EQ(UsbBoardPort(65535), 65535);
    EXPECT_EQ(UsbBoardPort(0), 2055);
}

TEST(DiscoveryDialog, TheReportGoesToTheFirstFolderThatTakesIt) {
    testsupport::TempDir dir;
    const testsupport::ScopedChdir chdir(dir.Path());
    // A "folder" that is a file cannot take the report (a read-only folder would not stop root).
    testsupport::WriteFile(dir / "not-a-folder", "x");
    std::filesystem::create_directory(dir / "exe");
    testsupport::WriteFile(dir / "exe" / kDiscoveryReportFileName, "an older, longer report\n");

    const std::string first = WriteDiscoveryReport("[fin] a\n", {(dir / "exe").string(), ""});
    EXPECT_EQ(first, (dir / "exe" / kDiscoveryReportFileName).string());
    EXPECT_EQ(testsupport::ReadFile(first), "[fin] a\n");  // overwritten, not appended

    const std::string fallback = WriteDiscoveryReport("[fin] b\n", {(dir / "not-a-folder").string(), ""});
    EXPECT_EQ(fallback, (std::filesystem::current_path() / kDiscoveryReportFileName).string());
    EXPECT_TRUE(std::filesystem::path(fallback).is_absolute());
    EXPECT_EQ(testsupport::ReadFile(fallback), "[fin] b\n");

    EXPECT_EQ(WriteDiscoveryReport("x", {(dir / "not-a-folder").string()}), "");
}

}  // namespace
