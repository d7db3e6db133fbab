// The loaded G-code program on the main window: open, edit in an external editor, close, the
// program list's selection, and the program walk that turns the loaded blocks into segments.
//
// Everything runs on the UI thread except BuildMotionProgram, which the plan thread and the plan
// test call, and the load's worker. A load stops the board and empties the segment buffer at the
// click (what is no regular file is refused before that); the worker parses the file and builds
// the list's rows and the drawing list from its own data (no lock, no window), then posts
// FinishProgramLoad, which installs the result unless the window closes or a job started
// meanwhile. While a load runs the busy cursor shows and what the load replaces cannot be run,
// edited or closed. positionMutex guards gcodeBlocks, currentLine and the tool position and is
// held only for copies and replacements, never across a parse, a dialog or the editor; segMutex
// is taken (inside the session) only for the buffer reset of a load.
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/DisplayUnits.h"
#include "core/LogChannels.h"
#include "core/UiTextFormat.h"
#include "core/UiTexts.h"
#include "core/window/DialogSeams.h"
#include "core/window/ModalWait.h"
#include "core/window/UiTextControls.h"
#include "job/AxisTriples.h"
#include "job/MyFrame.h"
#include "motion/GcodeParser.h"
#include "motion/SegmentBuilder.h"
#include "platform/ChildProcess.h"
#include "platform/FileReader.h"
#include "ui/GcodeListBox.h"
#include "ui/logic/ProgramLoad.h"

namespace {

std::string ProgramText(const std::vector<GcodeBlock>& blocks) {
    std::string text;
    std::size_t size = 0;
    for (const GcodeBlock& b : blocks) size += b.rawLine.size() + 1;
    text.reserve(size);
    for (const GcodeBlock& b : blocks) {
        text += b.rawLine.view();
        text += '\n';
    }
    return text;
}

// The whole file, or nullopt when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const wxString& path) {
    std::FILE* file = std::fopen(path.utf8_string().c_str(), "rb");
    if (!file) return std::nullopt;
    std::string text;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return std::nullopt;
    return text;
}

