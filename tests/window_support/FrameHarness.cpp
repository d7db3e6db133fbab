/*
 * Runs one real main window inside the test process against a simulated board. The constructor
 * must finish the folder, settings file, simulator and dialog hooks before it creates the frame,
 * and the destructor waits for the frame to go before it takes them down. Each scripted dialog
 * hook records its request, then takes the next queued answer. Input helpers build toolkit events
 * by hand and send them straight to a control, and the waits drive the event loop from the test's
 * own thread. Checks on the link take a mark in the simulator's packet record, act, then read what
 * came after the mark.
 */
#include "tests/window_support/FrameHarness.h"

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <set>
#include <thread>

#include "core/DisplayUnits.h"
#include "core/UiLanguage.h"
#include "core/UiTexts.h"
#include "core/window/ConfigFileDialog.h"
#include "core/window/UiTextControls.h"
#include "job/CncRemote.h"
#include "link/Ipv4Text.h"

namespace framehx {

namespace {

// ADD_FAILURE is not fatal, so the test is marked failed but runs on past the assertion.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE() << "toolkit assertion " << cond.utf8_string() << " (" << msg.utf8_string() << ") in "
                  << func.utf8_string() << " at " << file.utf8_string() << ":" << line;
}

// A progress dialog that records its values into the harness and answers from its hook.
class RecordingProgressDialog : public ProgressDialogSeam {
public:
    explicit RecordingProgressDialog(FrameHarness& harness) : harness_(harness) {}
    // Closes here too, so a dialog that is dropped without a Close still counts as closed, while
    // one that was closed first is not counted twice.
    ~RecordingProgressDialog() override { Close(); }
    bool Update(int value, const wxString&) override {
        // Stored before the hook is asked, so the value that cancels is in the list as well: a
        // hook that refuses 50 leaves 50 as the last recorded value.
        harness_.progressValues.push_back(value);
        return !harness_.progressAnswer || harness_.progressAnswer(value);
    }
    void Close() override {
        if (!closed_) ++harness_.progressClosed;
        closed_ = true;
    }

private:
    FrameHarness& harness_;
    bool closed_ = false;
};

}  // namespace

std::vector<wxString> PageCaptions(wxAuiNotebook* notebook) {
    std::vector<wxString> captions;
    for (size_t i = 0; i < notebook->GetPageCount(); ++i) captions.push_back(notebook->GetPageText(i));
    return captions;
}

// Each object remembers the handler it replaced, so nested ones must end in reverse order for the
// first handler to come back.
AssertionsFail::AssertionsFail() : previous_(reinterpret_cast<void*>(wxSetAssertHandler(&FailOnAssert))) {}

AssertionsFail::~AssertionsFail() {
    wxSetAssertHandler(reinterpret_cast<wxAssertHandler_t>(previous_));
}

