// The path trace on the main window: the trace button on and off with its blinking lamp, the
// points from the tool's position, the end of a trace (export as DXF, discard, keep tracing)
// with its dialogs answered, the refusal during a job, and the remote keys' operations.
#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <filesystem>
#include <string>

#include "core/UiTexts.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"

namespace {

using framehx::FrameHarness;
namespace fs = std::filesystem;

// The tests below share this fixture. They move the tool by writing the machine position, work the
// trace through the button or the frame's own methods, and then read back the frame's points, its
// tracing flag and the requests the harness recorded.
class PathTrace : public testing::Test {
protected:
    // Stands in for the board's position reports: AddTracePoint takes its point from these
    // coordinates. The lock is let go on return, so the calls that follow are free to take the
    // mutex themselves.
    void MoveTool(double x, double y) {
        const std::lock_guard lock(h->positionMutex);
        h->machineX = x;
        h->machineY = y;
    }
    // Starts a trace and adds three points: four in all.
    void TraceFourPoints() {
        // The click itself lays down the start point, which is why three added points make four.
        // The helper returns void because the ASSERT macros need that.
        h.Click(h->btnTrace);
        ASSERT_TRUE(h->tracing);
        MoveTool(120.5, 0);
        h->AddTracePoint();
        MoveTool(120.5, 80.25);
        h->AddTracePoint();
        MoveTool(-3.125, 40);
        h->AddTracePoint();
        ASSERT_EQ(h->tracePoints.size(), 4u);
    }
    std::string Path(const char* name) { return (h.Dir() / name).string(); }

