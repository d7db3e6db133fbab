/*
 * Writes one status to the log inside a temporary directory and matches the text of the resulting
 * line.
 */
#include <gtest/gtest.h>

#include <regex>

#include "link/StatusLog.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(StatusLog, ThcLineFromADecodedStatus) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir chdir(dir.Path());
    StatusReply status;
    status.Varc = 118.5f;
    // These two flags appear as ACT and RX; the column between them stays at ---.
    status.thcFlags = kThcCorrecting | kThcVoltageFresh;
    status.stepsZ = -42;
    status.stepsX = 999;  // not part of the line
    status.feed = 3000;

    DiagLog.SetOption(true);
    LogThcLine(status);
    DiagLog.SetOption(false);

    const std::string text = testsupport::ReadFile(DiagLog.FileName());
    EXPECT_TRUE(
        std::regex_search(text, std::regex("\\[THC\\]\t[0-9]+\t118\\.5V\tACT\t---\tRX\t-42\t3000\n$")))
        << text;
}

}  // namespace