FrameHarness::FrameHarness(const HarnessOptions& options) : options_(options) {
    // The working folder changes before anything else is set up, so relative file names used from
    // here on resolve inside the temporary folder.
    chdir_ = std::make_unique<testsupport::ScopedChdir>(dir_.Path());
    std::string settings;
    if (options_.simulator) {
        boardsim::SimulatorOptions simOptions;
        simOptions.timeScale = options_.timeScale;
        sim_ = std::make_unique<boardsim::BoardSimulator>(simOptions);
        // Only a non-fatal failure can be reported from a constructor, since the ASSERT macros
        // return a value-less return that constructors do not allow. The setup therefore goes on.
        if (!sim_->Start()) ADD_FAILURE() << "the board simulator did not start";
        // The port is read from the running simulator, so the settings text can only be put
        // together after Start.
        settings += "[Connectivity]\nIP=" + options_.settingsAddress +
                    "\nPort=" + std::to_string(sim_->Port()) + "\n";
    }
    // This group comes last, so extra settings that begin without a group header of their own fall
    // into it.
    settings += "[Motion]\nXStepsPerMm=80\nYStepsPerMm=80\n";
    if (!options_.noSettingsFile)
        testsupport::WriteFile(dir_.Path() / "settings.ini", settings + options_.extraSettings);

    warnings_ = std::make_unique<testsupport::WarningCapture>();
    // The order matters: the box is recorded, then onMessage runs, and only then is the answer
    // queue read. A callback can therefore still queue the answer for the very box it is looking
    // at.
    SetMessageBoxHook([this](const wxString& message, const wxString& caption, long style, wxWindow*) {
        messages.push_back({message, caption, style});
        if (onMessage) onMessage(messages.back());
        if (!messageAnswers.empty()) {
            const int answer = messageAnswers.front();
            messageAnswers.pop_front();
            return answer;
        }
        return (style & wxYES_NO) ? wxNO : wxOK;
    });
    SetFileDialogHook([this](const FileDialogRequest& request) {
        fileRequests.push_back(request);
        // Spelled as an empty optional of the full type because all returns of a lambda without a
        // declared return type must have the same type.
        if (fileAnswers.empty()) return std::optional<wxString>();
        std::optional<wxString> answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    });
    SetMessageDialogHook([this](const MessageDialogRequest& request) {
        dialogRequests.push_back(request);
        // The cast turns the toolkit's enumerator into an int, to agree with the other return of
        // this lambda.
        if (dialogAnswers.empty()) return static_cast<int>(wxID_CANCEL);
        const int answer = dialogAnswers.front();
        dialogAnswers.pop_front();
        return answer;
    });
    // Always cancelled and not recorded: this dialog has no answer queue.
    SetConfigFileDialogHook([](ConfigFileDialogKind) { return std::optional<wxString>(); });
    SetTextEntryHook([this](const TextEntryRequest& request) {
        textRequests.push_back(request);
        if (textAnswers.empty()) return std::optional<wxString>();
        std::optional<wxString> answer = textAnswers.front();
        textAnswers.pop_front();
        return answer;
    });
    SetProgressDialogHook(
        [this](const ProgressDialogRequest& request) -> std::unique_ptr<ProgressDialogSeam> {
            progressRequests.push_back(request);
            return std::make_unique<RecordingProgressDialog>(*this);
        });
    SetSingleChoiceHook([this](const SingleChoiceRequest& request) {
        choiceRequests.push_back(request);
        if (choiceAnswers.empty()) return std::optional<int>();
        const std::optional<int> answer = choiceAnswers.front();
        choiceAnswers.pop_front();
        return answer;
    });

    std::shared_ptr<fakeinput::FakeInputWorld> inputDevices =
        options_.inputDevices ? options_.inputDevices : fakeinput::WorldWithAnIdleKeyboard();
    // The hook holds its own shared pointer, so the device world lives at least until the hook is
    // replaced, even if the test drops its copy.
    SetRemoteDeviceLayerHook([inputDevices] { return inputDevices->MakeLayer(); });

    // Created after the hooks are in place, so a dialog opened during construction is already
    // answered by them.
    frame_ = new MyFrame(wxT("Zelka test"), wxPoint(0, 0), wxSize(1280, 800));
    // The weak reference turns null when the window is destroyed, whereas the plain pointer keeps
    // its old value. FrameAlive relies on this.
    frameRef_ = frame_;
    // Never this machine's adapters or serial ports: a test that wants a board found gives
    // loopback adapters (or a probe answer) itself. The report stays in the test's folder.
    frame_->discoverySources.adapters = [] { return std::vector<AdapterEntry>{}; };
    frame_->discoverySources.usbProbe = [](std::string&, std::uint16_t&, std::string&, std::string& message) {
        message = "no serial port in the test";
        return false;
    };
    frame_->discoverySources.reportFolder = dir_.Path().string();
    frame_->aboutViewModulePath = ZELKA_ABOUT_VIEW_MODULE;
    if (options_.show) frame_->Show();
    Pump();
}

FrameHarness::~FrameHarness() {
    if (FrameAlive()) {
        // Not through the close: a test that wants the close calls CloseFrame.
        frame_->Destroy();
        // Destroy on a top-level window only schedules the deletion. The hooks capture this
        // harness and the frame may still use the simulator, so both have to outlast it.
        PumpUntil([this] { return !FrameAlive(); });
    }
    SetMessageBoxHook({});
    SetFileDialogHook({});
    SetMessageDialogHook({});
    SetConfigFileDialogHook({});
    SetTextEntryHook({});
    SetProgressDialogHook({});
    SetSingleChoiceHook({});
    SetRemoteDeviceLayerHook({});
    warnings_.reset();
    if (sim_) sim_->Stop();
    // These globals outlive the harness, so they are put back for the next test in the same
    // process.
    UiLanguage = 0;
    DisplayInches = false;
    UiTexts.clear();
}

