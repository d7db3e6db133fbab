// The main window under test: a temporary working folder with a chosen "settings.ini", the board
// simulator in process on a free loopback port (the settings point the console at it), the frame
// built as the console builds it, its dialogs answered through the seams, and helpers to click,
// type, pump the event loop until a condition holds, fire timers and read what the board got.
//
// One harness per test case; the frame is destroyed (not closed) at the end unless a test closed
// it. Waits are bounds against a hang, left as soon as the condition holds.
#pragma once

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/string.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/LogChannels.h"
#include "core/window/DialogSeams.h"
#include "job/MyFrame.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FakeInputDevices.h"
#include "tools/boardsim/BoardSimulator.h"
#include "ui/FlatButton.h"
#include "ui/FlatSlider.h"
#include "ui/GcodeListBox.h"

namespace framehx {

inline constexpr std::chrono::milliseconds kBound{20000};

struct MessageBox {
    wxString message;
    wxString caption;
    long style = 0;
};

struct HarnessOptions {
    // Lines added to the settings file the harness writes (after the connection keys and the axis
    // steps that make it complete). Ignored when `noSettingsFile` is set.
    std::string extraSettings;
    // No "settings.ini" at all: the console starts from its defaults.
    bool noSettingsFile = false;
    // The simulator runs (on its own clock, `timeScale` simulated ms per wall ms).
    bool simulator = true;
    double timeScale = 1.0;
    // Show the frame (needed for focus, navigation and screenshots).
    bool show = false;
    // The board address the settings file names (the simulator's port goes with it).
    std::string settingsAddress = "127.0.0.1";
    // The keyboards and pendants the frame's remote reader finds (never this machine's own);
    // without them one keyboard nobody types on, so the reader has the keys. An empty world is a
    // system where no keyboard can be read: the window's own keys act then.
    std::shared_ptr<fakeinput::FakeInputWorld> inputDevices;
};

// The options with these lines added to the settings file.
inline HarnessOptions WithSettings(const std::string& extra) {
    HarnessOptions options;
    options.extraSettings = extra;
    return options;
}

// The options of a job's tests: a safe height of 5 mm (the file ends in its [Motion] group), the
// simulator at `timeScale`.
inline HarnessOptions JobOptions(double timeScale = 1.0) {
    HarnessOptions options = WithSettings("SafeZMm=5\n");
    options.timeScale = timeScale;
    return options;
}

class FrameHarness {
public:
    explicit FrameHarness(const HarnessOptions& options = {});
    ~FrameHarness();
    FrameHarness(const FrameHarness&) = delete;
    FrameHarness& operator=(const FrameHarness&) = delete;

    MyFrame& Frame() { return *frame_; }
    MyFrame* operator->() { return frame_; }
    bool FrameAlive() const { return frameRef_.get() != nullptr; }
    boardsim::BoardSimulator& Sim() { return *sim_; }
    const std::filesystem::path& Dir() const { return dir_.Path(); }

    // ---- the event loop
    // Processes what is pending (events, deferred calls, idle) a few times.
    void Pump();
    // Pumps until `done` holds or the bound passes; the result of `done` at the end.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = kBound);
    // The timer's event, now (the timer itself keeps running or not as it was).
    void FireTimer(wxTimer* timer);

    // ---- controls
    // A button event from the control, as a click sends it.
    void Click(wxWindow* control);
    // A click as the operator makes it: the left button pressed and released over the middle of
    // the control (a flat button sends its button event from these).
    void MouseClick(wxWindow* control);
    // The same without the pump after it: what the click's handler left is read before a queued
    // event (a status tick) can change it.
    void MouseClickUnpumped(wxWindow* control);
    // The left button pressed, or released, over the middle of the control, then a pump (a held
    // jog button).
    void MouseDown(wxWindow* control);
    void MouseUp(wxWindow* control);
    // Sets the box as a click would and sends its check-box event.
    void Check(wxCheckBox* box, bool checked);
    // The window with that name below the frame (depth first), or null.
    wxWindow* FindByName(const wxString& name);
    // Sets the text without events, then sends the Enter the hook would produce.
    void TypeAndEnter(wxTextCtrl* entry, const wxString& text);
    // Sets the text as typing does (the entry's text event follows), without Enter.
    void TypeText(wxTextCtrl* entry, const wxString& text);
    // Moves the slider to the snapped value as a drag does: its slider event follows, and nothing
    // when the value does not change.
    void SlideTo(FlatSlider* slider, std::int32_t value);
    // A char-hook key event on `target` (a notebook, an entry, the frame); true when the key went
    // on (was skipped) past the handlers.
    bool SendCharHook(wxWindow* target, int keyCode);

    // ---- the frame's handlers and the remote, as their events reach them (not pumped: what the
    // handler left is read before a queued event can change it)
    // The handler called as its button's click calls it.
    void CallHandler(void (MyFrame::*handler)(wxCommandEvent&));
    // A key of the remote keyboard `device`, as its reader delivers it.
    void RemoteKey(wxEventType type, int code, const wxString& device);

    // ---- the simulated board as it stands now
    bool BoardMoving();
    std::array<double, 4> BoardPosition();
    bool BoardOutput(int output);

