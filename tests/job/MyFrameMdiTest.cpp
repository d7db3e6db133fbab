// MDI lines and direct moves against the board simulator: an idle line as a one-segment job, the
// modal feed, the torch codes, the refusals with their messages, the history and its double
// click, the inch display, and a direct move that stops at its first failed piece.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/DisplayUnits.h"
#include "core/UiTexts.h"
#include "tests/window_support/FrameHarness.h"
#include "tests/window_support/XTestInput.h"

namespace {

using framehx::FrameHarness;

class MyFrameMdi : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(h.ConnectSettled()); }
    void TearDown() override {
        if (h->session.connected.load()) h.ClickConnect();
    }
    void Type(const wxString& line) { h.TypeAndEnter(h->mdiEntry, line); }
    // The segment records the board received since `mark`, once `count` are there.
    std::vector<SegmentRecord> Records(std::size_t mark, std::size_t count) {
        std::vector<SegmentRecord> out;
        h.PumpUntil([&] {
            out.clear();
            for (const boardsim::PacketRecord& p : h.PacketsSince(mark))
                out.insert(out.end(), p.segments.begin(), p.segments.end());
            return out.size() >= count;
        });
        return out;
    }
    bool Idle() {
        return h.PumpUntil([&] { return !h->session.isRunning.load(); });
    }
    FrameHarness h;
};

TEST_F(MyFrameMdi, AnIdleLineRunsAsAOneSegmentJobAndGoesIntoTheHistory) {
    // Late statuses: most answer a request the board had before the line's batch, and such a
    // status must not end the job.
    boardsim::Fault late;
    late.kind = boardsim::FaultKind::Delay;
    late.value = 45;
    h.Sim().AddFault(PacketType::RequestStatus, late);
    const std::size_t mark = h.PacketMark();
    Type(wxT("  g0 x10 "));
    EXPECT_TRUE(h->session.isRunning.load());
    EXPECT_TRUE(h->mdiActive);
    EXPECT_TRUE(h->manualMoveSinceRun);
    const std::vector<SegmentRecord> records = Records(mark, 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].IsRapid());
    EXPECT_FLOAT_EQ(records[0].x1, 10.0f);
    EXPECT_EQ(h.Sim().Record().CountOf(PacketType::SegmentBatch, mark), 1u);
    ASSERT_EQ(h->mdiHistory->GetCount(), 1u);
    EXPECT_EQ(h->mdiHistory->GetString(0), wxT("G0 X10"));
    EXPECT_TRUE(h->mdiEntry->GetValue().empty());
    ASSERT_TRUE(Idle());
    EXPECT_NEAR(h->GetMachinePosition().x, 10.0, 0.02);

    // Newest first, duplicates kept.
    Type(wxT("G0 X0"));
    ASSERT_TRUE(Idle());
    Type(wxT("G0 X10"));
    ASSERT_TRUE(Idle());
    ASSERT_EQ(h->mdiHistory->GetCount(), 3u);
    EXPECT_EQ(h->mdiHistory->GetString(0), wxT("G0 X10"));
    EXPECT_EQ(h->mdiHistory->GetString(1), wxT("G0 X0"));
    // Each line started where the one before had left the tool.
    EXPECT_TRUE(h.Sim().Record().NoStartPointMismatch());
}

TEST_F(MyFrameMdi, AFeedWordBecomesTheModalFeed) {
    const std::size_t mark = h.PacketMark();
    Type(wxT("G1 X10 F600"));
    EXPECT_DOUBLE_EQ(h->session.defaultFeed.load(), 600.0);
    const std::vector<SegmentRecord> records = Records(mark, 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].IsRapid());
    EXPECT_FLOAT_EQ(records[0].feed, 10.0f);
    ASSERT_TRUE(Idle());

    // Refused for its missing axis: the feed stays.
    Type(wxT("G1 F900"));
    EXPECT_TRUE(h.SawMessage(wxT("message.mdi_needs_axis")));
    EXPECT_DOUBLE_EQ(h->session.defaultFeed.load(), 600.0);
    EXPECT_EQ(h->mdiEntry->GetValue(), wxT("G1 F900"));  // a refusal leaves the text
    EXPECT_EQ(h->mdiHistory->GetCount(), 1u);
}