// Several rounds are made because handling one event can queue another or leave idle work. A
// longer chain may still be unfinished afterwards, which is what PumpUntil is for.
void FrameHarness::Pump() {
    for (int i = 0; i < 3; ++i) {
        // True makes a Yield from inside another Yield return quietly instead of raising an
        // assertion.
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

// The condition is tested before the first pump, so one that already holds returns without
// processing any event. It is tested once more when the time is up, and the bound cannot interrupt
// a single Pump that takes long.
bool FrameHarness::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return done();
        Pump();
        // Gives the worker and simulator threads time to run between rounds.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void FrameHarness::FireTimer(wxTimer* timer) {
    // A fatal assertion leaves only this helper, so the calling test goes on after a null pointer.
    // The same holds for the other helpers that check their argument this way.
    ASSERT_NE(timer, nullptr);
    timer->Notify();
    Pump();
}

// Sends the finished button event, which travels up to the parents as command events do. The
// control's own mouse handling is not exercised; MouseClick does that.
void FrameHarness::Click(wxWindow* control) {
    ASSERT_NE(control, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, control->GetId());
    click.SetEventObject(control);
    control->HandleWindowEvent(click);
    Pump();
}

void FrameHarness::CallHandler(void (MyFrame::*handler)(wxCommandEvent&)) {
    // The event has id 0 and no event object, so this suits handlers that do not ask which control
    // sent it.
    wxCommandEvent click(wxEVT_BUTTON, 0);
    (frame_->*handler)(click);
}

void FrameHarness::RemoteKey(wxEventType type, int code, const wxString& device) {
    wxCommandEvent key(type, 0);
    key.SetInt(code);
    key.SetString(device);
    frame_->GetEventHandler()->ProcessEvent(key);
}

// This and the other board and packet readers dereference the simulator, so they need a harness
// made with the simulator option on.
bool FrameHarness::BoardMoving() {
    return sim_->WithModel([](boardsim::BoardModel& m) { return m.Moving(); });
}

std::array<double, 4> FrameHarness::BoardPosition() {
    return sim_->WithModel([](boardsim::BoardModel& m) { return m.Position(); });
}

bool FrameHarness::BoardOutput(int output) {
    return sim_->WithModel([output](boardsim::BoardModel& m) { return m.Output(output); });
}

void FrameHarness::Check(wxCheckBox* box, bool checked) {
    ASSERT_NE(box, nullptr);
    // SetValue changes the box silently, so the event is built by hand, with the new state in its
    // int where IsChecked looks for it.
    box->SetValue(checked);
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    click.SetEventObject(box);
    click.SetInt(checked ? 1 : 0);
    box->HandleWindowEvent(click);
    Pump();
}

namespace {

// Tests a window before its children and finishes one child's subtree before the next, so with
// duplicate names the first in that order wins. The starting window itself can be the result.
wxWindow* FindNamed(wxWindow* window, const wxString& name) {
    if (window->GetName() == name) return window;
    for (wxWindow* child : window->GetChildren())
        if (wxWindow* found = FindNamed(child, name)) return found;
    return nullptr;
}

}  // namespace

wxWindow* FrameHarness::FindByName(const wxString& name) {
    return FindNamed(frame_, name);
}

void FrameHarness::TypeAndEnter(wxTextCtrl* entry, const wxString& text) {
    ASSERT_NE(entry, nullptr);
    entry->ChangeValue(text);
    SendCharHook(entry, WXK_RETURN);
}

namespace {

// The position is in client coordinates, with halves rounded down: an 81 by 25 control is hit at
// (40, 12). The real pointer does not move and no motion or enter events are sent.
void SendLeftButton(wxWindow* control, wxEventType type) {
    const wxPoint middle(control->GetClientSize().x / 2, control->GetClientSize().y / 2);
    wxMouseEvent event(type);
    event.SetPosition(middle);
    // Set for the press only, so a handler that asks whether the button is down gets the right
    // answer on release.
    event.m_leftDown = type == wxEVT_LEFT_DOWN;
    event.SetEventObject(control);
    control->HandleWindowEvent(event);
}

}  // namespace

void FrameHarness::MouseClick(wxWindow* control) {
    MouseClickUnpumped(control);
    Pump();
}

void FrameHarness::MouseClickUnpumped(wxWindow* control) {
    ASSERT_NE(control, nullptr);
    SendLeftButton(control, wxEVT_LEFT_DOWN);
    SendLeftButton(control, wxEVT_LEFT_UP);
}

void FrameHarness::MouseDown(wxWindow* control) {
    ASSERT_NE(control, nullptr);
    SendLeftButton(control, wxEVT_LEFT_DOWN);
    Pump();
}

void FrameHarness::MouseUp(wxWindow* control) {
    ASSERT_NE(control, nullptr);
    SendLeftButton(control, wxEVT_LEFT_UP);
    Pump();
}

void FrameHarness::TypeText(wxTextCtrl* entry, const wxString& text) {
    ASSERT_NE(entry, nullptr);
    entry->SetValue(text);
    Pump();
}

void FrameHarness::SlideTo(FlatSlider* slider, std::int32_t value) {
    ASSERT_NE(slider, nullptr);
    // Snapped first so the comparison and the event use a value the slider can take: if 52 snaps
    // to the 50 already shown, nothing is sent.
    const std::int32_t snapped = slider->SnapValue(value);
    if (snapped == slider->GetValue()) return;
    slider->SetValue(snapped);
    wxCommandEvent moved(wxEVT_SLIDER, slider->GetId());
    moved.SetEventObject(slider);
    moved.SetInt(snapped);
    slider->HandleWindowEvent(moved);
    Pump();
}

bool FrameHarness::SendCharHook(wxWindow* target, int keyCode) {
    // A char hook climbs from the target through its parents until a handler consumes it, so the
    // frame's handlers can see it too. No modifier keys are set.
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = keyCode;
    key.SetEventObject(target);
    key.SetId(target->GetId());
    const bool handled = target->HandleWindowEvent(key);
    Pump();
    // A handler that consumed the key returns without skipping; the frame's default then sees no
    // skipped event.
    return !handled || key.GetSkipped();
}

// Tr is applied at the moment of asking, and only the message body is compared, not the caption.
bool FrameHarness::SawMessage(const wxString& messageKey) const {
    return SawMessageText(Tr(messageKey));
}

bool FrameHarness::SawMessageText(const wxString& text) const {
    for (const MessageBox& box : messages)
        if (box.message == text) return true;
    return false;
}

const std::vector<wxString>& FrameHarness::Warnings() {
    // Messages logged from other threads are buffered until the main thread flushes them, and
    // would otherwise be absent from the list.
    wxLog::FlushActive();
    return warnings_->warnings;
}

// The target is relative to the count at the call: with 10 statuses accepted and a count of 2, it
// waits for 12.
bool FrameHarness::WaitTicks(int count) {
    // A status is accepted on the poll thread and ticks once its event has been handled here.
    const std::uint64_t until = frame_->session.StatusesAccepted() + static_cast<std::uint64_t>(count);
    const bool accepted = PumpUntil([&] { return frame_->session.StatusesAccepted() >= until; });
    Pump();
    return accepted;
}

// Connects over loopback to the simulator's port whatever address the settings name. Returns
// false, with no session threads started, when there is no simulator or the client cannot open.
bool FrameHarness::ConnectSession() {
    if (!sim_) return false;
    MotionSession& session = frame_->session;
    if (!session.client.Open("127.0.0.1", sim_->Port())) return false;
    session.connected = true;
    session.Start();
    // Read after Start, so only a status accepted later than this point satisfies the first wait.
    const std::uint64_t first = session.StatusesAccepted();
    // Two ticks: the connect edge's own packets (output 2 as commanded) are out before a caller's
    // mark.
    return PumpUntil([&] { return session.StatusesAccepted() > first; }) && WaitTicks(2);
}

void FrameHarness::ClickConnect() {
    wxCommandEvent click(wxEVT_BUTTON, 0);
    frame_->OnBtnConnect(click);
    Pump();
}

bool FrameHarness::ConnectSettled() {
    ClickConnect();
    // A connect that did not succeed returns here at once instead of waiting for a packet that
    // would not come.
    if (!frame_->session.connected.load()) return false;
    return sim_->WaitUntil([](const boardsim::BoardModel& m) {
        return m.Record().CountOf(PacketType::FeedOverride) > 0;
    }) && WaitTicks(2);
}

std::size_t FrameHarness::PacketMark() {
    return sim_->Record().Mark();
}

std::vector<boardsim::PacketRecord> FrameHarness::PacketsSince(std::size_t mark) {
    return sim_->Record().PacketsSince(mark);
}

namespace {

// Tests compare these names as text. A type without a case here becomes "Other", so a new packet
// type needs its own case to be told apart.
const char* PacketName(std::uint8_t type) {
    switch (static_cast<PacketType>(type)) {
        case PacketType::LoadSegment:
            return "LoadSegment";
        case PacketType::PauseMotion:
            return "PauseMotion";
        case PacketType::ResumeMotion:
            return "ResumeMotion";
        case PacketType::StopMotion:
            return "StopMotion";
        case PacketType::ResetController:
            return "ResetController";
        case PacketType::RequestStatus:
            return "RequestStatus";
        case PacketType::Jog:
            return "Jog";
        case PacketType::StopJog:
            return "StopJog";
        case PacketType::SetAxisPosition:
            return "SetAxisPosition";
        case PacketType::SetOut1:
            return "SetOut1";
        case PacketType::SetOut2:
            return "SetOut2";
        case PacketType::SetOut3:
            return "SetOut3";
        case PacketType::GetConfig:
            return "GetConfig";
        case PacketType::SetConfig:
            return "SetConfig";
        case PacketType::SaveConfig:
            return "SaveConfig";
        case PacketType::FeedOverride:
            return "FeedOverride";
        case PacketType::SegmentBatch:
            return "SegmentBatch";
        case PacketType::HardwareReset:
            return "HardwareReset";
        case PacketType::ArmResumeAccel:
            return "ArmResumeAccel";
        case PacketType::ProbeMove:
            return "ProbeMove";
        case PacketType::FlushQueue:
            return "FlushQueue";
        case PacketType::DiagRequest:
            return "DiagRequest";
        default:
            return "Other";
    }
}

}  // namespace

std::vector<std::string> FrameHarness::CommandsSince(std::size_t mark) {
    std::vector<std::string> out;
    const std::vector<boardsim::PacketRecord> packets = PacketsSince(mark);
    // The ids are gathered in a pass of their own before filtering. With a status request 41,
    // diagnostics request 42 is dropped, while a diagnostics request 50 stays if 49 was no status
    // request.
    std::set<std::uint32_t> statusRequests;
    for (const boardsim::PacketRecord& p : packets)
        if (p.Is(PacketType::RequestStatus)) statusRequests.insert(p.sequenceId);
    for (const boardsim::PacketRecord& p : packets) {
        if (p.Is(PacketType::RequestStatus)) continue;
        // The status poll's diagnostics request during a job rides on a status request's next id.
        if (p.Is(PacketType::DiagRequest) && statusRequests.count(p.sequenceId - 1) != 0) continue;
        std::string text = PacketName(p.type);
        // Segment batches and configuration writes appear by name alone; SegmentRecordsSince gives
        // the segments themselves.
        if (!p.fields.empty() && !p.Is(PacketType::SegmentBatch) && !p.Is(PacketType::SetConfig))
            text += " " + p.fields;
        out.push_back(text);
    }
    return out;
}

std::vector<std::string> FrameHarness::CommandsFrom(std::size_t mark, const std::string& first,
                                                    std::size_t count) {
    std::vector<std::string> out;
    PumpUntil([&] {
        const std::vector<std::string> all = CommandsSince(mark);
        // Rebuilt from the mark on each round. The match is on the whole text, fields included, so
        // "SetOut1" does not find "SetOut1 out1=0". Without a match the result is empty, and after
        // the bound it may hold fewer than asked for.
        out.assign(std::find(all.begin(), all.end(), first), all.end());
        return out.size() >= count;
    });
    return out;
}

bool FrameHarness::LoadProgram(const std::string& text) {
    testsupport::WriteFile(Dir() / "job.nc", text);
    // The last wait needs statuses to be arriving. Without them it runs to its bound and the
    // result is false even though the program loaded; LoadFile has no such need.
    return LoadFile(wxString::FromUTF8((Dir() / "job.nc").string())) && WaitTicks(1);
}

bool FrameHarness::LoadFile(const wxString& path) {
    return frame_->LoadGcodeFile(path) && WaitProgramLoaded();
}

bool FrameHarness::WaitProgramLoaded() {
    // Also true at once when no load was ever started, and it does not tell whether the program
    // was accepted.
    return PumpUntil([this] { return !frame_->ProgramLoadRunning(); });
}

bool FrameHarness::CloseFrame(bool force) {
    if (!frame_->Close(force)) return false;  // vetoed
    // An accepted close deletes the frame later, from the event loop. Once it is gone, helpers
    // that reach through the frame pointer must not be called.
    PumpUntil([this] { return !FrameAlive(); });
    return !FrameAlive();
}

std::vector<SegmentRecord> FrameHarness::SegmentRecordsSince(std::size_t mark) {
    std::vector<SegmentRecord> out;
    for (const boardsim::PacketRecord& p : PacketsSince(mark))
        if (p.Is(PacketType::SegmentBatch) || p.Is(PacketType::LoadSegment))
            out.insert(out.end(), p.segments.begin(), p.segments.end());
    return out;
}

}  // namespace framehx