    // ---- dialogs
    // Answers of the next message boxes, in order; without one a box gets wxOK, or wxNO when it
    // asks yes or no.
    std::deque<int> messageAnswers;
    std::vector<MessageBox> messages;
    // Runs while a message box is open, before it is answered (what the window does meanwhile).
    std::function<void(const MessageBox&)> onMessage;
    // Answers of the next file dialogs (nullopt: cancelled); without one a dialog is cancelled.
    std::deque<std::optional<wxString>> fileAnswers;
    std::vector<FileDialogRequest> fileRequests;
    // Answers of the next single-choice dialogs (nullopt: cancelled); without one it is cancelled.
    std::deque<std::optional<int>> choiceAnswers;
    std::vector<SingleChoiceRequest> choiceRequests;
    // Whether a message box with exactly this text was shown.
    bool SawMessageText(const wxString& text) const;
    // Answers of the next message dialogs with buttons of their own (wxID_YES, wxID_NO,
    // wxID_CANCEL); without one a dialog is cancelled.
    std::deque<int> dialogAnswers;
    std::vector<MessageDialogRequest> dialogRequests;
    // Answers of the next text-entry dialogs (nullopt: cancelled); without one it is cancelled.
    std::deque<std::optional<wxString>> textAnswers;
    std::vector<TextEntryRequest> textRequests;
    // Progress dialogs: the requests, every value an open one was set to, how many were closed.
    // `progressAnswer` gets each value and decides whether the operator goes on (true) or
    // cancelled; without it every update goes on.
    std::vector<ProgressDialogRequest> progressRequests;
    std::vector<int> progressValues;
    int progressClosed = 0;
    std::function<bool(int value)> progressAnswer;
    // Keys (captions and texts) of the message boxes shown so far, as "caption: message" in Tr form.
    bool SawMessage(const wxString& messageKey) const;
    // Toolkit warnings (WarnAndLog) after the pending thread messages were flushed.
    const std::vector<wxString>& Warnings();

    // ---- the link
    // Pumps until `count` more statuses have reached the status tick.
    bool WaitTicks(int count);
    // Opens the frame's client to the simulator, marks the session connected and starts its
    // threads, as a connect does once the board answered. True when the first statuses reached
    // the status tick.
    bool ConnectSession();
    // The Connect button's handler, called directly (MouseClick on btnConnect takes the button's
    // own path).
    void ClickConnect();
    // ClickConnect, then waits until the board has the connect's last packet and two statuses
    // have ticked, so a later packet mark starts after everything the connect sent. True when
    // connected.
    bool ConnectSettled();
    // Packets the simulator received since `mark` (BoardRecord::Mark()).
    std::vector<boardsim::PacketRecord> PacketsSince(std::size_t mark);
    std::size_t PacketMark();
    // What the board received since `mark` other than status requests (and the diagnostics
    // requests the status poll sends with them during a job), one text per packet:
    // the type's name and, where it has them, its decoded fields ("SetOut1 out1=0").
    std::vector<std::string> CommandsSince(std::size_t mark);
    // The same from the first `first` on, once at least `count` are there (or the bound passed):
    // a packet a worker thread sent before a click may land after the mark.
    std::vector<std::string> CommandsFrom(std::size_t mark, const std::string& first, std::size_t count);
    // The segment records (LoadSegment and SegmentBatch) the board received since `mark`, in order.
    std::vector<SegmentRecord> SegmentRecordsSince(std::size_t mark);

    // ---- the program
    // Writes `text` as "job.nc" in the case's folder and loads it as the operator would; true once
    // loaded and a status has ticked (a load stops and resets the board: its packets are in by then).
    bool LoadProgram(const std::string& text);
    // The frame's LoadGcodeFile, then WaitProgramLoaded: true when the load started and ended.
    bool LoadFile(const wxString& path);
    // Pumps until no program load runs (the worker's result installed or refused); true then.
    bool WaitProgramLoaded();

    // ---- the end
    // Closes the frame as the window manager would (`force`: the close cannot be vetoed) and
    // pumps until it is gone or the close was vetoed. True when the frame was destroyed.
    bool CloseFrame(bool force = false);

private:
    HarnessOptions options_;
    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ScopedChdir> chdir_;
    std::unique_ptr<boardsim::BoardSimulator> sim_;
    std::unique_ptr<testsupport::WarningCapture> warnings_;
    MyFrame* frame_ = nullptr;
    wxWindowRef frameRef_;
};

// DiagLog on in the case's folder while it lives; Text() closes (and so flushes) the file.
class DiagLogOn {
public:
    explicit DiagLogOn(FrameHarness& h) : path_(h.Dir() / "Zelka_DiagLog.txt") { DiagLog.SetOption(true); }
    ~DiagLogOn() { DiagLog.SetOption(false); }
    DiagLogOn(const DiagLogOn&) = delete;
    DiagLogOn& operator=(const DiagLogOn&) = delete;
    std::string Text() {
        DiagLog.SetOption(false);
        return testsupport::ReadFile(path_);
    }

private:
    std::filesystem::path path_;
};

// The notebook's page captions in order.
std::vector<wxString> PageCaptions(wxAuiNotebook* notebook);

// Runs toolkit assertions as test failures while it lives.
class AssertionsFail {
public:
    AssertionsFail();
    ~AssertionsFail();

private:
    void* previous_;
};

}  // namespace framehx