TEST_F(MyFrameMdi, TheTorchCodesSwitchOutputOne) {
    std::size_t mark = h.PacketMark();
    Type(wxT("m3"));
    h.PumpUntil([&] { return !h.CommandsSince(mark).empty(); });
    EXPECT_EQ(h.CommandsSince(mark), std::vector<std::string>{"SetOut1 out1=1"});
    EXPECT_EQ(h->mdiHistory->GetString(0), wxT("M3"));
    mark = h.PacketMark();
    Type(wxT("M5"));
    h.PumpUntil([&] { return !h.CommandsSince(mark).empty(); });
    EXPECT_EQ(h.CommandsSince(mark), std::vector<std::string>{"SetOut1 out1=0"});
    EXPECT_FALSE(h->session.isRunning.load());
}

TEST_F(MyFrameMdi, RefusedLinesShowTheirMessageAndSendNothing) {
    struct Case {
        const char* line;
        const char* key;
        long icon;
    };
    const Case cases[] = {
        {"X10", "message.mdi_only_g0_g1", wxICON_WARNING},
        {"G2 X10 Y0 I5", "message.mdi_only_g0_g1", wxICON_WARNING},
        {"M8", "message.mdi_only_m3_m5", wxICON_WARNING},
        {"M3 M5", "message.mdi_m3_and_m5", wxICON_WARNING},
        {"M3 G0 X5", "message.mdi_mcode_alone", wxICON_INFORMATION},
        {"G0 X0 Y0", "message.mdi_same_position", wxICON_INFORMATION},
        {"(a comment only)", "message.mdi_empty_line", wxICON_WARNING},
    };
    const std::size_t mark = h.PacketMark();
    for (const Case& c : cases) {
        h.messages.clear();
        Type(wxString::FromUTF8(c.line));
        ASSERT_EQ(h.messages.size(), 1u) << c.line;
        EXPECT_EQ(h.messages[0].message, Tr(wxString::FromUTF8(c.key))) << c.line;
        EXPECT_EQ(h.messages[0].caption, Tr(wxT("caption.mdi"))) << c.line;
        EXPECT_TRUE(h.messages[0].style & c.icon) << c.line;
    }
    ASSERT_TRUE(h.WaitTicks(2));
    EXPECT_TRUE(h.CommandsSince(mark).empty());
    EXPECT_EQ(h->mdiHistory->GetCount(), 0u);
    EXPECT_FALSE(h->manualMoveSinceRun);
}

// Enter moves the focus on from the window's other entries; from the MDI entry it would reach the
// history list, which selects (and recalls) its newest line, where the next Enter runs that line.
// Real key events on the frame shown, so that the toolkit moves the focus as on the desktop.
TEST(MyFrameMdiShown, ARefusedLineKeepsTheFocusAndTheTypedTextInTheEntry) {
    framehx::XTestInput keys;
    if (!keys.Ok()) GTEST_SKIP() << keys.Why();
    framehx::HarnessOptions options;
    options.show = true;
    FrameHarness h(options);
    ASSERT_TRUE(h.ConnectSettled());
    h->programNotebook->SetSelection(1);  // the MDI page, where the operator types
    ASSERT_TRUE(h.PumpUntil([&] { return h->mdiEntry->IsShownOnScreen(); }));
    keys.MoveTo(&h.Frame());  // without a window manager the keyboard follows the pointer
    h->mdiEntry->SetFocus();
    ASSERT_TRUE(h.PumpUntil([&] { return wxWindow::FindFocus() == h->mdiEntry; }));
    const auto enter = [&](const wxString& line) {
        h->mdiEntry->ChangeValue(line);
        keys.KeyDown("Return");
        keys.KeyUp("Return");
        h.Pump();
    };
    enter(wxT("G0 X10"));
    ASSERT_TRUE(h.PumpUntil([&] { return !h->session.isRunning.load(); }));
    ASSERT_EQ(h->mdiHistory->GetCount(), 1u);
    for (const char* refused : {"G2 X10 Y0 I5", "G0 X10"}) {  // the second goes nowhere
        h.messages.clear();
        enter(wxString::FromUTF8(refused));
        ASSERT_TRUE(h.PumpUntil([&] { return !h.messages.empty(); })) << refused;
        ASSERT_TRUE(h.WaitTicks(2));
        EXPECT_EQ(wxWindow::FindFocus(), h->mdiEntry) << refused;
        EXPECT_EQ(h->mdiHistory->GetSelection(), wxNOT_FOUND) << refused;
        EXPECT_EQ(h->mdiEntry->GetValue(), wxString::FromUTF8(refused)) << refused;
    }
    EXPECT_EQ(h->mdiHistory->GetCount(), 1u);
    h.ClickConnect();
}

