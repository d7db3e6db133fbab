// The diagnostic report in the shipped English and Spanish texts: reset reasons, uptime, pins,
// the warning lines and warnings, and the fixed summary line.
#include <gtest/gtest.h>

#include <string>

#include "core/UiTexts.h"
#include "job/logic/DiagReport.h"

namespace {

// Runs every test against the shipped text files. The loaded texts live in the shared UiTexts, so
// they are cleared after each test to keep them from reaching tests that expect other texts or
// none.
class DiagReportTest : public testing::Test {
protected:
    void SetUp() override { Load(""); }
    void TearDown() override { UiTexts.clear(); }
    // An empty language loads the English file alone; otherwise the named file is passed as the
    // second one. A failed assertion leaves only this function: from SetUp it keeps the test body
    // from running, but a test that calls it directly carries on.
    static void Load(const char* language) {
        const wxString dir = wxString::FromUTF8(ZELKA_SOURCE_DIR "/resources/");
        ASSERT_TRUE(LoadUiTextsFrom(dir + wxT("ui_en.ini"), *language ? dir + language : wxString()).empty());
    }
    // A healthy board's reply: power-on reset and nothing dropped or skipped, hence no warnings.
    // Tests change single fields of it, and the fields not set here keep their DiagReply defaults.
    static DiagReply Reply() {
        DiagReply d;
        d.fwMajor = 1;
        d.fwMinor = 4;
        d.fwPatch = 2;
        d.uptimeMs = 5400000;  // one and a half hours
        d.heapA = 120000;
        d.heapB = 98000;
        d.resetReason = 1;
        d.rejectedCount = 3;
        d.queueMax = 250;
        // Binary 0101: inputs 0 and 2 are active, 1 and 3 idle.
        d.pinBits = 0x05;
        return d;
    }
};

TEST_F(DiagReportTest, LinesInOrderWithUptimePinsAndReason) {
    const wxString report = FormatDiagReport(Reply());
    // Built from the same text keys the report uses, so this comparison fixes the order and the
    // values of the lines but not their wording. The literal searches after it cover the wording.
    const wxString expected =
        TrFormat(wxT("diag.l_fw"), 1u, 4u, 2u) + wxT("\n") + TrFormat(wxT("diag.l_uptime"), 1.5) + wxT("\n") +
        TrFormat(wxT("diag.l_reason"), Tr(wxT("diag.reason_poweron"))) + wxT("\n") +
        TrFormat(wxT("diag.l_mem"), 120000u, 98000u) + wxT("\n") + TrFormat(wxT("diag.l_rejected"), 3u) +
        wxT("\n") + TrFormat(wxT("diag.l_dropped"), 0u) + wxT("\n") + TrFormat(wxT("diag.l_queue"), 250u) +
        wxT("\n") + TrFormat(wxT("diag.l_red"), 0u, 0u) + wxT("\n") +
        TrFormat(wxT("diag.l_pins"), Tr(wxT("diag.pin_active")), Tr(wxT("diag.pin_rest")),
                 Tr(wxT("diag.pin_active")), Tr(wxT("diag.pin_rest"))) +
        wxT("\n");
    EXPECT_EQ(report, expected);
    // The shipped texts themselves: 1.5 hours, pins 0 and 2 active, bits 4-7 not shown.
    EXPECT_NE(report.Find(wxT("Running for: 1.5 h")), wxNOT_FOUND) << report;
    // The line break belongs to the searched text, so a fifth input after the fourth would make
    // this fail.
    EXPECT_NE(report.Find(wxT("Inputs 0-3: active, idle, active, idle\n")), wxNOT_FOUND) << report;
    EXPECT_TRUE(DiagWarnings(Reply()).empty());
}

TEST_F(DiagReportTest, ResetReasonsAndTheirWarnings) {
    // One row per reset reason. The codes 2 and 200 share the "other" text, so an unknown code
    // still yields a report and raises no warning.
    struct Case {
        std::uint8_t reason;
        const char* reasonKey;
        const char* warnLine;  // report line, or null
        const char* warning;   // operator warning, or null
    };
    const Case cases[] = {
        {1, "diag.reason_poweron", nullptr, nullptr},
        {2, "diag.reason_other", nullptr, nullptr},
        {3, "diag.reason_sw", nullptr, nullptr},
        {4, "diag.reason_crash", "diag.warn_crash", "banner.diag_crash"},
        {9, "diag.reason_brownout", "diag.warn_brownout", "banner.diag_brownout"},
        {200, "diag.reason_other", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        DiagReply d = Reply();
        d.resetReason = c.reason;
        const wxString report = FormatDiagReport(d);
        EXPECT_NE(report.Find(TrFormat(wxT("diag.l_reason"), Tr(c.reasonKey)) + wxT("\n")), wxNOT_FOUND)
            << int{c.reason};
        if (c.warnLine) {
            // Nothing was dropped or skipped in this reply, so the warning for the reset reason
            // has to be the very last line.
            EXPECT_TRUE(report.EndsWith(Tr(c.warnLine) + wxT("\n"))) << int{c.reason};
        }
        const std::vector<wxString> warnings = DiagWarnings(d);
        if (c.warning) {
            // Fatal on purpose: the next line reads element 0, which must exist.
            ASSERT_EQ(warnings.size(), 1u) << int{c.reason};
            EXPECT_EQ(warnings[0], Tr(c.warning));
        } else {
            EXPECT_TRUE(warnings.empty()) << int{c.reason};
        }
    }
}

// The reset warning comes first and the one about lost segments second, in the report as well as
// in the operator warnings. A count of zero adds no warning, which is why the "holes" text must be
// absent while only the dropped count is set.
TEST_F(DiagReportTest, CrashWithDiscardedSegmentsGivesTwoWarningsInOrder) {
    DiagReply d = Reply();
    d.resetReason = 4;
    d.droppedCount = 3;
    d.skippedCount = 0;
    const wxString report = FormatDiagReport(d);
    EXPECT_TRUE(
        report.EndsWith(Tr(wxT("diag.warn_crash")) + wxT("\n") + Tr(wxT("diag.warn_drops")) + wxT("\n")))
        << report;
    EXPECT_EQ(report.Find(Tr(wxT("diag.warn_holes"))), wxNOT_FOUND);
    EXPECT_EQ(DiagWarnings(d),
              (std::vector<wxString>{Tr(wxT("banner.diag_crash")), TrFormat(wxT("banner.diag_drops"), 3u)}));
    // The same reply is reused, so the dropped count goes back to zero and only the skipped count
    // can give the second warning.
    d.resetReason = 9;
    d.droppedCount = 0;
    d.skippedCount = 7;
    EXPECT_EQ(DiagWarnings(d), (std::vector<wxString>{Tr(wxT("banner.diag_brownout")),
                                                      TrFormat(wxT("banner.diag_holes"), 7u)}));
    // The comparison above would also hold if the text had no place for the number, since both
    // sides are formatted alike. This proves that the count reaches the operator.
    EXPECT_NE(DiagWarnings(d)[1].Find(wxT("7")), wxNOT_FOUND);
}

TEST_F(DiagReportTest, SpanishTextsFillTheSameLines) {
    Load("ui_es.ini");
    const wxString report = FormatDiagReport(Reply());
    EXPECT_NE(report.Find(TrFormat(wxT("diag.l_uptime"), 1.5)), wxNOT_FOUND);
    // One line break for each of the nine lines, firmware to pins; this reply adds no warning
    // lines.
    EXPECT_EQ(report.Freq('\n'), 9u);
    // Tr gives back the key itself when no text is loaded for it, so a result that differs from
    // the key shows that a text was found.
    EXPECT_NE(Tr(wxT("diag.pin_active")), wxT("diag.pin_active"));
}

TEST_F(DiagReportTest, TheSummaryLineIsFixed) {
    DiagReply d = Reply();
    d.resetReason = 4;
    d.droppedCount = 3;
    d.repeatedCount = 2;
    d.skippedCount = 1;
    // Above 2147483647, the largest signed 32-bit value, so formatting it as a signed number would
    // show up as a negative heap.
    d.heapA = 4000000000u;
    EXPECT_EQ(DiagSummary(d),
              "placa 1.4.2 reset=4 heap=4000000000/98000 rechazados=3 descartes=3 colaMax=250 repetidas=2 "
              "saltadas=1");
}

}  // namespace