    // Built anew for each test, so the counts of dialogs and messages start from zero. "h." is the
    // harness, "h->" reaches the frame it holds.
    FrameHarness h;
};

TEST_F(PathTrace, ATraceStartsAtTheOriginAndExportsItsPointsAsDxf) {
    TraceFourPoints();
    EXPECT_TRUE(h->btnTrace->IsBlinking());
    EXPECT_EQ(h->tracePoints.front(), (PreviewPoint{0, 0}));
    EXPECT_EQ(h->tracePoints.back(), (PreviewPoint{-3.125, 40}));

    // Both answers must be in place before the click, because the question and the save dialog are
    // answered within it.
    h.dialogAnswers = {wxID_YES};
    h.fileAnswers = {wxString::FromUTF8(Path("trazado.dxf"))};
    h.Click(h->btnTrace);
    // Checked fatally, since the reference taken next needs an element to exist.
    ASSERT_EQ(h.dialogRequests.size(), 1u);
    const MessageDialogRequest& ask = h.dialogRequests[0];
    EXPECT_EQ(ask.message, Tr(wxT("message.trace_exit")));
    EXPECT_EQ(ask.caption, Tr(wxT("caption.export_trace")));
    EXPECT_EQ(ask.style, wxYES_NO | wxCANCEL | wxICON_QUESTION);
    EXPECT_EQ(ask.yesLabel, Tr(wxT("button.trace_export")));
    EXPECT_EQ(ask.noLabel, Tr(wxT("button.trace_discard")));
    EXPECT_EQ(ask.cancelLabel, Tr(wxT("button.trace_continue")));
    ASSERT_EQ(h.fileRequests.size(), 1u);
    EXPECT_EQ(h.fileRequests[0].name, wxT("filedlg"));
    EXPECT_EQ(h.fileRequests[0].defaultFile, wxT("trazado.dxf"));
    EXPECT_EQ(h.fileRequests[0].title, Tr(wxT("dialog.export_trace.title")));
    EXPECT_EQ(h.fileRequests[0].wildcard, Tr(wxT("dialog.export_trace.filter")));
    EXPECT_EQ(h.fileRequests[0].style, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);

    EXPECT_FALSE(h->tracing);
    EXPECT_FALSE(h->btnTrace->IsBlinking());
    EXPECT_EQ(h->tracePoints.size(), 4u);  // still drawn
    const std::string dxf = testsupport::ReadFile(Path("trazado.dxf"));
    std::size_t vertices = 0;
    // The newlines on both sides make this match whole lines only, so each hit is one vertex
    // record.
    for (std::size_t at = dxf.find("\nVERTEX\n"); at != std::string::npos;
         at = dxf.find("\nVERTEX\n", at + 1))
        ++vertices;
    EXPECT_EQ(vertices, 4u);
    // Points go out in the order they were added, with four decimals: the start point, then 120.5
    // as 120.5000.
    EXPECT_NE(dxf.find("0\nVERTEX\n8\n0\n10\n0.0000\n20\n0.0000\n30\n0.0\n0\nVERTEX\n8\n0\n10\n120.5000\n"),
              std::string::npos);
    // The minimum is taken per axis: X -3.125 comes from the last point and Y 0 from the first
    // two, so no single point is the corner.
    EXPECT_NE(dxf.find("9\n$EXTMIN\n10\n-3.1250\n20\n0.0000\n"), std::string::npos);

    // The next click clears the drawn trace without starting one; the one after starts anew.
    h.Click(h->btnTrace);
    EXPECT_FALSE(h->tracing);
    EXPECT_TRUE(h->tracePoints.empty());
    h.Click(h->btnTrace);
    EXPECT_TRUE(h->tracing);
    // The tool still stands at (-3.125, 40), so this also shows that a trace starts at the origin
    // and not at the tool.
    EXPECT_EQ(h->tracePoints, (std::vector<PreviewPoint>{{0, 0}}));
    // Still the one question from the export: neither clearing nor starting asks anything.
    EXPECT_EQ(h.dialogRequests.size(), 1u);
}

struct EndCase {
    const char* name;
    int answer;        // of the export question
    const char* file;  // the save dialog's answer (null: cancelled)
    bool tracingAfter;
    std::size_t pointsAfter;
    // A text key, not the text itself; null means that no message at all may appear.
    const char* message;  // shown after, or null
};

class PathTraceEnd : public PathTrace, public testing::WithParamInterface<EndCase> {};

TEST_P(PathTraceEnd, EndsOrGoesOnAsTheOperatorChose) {
    const EndCase& c = GetParam();
    TraceFourPoints();
    // A copy, so that a trace that goes on is compared point by point and not only by its count.
    const std::vector<PreviewPoint> before = h->tracePoints;
    h.dialogAnswers = {c.answer};
    if (c.file) h.fileAnswers = {wxString::FromUTF8(Path(c.file))};
    h.Click(h->btnTrace);
    EXPECT_EQ(h->tracing, c.tracingAfter);
    EXPECT_EQ(h->btnTrace->IsBlinking(), c.tracingAfter);
    EXPECT_EQ(h->tracePoints.size(), c.pointsAfter);
    if (c.tracingAfter) {
        EXPECT_EQ(h->tracePoints, before);
    }
    if (c.message) {
        EXPECT_TRUE(h.SawMessage(wxString::FromUTF8(c.message)));
        ASSERT_FALSE(h.messages.empty());
        EXPECT_EQ(h.messages.back().caption, Tr(wxT("caption.export_trace")));
        EXPECT_EQ(h.messages.back().style, wxOK | wxICON_ERROR);
    } else {
        EXPECT_TRUE(h.messages.empty());
    }
}

// Only Discard ends the trace. WriteFails names a folder that the test never creates, so the file
// cannot be opened.
INSTANTIATE_TEST_SUITE_P(Answers, PathTraceEnd,
                         testing::Values(EndCase{"Discard", wxID_NO, nullptr, false, 0, nullptr},
                                         EndCase{"KeepTracing", wxID_CANCEL, nullptr, true, 4, nullptr},
                                         EndCase{"SaveCancelled", wxID_YES, nullptr, true, 4, nullptr},
                                         EndCase{"WriteFails", wxID_YES, "missing/trazado.dxf", true, 4,
                                                 "message.export_trace_failed"}),
                         [](const testing::TestParamInfo<EndCase>& param) {
                             return std::string(param.param.name);
                         });

// An export over an earlier drawing that fails part-way (a full disk) leaves that drawing whole,
// tells the operator and keeps tracing.
TEST_F(PathTrace, AnExportThatFailsPartWayKeepsTheEarlierDrawing) {
    testsupport::WriteFile(Path("trazado.dxf"), "0\nEOF\n");
    TraceFourPoints();
    h.dialogAnswers = {wxID_YES};
    h.fileAnswers = {wxString::FromUTF8(Path("trazado.dxf"))};
    {
        // Each vertex record takes about 40 bytes, so four of them pass 64 bytes and the write
        // breaks off part-way. The block ends the limit before the checks run.
        const testsupport::ScopedFileSizeLimit full(64);
        h.Click(h->btnTrace);
    }
    EXPECT_TRUE(h.SawMessage(wxT("message.export_trace_failed")));
    EXPECT_TRUE(h->tracing);
    EXPECT_EQ(h->tracePoints.size(), 4u);
    EXPECT_EQ(testsupport::ReadFile(Path("trazado.dxf")), "0\nEOF\n");
    for (const fs::directory_entry& entry : fs::directory_iterator(h.Dir())) {
        const std::string name = entry.path().filename().string();
        // Fails on a leftover whose name begins with the drawing's, such as trazado.dxf with a
        // suffix; other files in the folder are ignored.
        EXPECT_TRUE(name == "trazado.dxf" || name.rfind("trazado.dxf", 0) != 0) << name << " stays behind";
    }
}

TEST_F(PathTrace, OnlyTheStartPointIsDroppedWithoutAsking) {
    h.Click(h->btnTrace);
    // With one point there is nothing to export, so the second click ends the trace at once.
    h.Click(h->btnTrace);
    EXPECT_FALSE(h->tracing);
    EXPECT_TRUE(h->tracePoints.empty());
    EXPECT_TRUE(h.dialogRequests.empty());
}

TEST_F(PathTrace, NoStartWhileAJobRunsOrIsPausedButAlwaysAnEnd) {
    // One flag is set at a time, so each must refuse the start by itself; the two refusals give
    // the two messages counted below.
    for (const bool paused : {false, true}) {
        h->session.isRunning = !paused;
        h->session.isPaused = paused;
        h.Click(h->btnTrace);
        EXPECT_FALSE(h->tracing);
        EXPECT_TRUE(h->tracePoints.empty());
    }
    ASSERT_EQ(h.messages.size(), 2u);
    EXPECT_TRUE(h.SawMessage(wxT("message.trace_only_idle")));
    EXPECT_EQ(h.messages[0].caption, Tr(wxT("caption.program_running")));
    EXPECT_EQ(h.messages[0].style, wxOK | wxICON_WARNING);

    h->session.isRunning = false;
    h->session.isPaused = false;
    TraceFourPoints();
    // The job begins only after the trace did: the refusal covers starting, and a trace already
    // open can still be ended.
    h->session.isRunning = true;
    h.dialogAnswers = {wxID_NO};
    h.Click(h->btnTrace);
    EXPECT_FALSE(h->tracing);
    EXPECT_EQ(h.dialogRequests.size(), 1u);
}

TEST_F(PathTrace, TheRemoteKeysOperations) {
    TraceFourPoints();
    const std::uint64_t revision = h->traceRevision;
    h->RemoveLastTracePoint();
    EXPECT_EQ(h->tracePoints.size(), 3u);
    EXPECT_EQ(h->tracePoints.back(), (PreviewPoint{120.5, 80.25}));
    h->RemoveLastTracePoint();
    h->RemoveLastTracePoint();
    // Four points less three removals leave the start point, and this fourth call changes nothing.
    h->RemoveLastTracePoint();  // never the start point
    EXPECT_EQ(h->tracePoints, (std::vector<PreviewPoint>{{0, 0}}));
    // Only growth is required, not a step per call.
    EXPECT_GT(h->traceRevision, revision);
    MoveTool(7, 8);
    h->AddTracePoint();
    // The tool has not moved, yet the point is added again: the start plus two equal points make
    // three.
    h->AddTracePoint();
    EXPECT_EQ(h->tracePoints.size(), 3u);
    h->ResetTrace();
    // A reset goes back to the origin although the tool is at (7, 8), and tracing stays on.
    EXPECT_EQ(h->tracePoints, (std::vector<PreviewPoint>{{0, 0}}));
    EXPECT_TRUE(h->tracing);
}

}  // namespace