TEST_F(MyFrameMdi, ARunningJobAnAlarmOrNoLinkRefuseTheLine) {
    // A long move runs: a second line is refused, and a double click copies the line first.
    Type(wxT("G1 X50 F300"));
    ASSERT_TRUE(h->session.isRunning.load());
    h.messages.clear();
    h->mdiHistory->SetSelection(0);
    wxCommandEvent dclick(wxEVT_LISTBOX_DCLICK, h->mdiHistory->GetId());
    dclick.SetEventObject(h->mdiHistory);
    h->mdiHistory->HandleWindowEvent(dclick);
    EXPECT_EQ(h->mdiEntry->GetValue(), wxT("G1 X50 F300"));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].message, Tr(wxT("message.edit_program_running")));
    EXPECT_EQ(h->mdiHistory->GetCount(), 1u);

    // While paused an M code is refused; a move flushes and goes (the job test covers it).
    wxCommandEvent pause(wxEVT_BUTTON, 0);
    h->OnBtnPauseClicked(pause);
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.isPaused.load(); }));
    h.messages.clear();
    Type(wxT("M3"));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].message, Tr(wxT("message.mdi_no_mcode_paused")));

    h->needsReset = true;
    h.messages.clear();
    Type(wxT("G0 X1"));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].message, Tr(wxT("message.edit_program_running")));
    h->needsReset = false;

    h.ClickConnect();
    h.messages.clear();
    Type(wxT("G0 X1"));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].message, Tr(wxT("message.process_no_connection")));
}

TEST_F(MyFrameMdi, SelectingAHistoryLineCopiesItIntoTheEntry) {
    h->mdiHistory->Append(wxT("G0 X3"));
    h->mdiHistory->Append(wxT("G0 X4"));
    h->mdiHistory->SetSelection(1);
    wxCommandEvent select(wxEVT_LISTBOX, h->mdiHistory->GetId());
    select.SetEventObject(h->mdiHistory);
    h->mdiHistory->HandleWindowEvent(select);
    EXPECT_EQ(h->mdiEntry->GetValue(), wxT("G0 X4"));
    EXPECT_EQ(h->mdiEntry->GetInsertionPoint(), 5);
    // The Execute button runs it.
    const std::size_t mark = h.PacketMark();
    h.Click(h->btnMdiExecute);
    EXPECT_TRUE(h->session.isRunning.load());
    EXPECT_FLOAT_EQ(Records(mark, 1).at(0).x1, 4.0f);
}

TEST_F(MyFrameMdi, InInchDisplayTheLineIsReadInInches) {
    DisplayInches = true;  // the harness puts it back
    const std::size_t mark = h.PacketMark();
    Type(wxT("G1 X1 F10"));
    const std::vector<SegmentRecord> records = Records(mark, 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NEAR(records[0].x1, 25.4f, 1e-4);
    EXPECT_NEAR(h->session.defaultFeed.load(), 254.0, 1e-3);
}

TEST_F(MyFrameMdi, ADirectMoveGoesThroughTheSafeHeightAndStopsAtItsFirstFailedPiece) {
    std::size_t mark = h.PacketMark();
    ASSERT_TRUE(h->MoveToPoint(0, 0, 0, 30, 20, 1));
    EXPECT_TRUE(h->manualMoveSinceRun);
    std::vector<SegmentRecord> pieces = Records(mark, 3);
    ASSERT_EQ(pieces.size(), 3u);
    for (const SegmentRecord& r : pieces) EXPECT_TRUE(r.IsRapid());
    EXPECT_FLOAT_EQ(pieces[0].z1, 40.0f);  // the default safe height
    EXPECT_FLOAT_EQ(pieces[1].x1, 30.0f);
    EXPECT_FLOAT_EQ(pieces[1].y1, 20.0f);
    EXPECT_FLOAT_EQ(pieces[2].z1, 1.0f);

    // A travel the board cannot take (beyond a 32-bit float): the descent is not sent after it.
    h->manualMoveSinceRun = false;
    mark = h.PacketMark();
    EXPECT_FALSE(h->MoveToPoint(30, 20, 1, 1e39, 20, 1));
    ASSERT_TRUE(h.WaitTicks(2));
    EXPECT_EQ(h.Sim().Record().CountOf(PacketType::LoadSegment, mark), 1u);
    EXPECT_TRUE(h->manualMoveSinceRun);
    bool warned = false;
    for (const wxString& w : h.Warnings())
        if (w.StartsWith(Tr(wxT("log.segment_send_error")).BeforeFirst('%'))) warned = true;
    EXPECT_TRUE(warned);

    // Disconnected: nothing, and the flag stays as it was.
    h.ClickConnect();
    h->manualMoveSinceRun = false;
    EXPECT_FALSE(h->MoveToPoint(0, 0, 0, 5, 5, 0));
    EXPECT_FALSE(h->manualMoveSinceRun);
}

}  // namespace