// Runs the editor on `path` and waits until it ends. The window repaints meanwhile but takes no
// input. False when the editor could not be started.
bool RunEditorAndWait(const wxString& path, std::string& error) {
    std::vector<std::string> argv =
        ExternalEditorCommand(std::getenv("VISUAL"), std::getenv("EDITOR"), &ProgramOnPath);
    if (argv.empty()) {
        error = "no editor found (set VISUAL or EDITOR)";
        return false;
    }
    argv.push_back(path.utf8_string());
    ChildProcess editor;
    if (!editor.Start(argv, error)) return false;
    wxWindowDisabler noInput;
    const ModalWaitScope modal;
    while (!editor.Poll()) {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

void MyFrame::OnBtnOpenFile(wxCommandEvent&) {
    if (RefuseWhileProgramLoads()) return;
    FileDialogRequest request;
    request.title = Tr(wxT("dialog.open_gcode_file.title"));
    request.wildcard = Tr(wxT("dialog.open_gcode_file.filter"));
    request.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    request.name = wxT("filedlg");
    const std::optional<wxString> path = ShowFileDialog(this, request);
    if (path) LoadGcodeFile(*path);
}

bool MyFrame::LoadGcodeFile(const wxString& path) {
    // The feed thread reads the buffer this replaces.
    if (JobBusy()) {
        ShowMessageKey(this, wxT("message.load_program_running"), wxT("caption.program_running"),
                       wxOK | wxICON_WARNING);
        return false;
    }
    if (RefuseWhileProgramLoads()) return false;
    // A pipe or a device may never end, and a load cannot be cancelled: refused before anything
    // changes. A name that does not exist goes on to the load, which says it cannot be read.
    if (IsNonRegularFile(path.utf8_string())) {
        ShowMessageKey(this, wxT("message.program_not_regular_file"), wxT("caption.file_error"),
                       wxOK | wxICON_WARNING);
        return false;
    }
    // A plan still being computed belongs to the program this load replaces.
    session.BumpJobGeneration();
    session.HaltFeeding();
    session.isRunning.exchange(false);
    session.isPaused.exchange(false);
    ClearPendingCommands();
    if (session.connected.load()) {
        session.client.SendSetOut1(false);
        ArcLog.Write("ARC", "StopMotion/Reset -> torch OFF");
        session.client.SendSimpleCommand(PacketType::StopMotion);
        session.client.SendSimpleCommand(PacketType::ResetController);
    }
    torchOn = false;
    session.ClearProgram();

    const std::uint64_t serial = ++programLoadSerial;
    programLoadPath = path;
    programLoadCursor.emplace();
    programLoad =
        std::make_unique<ProgramLoadWorker>(path.utf8_string(), [this, serial, hook = programLoadReadyHook] {
            if (hook) hook();
            CallAfter(&MyFrame::FinishProgramLoad, serial);
        });
    return true;
}

bool MyFrame::RefuseWhileProgramLoads() {
    if (!programLoad) return false;
    const wxBusyCursorSuspender arrow;  // the box takes an answer now
    ShowMessageKey(this, wxT("message.program_loading"), wxT("caption.file_in_use"), wxOK | wxICON_WARNING);
    return true;
}

void MyFrame::FinishProgramLoad(std::uint64_t serial) {
    // The close joins the worker and drops its result itself.
    if (session.closing.load() || !programLoad || serial != programLoadSerial) return;
    std::optional<LoadedProgram> loaded = programLoad->Take();
    programLoad.reset();
    programLoadCursor.reset();
    if (!loaded) return;
    // A job started while the file was read (an MDI line) keeps its program.
    if (JobBusy()) {
        ShowMessageKey(this, wxT("message.load_program_running"), wxT("caption.program_running"),
                       wxOK | wxICON_WARNING);
        return;
    }
    const bool problems = loaded->parser.ReportProblems();
    std::vector<GcodeBlock> replaced;  // freed after the lock
    {
        const std::lock_guard lock(positionMutex);
        replaced.swap(gcodeBlocks);
        gcodeBlocks = std::move(loaded->blocks);
        currentLine = 0;
        if (loaded->firstFeed) session.defaultFeed = *loaded->firstFeed;
    }
    ShowProgram(std::move(loaded->rows), std::move(loaded->paths));
    ShowFeedValue(std::max(feedOverridePct / 100.0, 0.01) * session.defaultFeed.load());
    const wxString fileName = wxFileName(programLoadPath).GetFullName();
    if (fileNameLabel) fileNameLabel->SetLabel(fileName);
    if (previewPanel) previewPanel->Refresh();

    if (!problems && loaded->parser.usedInches && !DisplayInches) {
        DiagLog.Write("UNITS",
                      "G20 program loaded with the app in mm: " + std::string(fileName.utf8_string()));
        ShowMessageKey(this, wxT("message.file_in_inches"), wxT("caption.file_in_inches"),
                       wxOK | wxICON_INFORMATION);
    }
}

void MyFrame::ShowLoadedProgram() {
    std::shared_ptr<const ProgramRows> rows;
    {
        const std::lock_guard lock(positionMutex);
        rows = std::make_shared<const ProgramRows>(gcodeBlocks);
    }
    ShowProgram(std::move(rows), PreviewPaths{});
}

void MyFrame::ShowProgram(std::shared_ptr<const ProgramRows> rows, PreviewPaths paths) {
    ClearPreviewCache();
    previewPaths = std::move(paths);
    ++programRevision;
    if (gcodeList) gcodeList->SetRows(std::move(rows));
}

void MyFrame::EditGcodeInNotepad(wxCommandEvent&) {
    std::vector<GcodeBlock> blocks;
    {
        const std::lock_guard lock(positionMutex);
        blocks = gcodeBlocks;
    }
    if (blocks.empty()) return;
    if (RefuseWhileProgramLoads()) return;
    if (JobBusy()) {
        ShowMessageKey(this, wxT("message.edit_program_running"), wxT("caption.program_running"),
                       wxOK | wxICON_WARNING);
        return;
    }
    const std::string text = ProgramText(blocks);

    wxString tempPath;
    bool written = false;
    {
        wxLogNull quiet;  // failures are reported below, not as toolkit error boxes
        wxFile file;
        tempPath = wxFileName::CreateTempFileName(wxFileName::GetTempDir() + wxT("/Zelka_Gcode_"), &file);
        if (!tempPath.empty() && file.IsOpened())
            written = file.Write(text.data(), text.size()) == text.size() && file.Flush() && file.Close();
    }
    auto removeTemp = [&tempPath] {
        wxLogNull quiet;
        if (!tempPath.empty() && wxFileExists(tempPath)) wxRemoveFile(tempPath);
    };
    // A short write would come back as a shorter program: keep the old one instead.
    if (!written) {
        ShowMessageKey(this, wxT("message.temp_file_create_failed"), wxT("caption.file_error"),
                       wxOK | wxICON_ERROR);
        removeTemp();
        return;
    }

    std::string launchError;
    if (!RunEditorAndWait(tempPath, launchError)) {
        DiagLog.Write("AVISO", "editor: " + launchError);
        ShowMessageKey(this, wxT("message.editor_launch_failed"), wxT("caption.file_error"),
                       wxOK | wxICON_ERROR);
        removeTemp();
        return;
    }

    // The event loop ran while the editor was open: a job may have started meanwhile, with the
    // program it was started on.
    if (JobBusy()) {
        ShowMessageKey(this, wxT("message.edit_program_running"), wxT("caption.program_running"),
                       wxOK | wxICON_WARNING);
        removeTemp();
        return;
    }

    const std::optional<std::string> edited = ReadWholeFile(tempPath);
    if (!edited) {
        WarnAndLog(Tr(wxT("log.temp_file_read_failed")));
    } else {
        GcodeParser parser;
        std::vector<GcodeBlock> parsed = parser.ParseString(*edited);
        parser.ReportProblems();
        {
            const std::lock_guard lock(positionMutex);
            gcodeBlocks = std::move(parsed);
            currentLine = 0;
        }
        ShowLoadedProgram();
        if (previewPanel) previewPanel->Refresh();
    }
    removeTemp();
}

void MyFrame::OnBtnCloseFile(wxCommandEvent&) {
    if (RefuseWhileProgramLoads()) return;
    if (session.isRunning.load()) {
        ShowMessageKey(this, wxT("message.file_close_running"), wxT("caption.file_in_use"),
                       wxOK | wxICON_WARNING);
        return;
    }
    bool empty;
    {
        const std::lock_guard lock(positionMutex);
        empty = gcodeBlocks.empty();
    }
    if (empty) {
        ShowMessageKey(this, wxT("message.no_file_loaded"), wxT("caption.no_file"),
                       wxOK | wxICON_INFORMATION);
        return;
    }
    if (ShowMessageKey(this, wxT("message.confirm_close_file"), wxT("caption.confirm_close"),
                       wxYES_NO | wxICON_QUESTION) != wxYES)
        return;
    {
        const std::lock_guard lock(positionMutex);
        gcodeBlocks.clear();
        currentLine = 0;
    }
    ShowLoadedProgram();
    session.isRunning.exchange(false);
    session.isPaused.exchange(false);
    session.stop.exchange(false);
    if (fileNameLabel) {
        fileNameLabel->SetLabel(wxString());
        fileNameLabel->Refresh();
    }
    if (previewPanel) previewPanel->Refresh();
}

void MyFrame::OnGcodeLineSelected(wxCommandEvent&) {
    if (!gcodeList) return;
    const int row = gcodeList->GetSelection();
    if (row == wxNOT_FOUND) return;
    selectedLine = row;
    gcodeList->SetSelection(row);
    if (lineEntry) lineEntry->ChangeValue(wxString::Format("%d", row));
    Refresh();
    if (previewPanel) previewPanel->Update();
}

std::vector<MotionSegment> MyFrame::BuildMotionProgram(const std::optional<Point3>& start,
                                                       std::int32_t* arcEndOffBlock) {
    std::vector<GcodeBlock> blocks;
    double x, y, z;
    MotionFeedState feed;
    {
        const std::lock_guard lock(positionMutex);
        blocks = gcodeBlocks;
        x = start ? start->x : machineX;
        y = start ? start->y : machineY;
        z = start ? start->z : machineZ;
        feed.feedMode = session.feedMode.load();
        feed.defaultFeed = session.defaultFeed.load();
        feed.feedFactor = session.feedFactor.load();
    }
    SegmentBuildResult result = BuildSegments(blocks, x, y, z, feed, 0.0, AxisMaxSpeedsNow());
    if (arcEndOffBlock) *arcEndOffBlock = result.firstArcEndOffBlock;
    // Its last chord would jump straight to the arc's end: nothing of it runs.
    if (result.firstArcEndOffBlock > 0) return {};
    if (result.firstG95Block > 0) WarnAndLog(TrFormat(wxT("log.g95_not_supported"), result.firstG95Block));
    {
        const std::lock_guard lock(positionMutex);
        session.feedMode = result.feedMode;
        session.defaultFeed = result.defaultFeed;
        session.feedFactor = result.feedFactor;
    }
    return std::move(result.segments);
}
