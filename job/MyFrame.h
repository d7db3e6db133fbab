// The console's main window: the owner of everything that lives as long as the program (the motion
// session with its client and threads, the macro engine, the arc monitor, the controller
// configuration, the settings mirror, the timers, the plan and macro threads) and of every control.
//
// This header is the index of the class: its members and methods come in blocks, each headed by
// the file that defines them. Members a worker thread touches say which thread and what makes the
// access safe. Everything else belongs to the UI thread.
#pragma once

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/JogKeyBindings.h"
#include "core/SettingsMirror.h"
#include "job/JobEvent.h"
#include "job/logic/AxisSetHold.h"
#include "job/logic/CommandGate.h"
#include "job/logic/DiscoveryDialog.h"
#include "job/logic/JobControl.h"
#include "job/logic/PauseStand.h"
#include "job/logic/Recut.h"
#include "job/logic/RemoteKeyDispatch.h"
#include "job/logic/RemoteKeyRules.h"
#include "job/logic/StatusDisplay.h"
#include "link/ControllerConfig.h"
#include "macros/IMacroHost.h"
#include "macros/MacroEngine.h"
#include "macros/MacroHostRules.h"
#include "motion/ArcMonitor.h"
#include "motion/GcodeBlock.h"
#include "motion/ISessionHost.h"
#include "motion/MotionPlanner.h"
#include "motion/MotionSegment.h"
#include "motion/MotionSession.h"
#include "platform/SharedLibrary.h"
#include "ui/AboutView.h"
#include "ui/DefaultAttributesMemo.h"
#include "ui/Theme.h"
#include "ui/logic/FeedEntryText.h"
#include "ui/logic/PreviewPaths.h"
#include "ui/logic/PreviewView.h"
#include "ui/logic/ProgramLoad.h"
#include "ui/logic/ProgramRows.h"

class CncRemote;
class ConsoleInputFilter;
class NoticeCloser;
class FlatButton;
class FlatSlider;
class LedIndicator;
class PendantOutline;
class RoundedStaticBox;
class GcodeListBox;
class RoundedBanner;
class BannerText;
class RoundedCard;
class wxAuiNotebook;
class wxBitmapButton;
class wxListBox;
class wxPanel;
class wxStaticText;
class wxTextCtrl;
class wxCommandEvent;
class wxCloseEvent;
class wxDC;
class wxKeyEvent;
class wxMouseEvent;
class wxMouseCaptureLostEvent;
class wxActivateEvent;
class wxPaintEvent;
class wxIdleEvent;
class wxSizeEvent;
class wxTimerEvent;
class wxWindow;
class wxGridBagSizer;
class RoundedChoice;
class RoundedEntry;
class wxCheckBox;
class wxChoice;
class wxAuiNotebookEvent;
class wxStyledTextCtrl;

// A control whose label names the display unit: its label format holds one "%s" for "mm" or "in".
struct UnitLabel {
    wxWindow* control = nullptr;
    wxString format;
};

// What redraws one jog button's face at another width.
struct JogButtonGlyph {
    wxBitmapButton* button = nullptr;
    wxColour face;
    std::int32_t kind = 0;
    wxString caption;
};

class PreviewRenderJob;
class PreviewCanvas;
struct PreviewScene;
// Ends a picture in progress (the job's type stays unknown to this header).
struct PreviewRenderJobDeleter {
    void operator()(PreviewRenderJob* job) const;
};
struct PreviewCanvasDeleter {
    void operator()(PreviewCanvas* canvas) const;
};

// The tool position as other concerns read it: z, y, x in mm.
struct MachinePosition {
    double z = 0;
    double y = 0;
    double x = 0;
};

class MyFrame : public DefaultAttributesMemo<wxFrame>, public IMacroHost, public ISessionHost {
public:
    // ---- construction, bindings, timers: job/MyFrame.cpp ----
    MyFrame(const wxString& title, const wxPoint& pos, const wxSize& size);
    ~MyFrame() override;  // job/MyFrameClose.cpp

    // Status-poll thread: queues an EVT_CONTROLLER_NOTIFY event (id 0, the code as its integer).
    void QueueControllerNotify(int code);
    // Copied under positionMutex.
    MachinePosition GetMachinePosition();
    // Banner timer: restores the idle banner's black text unless a job or an alarm shows.
    void RestoreBannerColour(wxTimerEvent& event);
    void OnBlinkTimer(wxTimerEvent& event);
    // The idle pass skips the hidden pages (ui/IdlePass.h); the frame has no menu, tool or status bar.
    bool SendIdleEvents(wxIdleEvent& event) override;
    // Every single-line text control below `window` gets the Enter hook; panels get tab traversal.
    void HookTextControls(wxWindow* window);

    // ---- close: job/MyFrameClose.cpp ----
    void OnClose(wxCloseEvent& event);

    // ---- Enter in text entries: job/MyFrameTextEnter.cpp ----
    void OnTextCtrlCharHook(wxKeyEvent& event);
    static void AfterTextEnter(const wxWindowRef& entry);
    void OnTextEnter(wxCommandEvent& event);

    // ---- job state queries: job/MyFrameJobState.cpp ----
    // Import, load and edit are refused while a job runs or is paused.
    bool JobRunningOrPaused() const;
    // Running, paused, or a pause, resume or stop pending.
    bool JobBusy() const;

    // ---- the command gate: job/MyFrameCommandGate.cpp ----
    // The job now, as one decision reads it (UI thread; each atomic read once).
    JobSnapshot TakeJobSnapshot();
    // The gate's answer for `request` on `s`, acted on: false when refused (the refusal shown in
    // its form); a recut standing in its pause is ended, the torch off, before a go.
    bool Admit(const CommandRequest& request, const JobSnapshot& s);
    // The same on a snapshot taken now, which it returns when the command may go.
    std::optional<JobSnapshot> Admit(const CommandRequest& request);
    void ShowRefusal(const Refusal& refusal);
    // Ends the recut (or a resume's pierce sequence) in whatever phase it stands (the torch off
    // when asked).
    void EndRecut(bool torchOff);
    // What a go asks before the command's first packet: the recut standing in its pause ended, or
    // the torch lit in the pause switched off. False when that could not be done (the command
    // must not go), and for a command that needs the torch seen off (a move: see TakeMoveGo).
    bool TakeGo(GateAnswer answer);
    // The same for a command that moves the head: where the torch must first be seen off (the
    // torch of a pause, a recut's dwell ended), the move is held and `again` makes it then.
    enum class MoveGo { Go, Held, Refused };
    MoveGo TakeMoveGo(GateAnswer answer, std::function<void()> again);
    // Asks the gate on `s` and acts on the answer as TakeMoveGo does (a refusal shown).
    MoveGo AdmitMove(const CommandRequest& request, const JobSnapshot& s, std::function<void()> again);
    // SetOut1 off before a command moves the head in a pause, unless only an OFF is on its way
    // already; false when it could not be sent.
    bool TorchOffBeforeMove();
    // A move that must go unlit held until a status asked after the torch's OFF shows output 1
    // off; `inPause`: a move of a pause, which goes only while that pause stands, else a program
    // run's first move. `go` makes it through its own handler, which asks the gate again.
    void HoldMoveForTorch(bool inPause, std::function<void()> go);
    // Each status: a held move goes (through the deferred ReleaseHeldMove, once the gate lets it on
    // a fresh snapshot) or is dropped with its job or its pause.
    void TickHeldMoves();
    void TickHeldMove(bool inPause);
    void ReleaseHeldMove(bool inPause);

    // ---- settings store: core/window/MyFrameSettings.cpp ----
    void LoadSettings();
    bool SaveSettings();
    void ExportConfig();
    void ImportConfig();
    // The 26 bindings in table order, pointing at this window's fields; built afresh each call.
    JogKeyBindingList JogKeyBindings();

    // ---- settings page refresh: ui/SettingsPageRefresh.cpp ----
    // Shows the loaded values on the settings pages and copies the axis triples from the
    // configuration record.
    void RefreshSettingsControls();

    // ---- settings page handlers: ui/pages/SettingsHandlers.cpp ----
    // The unit labels and the length entries in the unit in force.
    void RefreshUnitFields();
    // The limits (from the axis triples) and the direction switch of the axis named by the
    // event's string ("X", "Y" or "Z").
    void OnAxisChoice(wxCommandEvent& event);
    // The two switches of the input chosen in inputChoice.
    void OnInputChoice(wxCommandEvent& event);
    // Every control of the A-axis section but its slave box and its Apply button.
    void EnableAxisAControls(bool enable);
    void OnUnitsChanged(wxCommandEvent& event);
    void OnLanguageChanged(wxCommandEvent& event);
    void OnTorchOffDelayEntered(wxCommandEvent& event);
    void OnAxisASlaveToggled(wxCommandEvent& event);
    void OnJunctionDevEntered(wxCommandEvent& event);
    void OnSCurveToggled(wxCommandEvent& event);
    void OnJerkEntered(wxCommandEvent& event);
    void OnRemoteTypeChanged(wxCommandEvent& event);
    void OnTouchOffToggled(wxCommandEvent& event);

    // ---- G-code files: motion/window/MyFrameFiles.cpp ----
    void OnBtnOpenFile(wxCommandEvent& event);
    // Starts opening the file: the board is stopped and the segment buffer emptied now, the file is
    // parsed and drawn on the load's worker, and FinishProgramLoad installs the result. True when
    // the load started (false when refused: a job busy, or a load already running).
    bool LoadGcodeFile(const wxString& path);
    // A load has started and its result is not installed yet.
    bool ProgramLoadRunning() const { return programLoad != nullptr; }
    // While a load runs: the operator is told and true is returned (what the load replaces must not
    // be run, edited or closed meanwhile).
    bool RefuseWhileProgramLoads();
    void EditGcodeInNotepad(wxCommandEvent& event);
    void OnBtnCloseFile(wxCommandEvent& event);
    void OnGcodeLineSelected(wxCommandEvent& event);
    // The program walk: the loaded blocks as motion segments from the tool position (or from
    // `start`), with the session's feed state, which it writes back. Any thread; takes only
    // positionMutex. A program that must not run from there (an I/J arc whose end misses its
    // circle from the start the walk gives it) comes back empty, the feed state untouched, and
    // that arc's block (1-based) in `arcEndOffBlock` when asked for.
    std::vector<MotionSegment> BuildMotionProgram(const std::optional<Point3>& start = std::nullopt,
                                                  std::int32_t* arcEndOffBlock = nullptr);
    // After gcodeBlocks was replaced: the program list refilled, the preview told to redraw.
    void ShowLoadedProgram();
    // The same with the list's rows and the drawing list of the new gcodeBlocks made already (a
    // drawing list not built is built by the preview when it needs it).
    void ShowProgram(std::shared_ptr<const ProgramRows> rows, PreviewPaths paths);

    // ---- planning and the plan test: motion/window/MyFramePlanTest.cpp ----
    // Plans the segments in place with the limits in force now (one snapshot per plan).
    void PlanProgram(std::vector<MotionSegment>& segments);
    // The limits the planner uses, assembled from the axis triples and the mirror.
    PlannerConfig CurrentPlannerLimits();
    // Republishes the limits after the axis triples or the planner settings changed (UI thread).
    void PublishPlannerLimits();
    // "--plantest": true on pass.
    bool RunPlanTest(const wxString& gcodePath, const wxString& base);

    // ---- connect and disconnect: job/MyFrameConnect.cpp ----
    // What the configuration exchange of a connect came to.
    enum class ConfigSync {
        Synced,        // the board answered and reports back the configuration it was sent
        NoAnswer,      // the board's configuration could not be read
        NotConfirmed,  // the board answered but reports another configuration than the one sent
    };
    // The Connect / Disconnect toggle.
    void OnBtnConnect(wxCommandEvent& event);
    // Stops the machine if a job is active, then the threads, and returns to the idle look.
    void Disconnect();
    // The disconnect without a job: the motion the console sent or the last status shows is
    // stopped (but a held jog's, which `jogStopped` says its StopJog ended), a torch or output 3
    // left on is switched off; nothing is sent when nothing moves or is on (output 2 stays as
    // commanded).
    void StopIdleMachine(bool jogStopped);
    // The exchange after the socket is open: the board's block read, merged, ours sent (and
    // stored when it differs), read back, the controller reset, the settings page refreshed.
    ConfigSync SyncControllerConfig();
    // Codes 100 (a status) and 101 (the link is lost) from the status-poll thread; 102 to 104
    // (lossy link reports) from the session's threads.
    void OnControllerNotify(wxCommandEvent& event);
    // The working configuration as the settings page shows it after a connect.
    void ShowConfigOnSettingsPage();

    // ---- lossy link reports: job/MyFrameLinkFaults.cpp ----
    // Each sets the job event the banner names (the line to run from with it) and warns.
    // Code 102: the session stopped the job; the operator learns which program lines to run from.
    void OnRecordsLost();
    // Code 103: the commands that never took effect, re-sent or not.
    void OnCommandsFailed();
    // Code 104: the session is pausing the job; the pause shows as the operator's would, and only a
    // run from a line goes on.
    void OnRecordsSkipped();
    // The link fault `event` (and the block to run from, -1 unknown), shown in the line entry and
    // the program list ready for Run from line.
    void ShowLinkFault(JobEvent event, std::int32_t runFromLine);
    std::int32_t linkFaultLine = -1;  // the block the banner names to run from; -1 unknown
    bool linkFaultLook = false;       // the banner wears the link fault's colours

    // ---- status tick: job/MyFrameStatusTick.cpp ----
    // One tick, on every accepted status.
    void OnStatusReply();
    void EvaluateArcMonitor(const StatusReply& status, bool motionActive, bool queueEmpty);
    void LogStatusLines(const StatusReply& status, bool motionActive);
    void LogFsmState();
    // The buffer index of a segment by its wire id. Caller holds session.segMutex.
    bool FindSegmentIndex(std::uint32_t wireId, std::uint32_t& index);
    // An alarm seen by the tick: the board stopped, every output off, the job flags and the buffer
    // cleared.
    void AlarmStop();

    // ---- board diagnostics: job/MyFrameDiagnostics.cpp ----
    // After a connect: the board's diagnostic record into DiagLog, warnings for the operator.
    void RequestDiagnostics();
    wxString FormatDiagReport(const DiagReply& diag);

    // ---- board discovery dialog: job/MyFrameDiscovery.cpp ----
    // True when the operator accepted a board found on the LAN or over USB; its address and port
    // are then in the working configuration.
    bool DiscoverLanUi();
    // Stores the address and port into the working configuration and shows them.
    void RefreshIpPortDisplay(std::uint32_t address, std::uint16_t port);

    // ---- job state machine: job/MyFrameJob.cpp ----
    // Run, Cancel or Reset by state.
    void OnBtnRunClicked(wxCommandEvent& event);
    // Pause or Resume by state. Also called with a synthetic button event (id 0) by the arc trip,
    // Cancel, the cancel question, a failed M-code macro and the remote.
    void OnBtnPauseClicked(wxCommandEvent& event);
    // Confirms the pending commands from each status (busy is the status's mf bit 1).
    void PollPendingTransitions(const StatusReply& status, bool motionActive, bool busy, bool queueEmpty,
                                bool motionPaused);
    // The cancel question, posted as a deferred call once the job is paused.
    void ConfirmCancelJob();
    // Ends a cancelled job: torch off, board reset, buffer emptied, stopped.
    void FlushJob();
    // The plan thread's body: the loaded program planned from `start` (where the tool stands once
    // the safe-height rise is done) and installed only while the job `generation` stands.
    void PlanJobThread(std::uint64_t generation, Point3 start);
    // What the client and the last status say of output 1.
    TorchView TorchNow() const;
    // Clears the pause, resume and stop pending and the cancel waiting on them (every path that
    // ends or starts a job).
    void ClearPendingCommands();

    // ---- MDI and direct moves: job/MyFrameMdi.cpp ----
    // One segment straight to the board (the safe-height rise, a step jog, the move to zero, an MDI
    // line while paused); its wire id goes into `segment`. False, with a warning, when it could not
    // be sent.
    bool SendPlannedSegment(MotionSegment& segment);
    // A rapid move through the safe height (up to three pieces); sends nothing while disconnected.
    // False when a piece could not be sent: the pieces after it are not sent either. `lastId`, when
    // given, gets the last piece's wire id.
    bool MoveToPoint(double startX, double startY, double startZ, double targetX, double targetY,
                     double targetZ, std::uint32_t* lastId = nullptr);
    // Enter in the MDI entry, the Execute button, a double click in the history.
    void ExecuteMdiLine(wxCommandEvent& event);
    // The MDI entry's line (or `heldLine`, one that waited for the torch), asked of the gate.
    void RunMdiLine(const std::optional<wxString>& heldLine);
    void OnMdiHistorySelect(wxCommandEvent& event);
    void OnMdiHistoryDoubleClick(wxCommandEvent& event);

    // ---- reverse and recut: job/MyFrameRecovery.cpp ----
    // Steps the recut sequence once per status.
    void TickRecut(const StatusReply& status, bool motionActive, bool queueEmpty);
    // A recut may start: paused by an arc, collision, link or sensor event on a cutting move.
    bool CanRecut();
    // The Reverse button (and the recut's own reverse, with a synthetic event of id 0).
    void OnBtnReverseClicked(wxCommandEvent& event);
    // The Recut button: reverse a computed distance behind the pause point, then fire on the way
    // back or pierce in place.
    void StartRecut(wxCommandEvent& event);
    // A step taken outside the tick (a resume may ask a question), as a deferred call.
    void PostRecutStep(RecutAction action);
    // Deferred by TickRecut: the recut's resume, or its torch at B, taken only while the gate lets
    // it (the recut's job stands as the step expects, no box is open, the tool is at B).
    void RunRecutStep(std::uint64_t generation, RecutAction action);
    // The feed after a pierce in place (the recut's at B, a resume's at the pause point), its
    // torch lit: the resume decided before the torch went on goes on, or, refused now, the torch
    // goes off and the job stays paused.
    void ResumeAfterPierce();
    // A recut or a resume's pierce sequence begins: its steps' state from the tool at (x, y).
    void ArmRecutSequence(double x, double y);
    // The log tag of the sequence's lines: "RESUME" for a resume's, "RECUT" for the recut's.
    const char* RecutLogTag() const;

    // ---- run from line: job/MyFrameRunFromLine.cpp ----
    // The run-from-line button: the whole program planned, fed from the line in lineEntry.
    void ProcessGcodeFromLine(wxCommandEvent& event);
    // The plan thread's body for the job `generation`.
    void PlanFromLineThread(std::uint64_t generation, int line);
    // Deferred from the plan thread: the move to the start segment, then feeding opens.
    void StartFromLineMove(std::uint64_t generation, std::uint32_t startIndex);
    // The resume of a run from a line paused before its start move went out: the board's hold
    // released with a reset, then the start move and feeding from the line.
    void ResumeFromLineStart();
    // An e-stop, a latched e-stop, a limit or a reset still owed.
    bool AlarmPresent() const;

    // ---- status display: job/MyFrameStatusDisplay.cpp ----
    // The banner, buttons, LEDs and read-outs after each status.
    void RefreshStatusUi();
    // One step of the blink registry (the status tick and the 400 ms timer; gated to the timer's pace).
    void TickBlinkers();
    // The banner's history on the wheel, and the acknowledgement of the arc-voltage alert.
    void OnBannerWheel(wxMouseEvent& event);
    void OnBannerDoubleClick(wxMouseEvent& event);
    // A timed banner message from a text key: the live banner waits 3 s before it replaces it.
    void ShowBannerMessage(const wxString& key);
    // A program run ran out: output 1 off when it may still be lit.
    void SwitchTorchOffAtRunEnd();
    // The completion shown: nothing of the job left in the buffer, the first line selected, the
    // banner held 3 s.
    void ShowProgramComplete();

    // ---- THC view and arc-monitor toggle: job/MyFrameThcView.cpp ----
    void RefreshThcPanel();
    // The text shape (the text with every digit as "0") each THC label was last sized for.
    wxString thcVoltageShape, thcStatusShape;
    // Switches the arc monitor on or off; its timers start afresh.
    void OnBtnArcMonitor(wxCommandEvent& event);

    // ---- jog, step jog, go to zero: job/MyFrameJog.cpp ----
    // Left button down and up on the eight jog buttons (ids 116 to 123).
    void OnJogButtonDown(wxMouseEvent& event);
    void OnJogButtonUp(wxMouseEvent& event);
    // The jog button lost the mouse, or the frame was deactivated: a held jog stops.
    void OnJogCaptureLost(wxMouseCaptureLostEvent& event);
    void OnFrameActivate(wxActivateEvent& event);
    // A left-button release in any window of the console (the application-wide filter): a held
    // button jog stops, unless a jog button got the release (its own handler stops it).
    void OnConsoleLeftUp(wxWindow* target);
    // The status tick's dead-man check: a button jog whose left button the pointer state no
    // longer shows down stops, so a lost release costs one status period at most.
    void CheckJogDeadMan();
    // Stops the continuous jog a press started, if one runs (StopJog while connected); every path
    // that can lose the release calls it, and the disconnect.
    void StopHeldJog();
    // One step jog of the step mode's motor steps (axis 1 to 4; a direction of 0 does nothing),
    // once its caller's command was let through the gate.
    void SendJogSteps(std::uint8_t axis, std::int32_t direction);
    // The continuous jog of the button `id` pressed, once the gate let it go.
    void StartButtonJog(int id, const JogTarget& target);
    // A button's jog or step held for the torch, asked again: a jog only while its button is held.
    void ButtonJogAgain(int id, const JogTarget& target);
    void StepJogAgain(const JogTarget& target);
    // mm/min at the jog override.
    double JogSpeedForAxis(std::uint8_t axis);
    void OnJogSpeedUp(wxCommandEvent& event);
    void OnJogSpeedDown(wxCommandEvent& event);
    // The jog override into the hidden percent entry and the slider.
    void ShowJogOverride();
    void OnGoToZero(wxCommandEvent& event);
    // Go to zero, asked of the gate (again when it waited for the torch).
    void GoToZero();
    // The banner of the step mode chosen in jogStepChoice.
    void UpdateJogModeBanner();
    // The step choice's index (0, continuous, without the choice).
    int JogStepIndex() const;
    // The step-jog chain ends: the next step starts from the reported position. Every motion or
    // position command but the step jog itself calls it.
    void ForgetStepJogTarget() { stepJogTargetValid = false; }
    // An axis was set and no status shows it yet (any thread; takes positionMutex).
    bool AxisSetUnseenNow();
    // The axis (1 to 3) set to `valueMm` on the board a moment ago: the tool position takes it at
    // once and keeps it until a status requested after the set shows it (any thread).
    void NoteAxisSet(int axis, double valueMm);

    // ---- axis zeroing and outputs: job/MyFrameZeroing.cpp ----
    // The four zero pills (ids 1 to 4).
    void OnBtnZeroAxis(wxCommandEvent& event);
    // Enter in an axis read-out (axis 1 to 4).
    void OnDroEntered(int axis, const wxString& text);
    // The common path of the pills, the read-outs and the remote's zero keys.
    void SetAxisPositionUi(std::int32_t axis, bool allowInPause, float value);
    void RezeroInPause(std::int32_t axis, double value);
    // Before a resume or reverse after an axis was rezeroed in the pause: true = go on.
    bool ConfirmMovedInPause();
    void OnBtnTorch(wxCommandEvent& event);
    void OnBtnThc(wxCommandEvent& event);
    void OnBtnOut3(wxCommandEvent& event);
    // The stop paths' outputs: 1, 2 and 3 sent off and marked off, whatever the sends return.
    void SwitchAllOutputsOff();

    // ---- remote keys: job/MyFrameRemoteKeys.cpp ----
    // A key pressed on a keyboard, the remote or the pendant (Escape: the emergency stop).
    void OnMandoKeyDown(wxCommandEvent& event);
    // Its release: held flags, the trace key and the remote jog it holds end, wherever the focus is.
    void OnMandoKeyUp(wxCommandEvent& event);
    // The frame's key hook: bound keys kept from the toolkit, F5, F6, F7 and Space when unbound.
    void OnCharHook(wxKeyEvent& event);
    // The kind of control that has the keyboard focus (a text control, a choice, anything else).
    FocusedControl FocusedControlNow() const;
    // Every held flag and the held trace key cleared (a rebind, the window left, Escape, a
    // disconnect): a release that never comes must not block an action for good.
    void ClearRemoteHeldKeys();
    // A continuous remote jog stops (StopJog); a step jog's hold just ends.
    void EndRemoteJog();
    // Escape while connected: the job ends at once, the board stops, every output off, a reset owed.
    void RemoteEmergencyStop();

    // ---- key labels: job/RemoteKeyLabels.cpp ----
    // The learned remote's name (or none) on the remotes page.
    void UpdateRemoteDeviceLabel();
    // One capture button on `parent` for a binding: labelled with the caption (the bound key's
    // name without one), which is also its window name; stored in the row's capture-button field.
    // Its click arms key learning for the row.
    FlatButton* MakeCaptureKeyBtn(wxWindow* parent, FlatButton*& captureButton, std::int32_t& boundKey,
                                  const wxColour& colour, const wxString& caption);
    // A capture button's click: learning armed for its bound key, the button shows "...". A button
    // armed before gets its own label back.
    void OnCaptureKeyBtnClicked(std::int32_t* boundKey, FlatButton* button, const wxString& caption);
    // Nothing armed any more (the remotes page's rebuild).
    void DisarmKeyLearning();

    // ---- settings-group apply: job/MyFrameSettingsApply.cpp ----
    // One group by its Apply button's id (997 connectivity, 998 axes, 999 inputs, 1001 A axis,
    // 1002 THC): reads its controls, stores what passes, and sends the block when `send` is set
    // and the link is up. Quiet: no message; a field that does not pass keeps its stored value.
    // False when a shown error, a refusal during a job or a failed send stopped it.
    bool ApplySettingsGroup(int id, bool send, bool quiet);
    void OnBtnApplyGroup(wxCommandEvent& event);

    // ---- firmware update: job/MyFrameFirmware.cpp ----
    // The settings page's firmware button: checks, file choice, confirmation, the transfer under
    // an application-modal progress dialog, the result.
    void OnBtnUpdateFirmware(wxCommandEvent& event);
    // Why a firmware update may not start now (a message key), or empty when it may.
    wxString FirmwareUpdateRefusal() const;

    // ---- event scripts: macros/window/MyFrameEventScripts.cpp ----
    void RunEventScript(const wxString& name);
    // Connect, program start and end and probe-trip edges, once per status.
    void DetectScriptEvents();
    // The disconnect: the next connect is an edge again, and a job the link loss ended is no end.
    void ResetScriptEvents();

    // ---- asynchronous macro runs: macros/window/MyFrameMacroRuns.cpp ----
    // Starts the code (UTF-8) on the macro thread unless a macro runs; the label names it in the
    // macro log ("[label OK]").
    void LaunchMacroAsync(const std::string& code, const wxString& label);
    // The macro thread's body; `generation` is the abort generation taken at the launch (an
    // abort between the launch and the start keeps the run from starting).
    void RunMacroThread(std::string code, wxString label, std::uint64_t generation);
    // A macro runs on the engine, or the macro thread has not finished its run.
    bool MacroRunActive() const;
    // UI thread, deferred by the macro thread after its run.
    void OnMacroRunDone(const wxString& label, const std::string& output, bool ok);

    // ---- macro editor: macros/window/MyFrameMacroEditor.cpp ----
    // Appends to the macro log when the page exists; the log keeps its last kMacroLogMaxLines.
    void AppendMacroLog(const wxString& text);
    void SetupMacroEditorStyles();
    void RefreshMacroList();
    // True when the file was loaded into the editor.
    bool OpenMacroFile(const wxString& fullPath);
    // Unsaved edits in the editor may go (asked when there are any); false keeps them.
    bool ConfirmDiscardMacroEdits();
    void OnMacroListSelected(wxCommandEvent& event);
    void OnMacroNew(wxCommandEvent& event);
    void OnMacroSave(wxCommandEvent& event);
    void OnMacroReload(wxCommandEvent& event);
    void OnMacroDelete(wxCommandEvent& event);
    void OnMacroCheckSyntax(wxCommandEvent& event);
    void OnMacroTest(wxCommandEvent& event);
    void OnMacroStop(wxCommandEvent& event);

    // ---- pages: ui/pages/*.cpp ----
    void BuildMainTab();
    void BuildSettingsTab();
    // Fills the keyboard-jog section of the settings tab's Remotes page for the remote type.
    void BuildRemotesPage();
    void BuildThcTab();
    void BuildJogPanel(wxGridBagSizer* sizer);
    void BuildRunPanel(wxGridBagSizer* sizer);
    void BuildAboutTab();
    // Every page change of the main notebook: choosing the About page loads its file anew.
    void OnAboutPageShown(wxAuiNotebookEvent& event);
    // The about view (or, without one, the failure text), made on the page's first showing.
    void MakeAboutView();
    // The about file of the UI language (English when it has none) into the web view.
    void LoadAboutPage();
    // Inserts the page in front of the About page (or appends it); false when nothing was added.
    bool AddNotebookPage(wxWindow* page, const wxString& caption);
    // Shows the Logs page (building it the first time) or takes it out of the notebook, kept.
    void ShowLogsTab(bool show);
    void BuildLogsTab();
    // The settings page's "Tab Logs" check box: shows or hides the page and stores "/UI/LogsTab".
    void OnLogsTabToggled(wxCommandEvent& event);
    // The Logs page's channel check boxes; the pause log's state is stored in "/Debug/PauseLog".
    void OnDiagLogToggled(wxCommandEvent& event);
    void OnArcLogToggled(wxCommandEvent& event);
    void OnPauseLogToggled(wxCommandEvent& event);
    void OnMandoLogToggled(wxCommandEvent& event);
    // "Cargar": the chosen log file (its last 2 MiB when longer) into the viewer.
    void OnLogViewerLoad(wxCommandEvent& event);
    void ShowMacroEditorTab(bool show);
    void BuildMacroEditorTab();
    void OnMacroEditorToggled(wxCommandEvent& event);

    // ---- run panel: ui/pages/RunPanel.cpp ----
    // The feed override slider: the feed text follows it, and the board gets the new percent.
    void OnFeedSliderChanged(wxCommandEvent& event);
    // Enter in the feed entry: a number the operator typed becomes the base feed.
    void OnFeedEntryEntered(wxCommandEvent& event);
    void OnFeedEntryTyped(wxCommandEvent& event);
    // Steps the feed override by delta percent (the remote's feed keys: +5 and -5).
    void AdjustFeedOverride(int delta);
    // Shows a feed (mm/min) in the feed entry, in the display unit, as the console's own text.
    void ShowFeedValue(double mmPerMin);

    // ---- jog panel: ui/pages/JogPanel.cpp ----
    void OnJogModeChoice(wxCommandEvent& event);
    // "Reset speed": the jog override back to 100 %.
    void OnJogSpeedReset(wxCommandEvent& event);
    void OnJogOverrideChanged(wxCommandEvent& event);
    // The jog faces redrawn at a width that follows the slider, once the card is laid out.
    void OnJogPanelResized(wxSizeEvent& event);
    // The cutting-parameter rows' values: the THC set point (V, in the configuration block; only
    // values above 0 are stored, and Apply sends the block while connected), the torch offset (mm)
    // and the pierce time (ms, kept in "/Torch/TimeS").
    double GetThcSetPoint() const;
    void SetThcSetPoint(double volts);
    void ApplyThcSetPoint();
    double GetCutOffset() const;
    void SetCutOffset(double mm);
    double GetPierceTimeMs() const;
    void SetPierceTimeMs(double ms);

    // ---- preview: ui/preview/Preview.cpp ----
    // Forgets the drawing list and the picture of the program; the next paint draws it anew.
    void ClearPreviewCache();
    void OnPreviewPaint(wxPaintEvent& event);
    // The paint on any DC the size of the panel: the picture (started anew when the view
    // changed), the crosshair at the tool and the rounded frame.
    void PaintPreview(wxDC& dc);
    // The whole picture of the current view drawn at once into the bitmap (a new one); nothing
    // for an empty size.
    void RenderPreview(wxBitmap& bitmap, const wxSize& size);
    // Called by the status tick after an arc-monitor trip: the tool to the panel's centre.
    void CenterPreviewOnTool();
    void ResetPreviewView(wxCommandEvent& event);  // the redraw button: zoom 2
    void OnFrameMouseWheel(wxMouseEvent& event);   // zoom about the world origin
    void OnPreviewWheel(wxMouseEvent& event);      // zoom about the mouse
    void OnPreviewPanStart(wxMouseEvent& event);
    void OnPreviewDrag(wxMouseEvent& event);
    void OnPreviewPanEnd(wxMouseEvent& event);
    void OnPreviewResetView(wxMouseEvent& event);  // right double-click: zoom 1
    void OnPreviewClick(wxMouseEvent& event);
    // Selects the program line whose path passes within 6 px of the panel point, or none.
    void PickNearestSegment(int mx, int my);
    PreviewView CurrentPreviewView() const;
    void SetPreviewView(const PreviewView& view);

    // ---- path trace: ui/preview/PathTrace.cpp ----
    void OnBtnTrace(wxCommandEvent& event);
    // Appends the tool's X and Y; the caller decides when that applies.
    void AddTracePoint();
    // Back to the single start point (0, 0).
    void ResetTrace();
    // The trace's undo: drops the last point, never the start point.
    void RemoveLastTracePoint();
    // Export, discard or keep tracing; true when tracing may end.
    bool FinishTraceDialog();
    bool WriteTraceDxf(const wxString& path);

    // ---- IMacroHost: macros/window/MyFrameMacroHost.cpp ----
    void GetPos(double& x, double& y, double& z) override;
    bool IsConnected() override;
    bool IsRunning() override;
    bool IsPaused() override;
    bool IsTorchOn() override;
    bool Probe() override;
    bool IsReady() override;
    void SetTorch(bool on) override;
    std::uint32_t SendMove(double startX, double startY, double startZ, double endX, double endY, double endZ,
                           double feedMmS) override;
    std::uint32_t CompletedSeq() override;
    bool StartProbe(int axis, int direction, double feedMmS, double maxTravelMm) override;
    int GetProbeResult(double& x, double& y, double& z) override;
    void SetAxisPosition(int axis, double valueMm) override;
    double GetCutParam(int index) override;
    std::string LengthText(double lengthMm, int decimals) override;
    void MacroPromptStart(const std::string& text) override;
    int MacroPromptResult() override;
    void MacroPromptCancel() override;
    void StopMacroMotion() override;
    // What the readiness rule reads now (any thread: atomics and the client's cached status).
    MacroReadyInputs MacroReadyNow();
    // UI thread, deferred by MacroPromptStart and MacroPromptCancel: the notice `id`.
    void ShowMacroPrompt(std::uint64_t id, const wxString& text);
    void CloseMacroPrompt(std::uint64_t id);

    // ---- ISessionHost (feed thread): job/MyFrameSessionHost.cpp, RunMcodeMacro in
    // macros/window/MyFrameMcodeMacros.cpp ----
    bool HandleProgramMcode(int code) override;
    bool RunMcodeMacro(int code, bool& failed, std::uint64_t abortGeneration) override;
    void MacroFallida(int code) override;
    void OnCommandSendAbort() override;
    void OnReverseBatchFailed() override;
    AxisMaxSpeeds GetAxisMaxSpeeds() override;
    PlannerConfig GetPlannerLimits() override;
    double GetCutFeed() override;
    std::uint64_t MacroAbortGeneration() override;
    void AbortMcodeMacro() override;
    // UI thread, deferred by MacroFallida: pauses the job as the operator's Pause would.
    void PauseOnMacroFailure(int code);
    // UI thread, deferred by RunMcodeMacro: the macro log's output and status line, the warning.
    void OnMcodeMacroDone(int code, const std::string& output, bool ok, bool aborted);

    // ======== members ========

    // ---- owned objects ----
    // Job flags, segment buffer, client and the poll and feed threads (shared with them).
    MotionSession session;
    ArcMonitor arcMonitor;
    MacroEngine macroEngine;
    std::unique_ptr<wxTimer> bannerTimer;  // one shot, started by the status display
    std::unique_ptr<wxTimer> blinkTimer;   // 400 ms from construction to close
    std::thread planThread;                // one plan per Run or run from line
    std::thread macroThread;               // event scripts and editor test runs, one at a time
    wxString macroFolder;
    // The blink registry's gate (monotonic ms of the last advance).
    std::int64_t blinkLastTickMs = 0;

    // ---- job flags of the frame (UI thread unless marked) ----
    bool mdiActive = false;
    bool stopAfterPause = false;
    bool cancelConfirmPend = false;
    bool eStopInput = false;
    bool eStopLatched = false;
    std::atomic<bool> needsReset{false};  // also read by the macro host (macro threads)
    bool prevRunning = false;
    bool manualMoveSinceRun = false;
    std::atomic<bool> programEndSeen{false};  // set by the feed thread (M2, M30)
    bool bannerHoldActive = false;
    bool stepJogInFlight = false;
    bool vdAlert = false;
    bool linkLostSeen = false;
    bool boundaryNotCut = true;
    // Set by a successful import; from then on nothing is saved until the program restarts.
    bool configImported = false;

    // ---- position (positionMutex guards the tool position, the program and currentLine) ----
    std::mutex positionMutex;
    double machineZ = 0;
    double machineY = 0;
    double machineX = 0;
    std::vector<GcodeBlock> gcodeBlocks;
    std::int32_t currentLine = 0;
    double machineA = 0;  // degrees; UI thread only

    // ---- job bookkeeping ----
    JobEvent eventCode = JobEvent::None;
    std::int32_t activeSegCode = -1;
    std::int32_t lastMotionState = 0;
    std::uint16_t lastFlagBits = 0;
    std::uint8_t lastDroppedChords = 0;
    std::int64_t vdMissingSinceMs = 0;
    std::int64_t drainSinceMs = 0;
    std::int64_t pauseWaitSinceMs = 0;
    std::atomic<std::int64_t> lastM5Ms{0};  // written by the feed thread's M5
    std::int32_t feedOverridePct = 100;
    std::int32_t jogOverridePct = 100;

    // ---- state shared with the status tick ----
    std::atomic<bool> torchOn{false};     // the feed thread's M3/M5 and the macros write it
    std::atomic<bool> probeInput{false};  // read by the macro thread
    bool limitX = false;
    bool limitY = false;
    bool limitZ = false;
    bool thcActive = false;
    bool arcOk = false;
    bool vdFresh = false;
    float arcVoltage = 0;
    bool thcOutputOn = true;          // commanded state of output 2
    std::atomic<bool> out3On{false};  // commanded state of output 3; macros read it

    // ---- settings mirror, configuration, key bindings ----
    SettingsMirror settings;
    ControllerConfig controllerConfig = DefaultControllerConfig();
    std::array<FlatButton*, kJogBindingCount> captureButtons{};
    // The unit chosen on the settings page during this run; takes effect at the next start.
    std::optional<bool> pendingInches;
    // The planner limits as last published on the UI thread; the plan and feed threads copy them.
    std::mutex plannerLimitsMutex;
    PlannerConfig plannerLimits;

    // ---- loaded program (UI thread) ----
    // +1 whenever the program is replaced or closed; the preview redraws when it changes.
    std::uint64_t programRevision = 0;
    std::int32_t selectedLine = -1;
    // The load under way (null: none), joined when it goes (a read that does not end is waited
    // for only briefly), the busy cursor it shows and the file it opens; the serial (+1 per
    // load) names the load a hand-over is for.
    std::unique_ptr<ProgramLoadWorker> programLoad;
    std::optional<wxBusyCursor> programLoadCursor;
    wxString programLoadPath;
    std::uint64_t programLoadSerial = 0;
    // Tests: runs on the load's worker once the program is parsed and drawn, before the hand-over
    // is posted (a test holds the load there, and the close waits for it to return). Taken by
    // each load when it starts.
    std::function<void()> programLoadReadyHook;

    // ---- members of the connect flow and the status tick ----
    // The alarms of the previous status (AlarmBits): the alarm stop acts on every new one.
    std::uint8_t prevAlarmBits = 0;
    // Sequence id of the step jog's Jog packet, set with stepJogInFlight by the step jog: only a
    // status requested after it can end the jog.
    std::uint32_t stepJogSeq = 0;
    // Sequence id of the last step jog sent in a pause (a Jog packet with a step count; 0: none).
    std::uint32_t pausedStepSeq = 0;
    // A status notification waits in the event queue (set by the status-poll thread, cleared by
    // the tick; atomic): while one waits no other is queued, so ticks cannot pile up while the UI
    // thread is held (the firmware transfer) and the tick always reads the latest status anyway.
    std::atomic<bool> statusNotifyQueued{false};
    // The underrun log's episode latch.
    bool underrunLogged = false;
    // OnStatusReply is on the stack: no question may open there (ticks would nest in its modal
    // loop and the outer one go on with a stale status). Tests read it.
    int statusTickDepth = 0;
    // Where the discovery dialog finds adapters and serial ports; tests put loopback-only ones here.
    DiscoverySources discoverySources = ConsoleDiscoverySources();

    // ---- members of the job state machine, MDI, recovery and run from line ----
    // Run's plan is being computed: the job counts as running (set by Run on the UI thread,
    // cleared by the plan thread; atomic).
    std::atomic<bool> planPending{false};
    // The recut's phase (RecutPhase: 0 idle); every stop and Run set it back to 0.
    std::int32_t recutPhase = 0;
    // The recut's distances, positions and dwell between its steps (what the recut phases read).
    RecutTickState recut;
    // The job generation the recut works for, and whether one of its steps waits as a deferred
    // call (the tick does not step it meanwhile).
    std::uint64_t recutGeneration = 0;
    bool recutStepPosted = false;
    // A step of the recut that a box held back: the tick posts it again once the gate lets it.
    std::optional<RecutAction> recutHeldStep;
    bool pierceEnSitio = false;  // pierce in place at B instead of firing on the way back
    // The sequence in phases 2 and 4 is a resume's pierce at the pause point (B), not a recut.
    bool pierceForResume = false;
    // The resume a pierce in place ends in, decided before its torch went on (a resume's at its
    // click, the recut's at B) and carried to the feed; empty while none is decided.
    std::optional<ResumePlan> resumePlan;
    // The cut was lit as the pause was confirmed (over a reverse's pause, as the pause it started
    // from was): a resume that finds the torch off lights it again at the pause point.
    bool cutLitAtPause = false;
    // Where the paused job stands (its last confirmed pause's boundary) and the moves the console
    // sent on its own since: a later pause on one of them takes that boundary again.
    PauseStand pauseStand;
    // That pause came while the head was still on one of those moves: the resume and a reverse
    // bring it back to the pause point first, whatever the axis.
    bool headOffPath = false;
    double recutStartX = 0;  // the pause point P
    double recutStartY = 0;
    std::uint32_t floorIdx = 0;  // lowest buffer index the recut's reverse may reach
    // The last piece of the recut's return to P (0: none): its reverse counts from P once the
    // board has run it.
    std::uint32_t recutReturnSeg = 0;
    // The first torch-off M record (M5, M2, M30) the last resume's feed reaches, as a buffer index
    // (the buffer's size: none): past it the cut it went on with is over.
    std::uint32_t resumeCutEnd = UINT32_MAX;
    // The cancel paused the job itself: a No to its question resumes it.
    bool cancelResumesOnNo = false;
    // The job generation of a run from a line whose start move has not gone out (0: none owed),
    // and the start index once its plan is in.
    std::uint64_t fromLineStartGeneration = 0;
    std::optional<std::uint32_t> fromLineStartIndex;
    // When the last "SIGUE pendiente" line was written (monotonic ms).
    std::int64_t stillPendingLogMs = 0;
    // A move that must go unlit, held until a status shows the torch off: a program run's first
    // move (Run's rise and plan, a run from a line's start move once its plan has posted it), and
    // every move of a pause whose torch is or may be lit (a jog, a step, an MDI line, go to zero, a
    // reverse, a resume's return, a move that ended a recut's lit dwell). The command watch repeats
    // a lost OFF; when it gives up the job ends, and the move with it. One of each kind may wait:
    // a pause may come while a program run's first move waits.
    struct HeldMove {
        bool armed = false;
        bool released = false;  // ReleaseHeldMove is posted
        std::uint64_t generation = 0;
        bool runsPlan = false;     // Run's rise and plan: the plan counts as pending while it waits
        std::function<void()> go;  // empty: nothing to make (a run from a line's plan not in yet)
    };
    HeldMove heldFirstMove;
    HeldMove heldPauseMove;
    HeldMove& HeldMoveOf(bool inPause) { return inPause ? heldPauseMove : heldFirstMove; }
    // The job generation of the program run under way (Run or run from a line): its end switches
    // the torch off. Manual moves are no program run.
    std::optional<std::uint64_t> programRunGeneration;

    // ---- members of the status display and the THC view ----
    // The job generation in which a program completion fell due: shown once the torch settled.
    std::optional<std::uint64_t> completionDue;
    // Set by an Enter handler that placed the keyboard focus itself: the Enter hook then leaves it.
    bool enterPlacedFocus = false;
    // The operator acknowledged the arc-voltage alert (a double click on the banner).
    bool vdAlertAcked = false;
    // The banner's distinct texts (at most 40) and the wheel's cursor into them.
    BannerHistory bannerHistory;
    // Monotonic ms until which a timed message keeps the idle banner.
    std::int64_t bannerMessageUntilMs = 0;
    // Tool position at the last preview repaint request.
    double lastToolX = 0;
    double lastToolY = 0;
    // The looks last applied (-1: none yet, so the first refresh applies each; -2 for the feed
    // read-out's segment code).
    std::int32_t appliedRunMode = -1;
    std::int32_t appliedPauseMode = -1;
    std::int32_t appliedReverseMode = -1;
    std::int32_t appliedRecutMode = -1;
    std::int32_t appliedFeedSegCode = -2;

    // ---- members of jog, zeroing, outputs and the remote ----
    // The jog button whose press started the continuous jog that runs (0: none).
    int heldJogButton = 0;
    // The pointer state showed the left button down when that jog's press was handled: only then
    // may the dead-man check end it (a touch the pointer state does not see is never ended so).
    bool heldJogSeenByPointer = false;
    // Whether the left mouse button is down now, as the toolkit's pointer state says; tests give
    // their own.
    std::function<bool()> leftButtonDown;
    // Reports the releases and keys of every window of the console before any handler sees them
    // (from the end of the construction to the destructor).
    std::unique_ptr<ConsoleInputFilter> consoleInputFilter;
    // End point (X, Y, Z mm) of the last idle step jog (UI thread), and whether the next step may
    // chain from it (atomic: a macro's move or position set ends the chain from its thread).
    std::array<double, 3> stepJogTarget{};
    std::atomic<bool> stepJogTargetValid{false};
    // Axis positions set (from the window or a macro) that no ticked status shows yet: the tick
    // keeps their value until a status requested after the set arrives. Under positionMutex.
    AxisSetHold axisSetHold;
    // The waits of go to zero and the rezero in the pause (the flush's settle, the confirmation
    // polls); tests count them.
    std::function<void(int ms)> manualWait = [](int ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    // The keyboard and pendant reader (job/CncRemote.cpp), from construction to the destructor.
    std::unique_ptr<CncRemote> cncRemote;
    // A jog started by a remote key runs (or the key of its step jog is still held), whether it
    // was a step jog (its release sends no StopJog), and the key that started it.
    bool remoteJogActive = false;
    bool remoteJogIsStep = false;
    std::int32_t remoteJogKey = 0;
    // When the last key was learned (monotonic ms, 0: none): its own character is kept from the
    // window a moment.
    std::int64_t lastCaptureMs = 0;
    // The trace key last acted on, until its release (a held trace key acts once).
    std::int32_t lastTraceKey = 0;
    // The two rate-limited notices of the remote keys.
    RemoteNoticeStamps remoteNoticeStamps;
    // Whether one of the console's windows is in front, and the remote keys' clock (monotonic
    // ms); tests replace them.
    std::function<bool()> consoleInFront;
    std::function<std::int64_t()> remoteClockMs;
    // Key learning: the bound-key field the next key goes to (null: idle), with the capture button
    // that armed it and that button's caption.
    std::int32_t* captureTarget = nullptr;
    FlatButton* captureTargetButton = nullptr;
    wxString captureCaption;

    // ---- members of the run panel and the jog panel (UI thread) ----
    // The feed entry's last text from the console, and whether the operator typed since.
    FeedEntryMemory feedEntryMemory;
    // The jog section's fill, behind the jog faces.
    wxColour jogPanelColour{223, 242, 227};
    // Width of the jog faces now drawn.
    std::int32_t jogGlyphWidth = 66;
    std::vector<JogButtonGlyph> jogButtonGlyphs;

    // ---- members of the macro host, event scripts and the macro editor ----
    // Set by LaunchMacroAsync before the macro thread starts, cleared by that thread when its run
    // has ended (atomic): while set, no other run is launched and the thread is not joined.
    std::atomic<bool> macroThreadActive{false};
    wxString macroCurrentFile;  // full path of the file in the editor; empty when none
    // The operator notice's answer by notice id (the macro's thread begins it, the UI thread
    // answers it).
    MacroPromptAnswer macroPrompt;
    // The notice while it shows, null otherwise; UI thread only.
    NoticeCloser* macroPromptDialog = nullptr;
    std::uint64_t macroPromptShownId = 0;
    // The event detector's view of the previous status (UI thread).
    ScriptEdgeState scriptEdges;
    // The job generation of the last program run begun (Run or run from a line), which the program
    // events follow, 0 for none: a manual move that runs as a job (a jog, go to zero, an MDI line,
    // a macro's move) is no program run. UI thread.
    std::uint64_t programEventsGeneration = 0;
    // The last executed segment of the status the tick last took over, written once the tick has
    // the position and the running flag of that status in place: a macro's move counts as done only
    // once GetPos shows where it ended and the machine is no longer counted as running. The
    // session's own copy is ahead, set by the poll thread.
    std::atomic<std::uint32_t> positionExecSeg{0};

    // ---- members of the settings pages and their apply ----
    // Labels that carry the unit name, in the order the pages add them.
    std::vector<UnitLabel> unitLabels;
    // The language chosen on the settings page during this run; takes effect at the next start.
    std::optional<int> pendingLanguage;

    // ---- members of the preview and the path trace (UI thread) ----
    double previewZoom = 2.0;  // px/mm
    double previewPanX = 0;    // screen x of the world origin
    double previewPanY = 0;    // the world origin is at screen y = H/2 + previewPanY
    bool previewPanning = false;
    int panLastX = 0;
    int panLastY = 0;
    int panOffsetX = 0;  // pan movement since the cached picture was drawn
    int panOffsetY = 0;
    wxBitmap previewBitmap;  // the last complete picture
    bool previewCacheValid = false;
    PreviewCacheKeys previewCacheKeys;  // the view previewBitmap was drawn for
    wxColour previewBackground = ThemeConsoleBackground;
    // The loaded program's drawing list; emptied whenever the program changes.
    PreviewPaths previewPaths;
    // The first paint with a width puts the world origin at the middle of the panel.
    bool firstPreviewPaint = false;
    // The memory pictures are drawn with, kept for the next picture of the same size.
    std::unique_ptr<PreviewCanvas, PreviewCanvasDeleter> previewCanvas;
    // The picture in progress, drawn in slices between other events, and the view it is for.
    std::unique_ptr<PreviewRenderJob, PreviewRenderJobDeleter> previewJob;
    PreviewCacheKeys previewJobKeys;
    // Work of one slice (vertices visited and pixels stroked); tests make it small.
    std::size_t previewSliceWork = kPreviewSliceWork;
    std::uint64_t previewRenderCount = 0;  // pictures started
    bool tracing = false;
    std::vector<PreviewPoint> tracePoints;  // mm; a trace starts at the work origin
    // +1 on every change of tracePoints: the cached picture shows one trace revision.
    std::uint64_t traceRevision = 0;

    // ---- controls (owned by their parents; null until built) ----
    wxAuiNotebook* mainNotebook = nullptr;
    RoundedCard* mainCard = nullptr;
    // main tab
    wxPanel* mainTabPage = nullptr;
    wxAuiNotebook* programNotebook = nullptr;
    FlatButton* btnLoadFile = nullptr;
    FlatButton* btnEditFile = nullptr;
    FlatButton* btnCloseFile = nullptr;
    wxStaticText* fileNameLabel = nullptr;
    GcodeListBox* gcodeList = nullptr;
    FlatButton* btnRunFromLine = nullptr;
    wxTextCtrl* lineEntry = nullptr;  // id 500
    wxTextCtrl* mdiEntry = nullptr;
    wxListBox* mdiHistory = nullptr;
    FlatButton* btnMdiExecute = nullptr;
    wxPanel* previewPanel = nullptr;
    wxPanel* droStrip = nullptr;
    wxBitmapButton* btnZeroX = nullptr;  // ids 1 to 4
    wxBitmapButton* btnZeroY = nullptr;
    wxBitmapButton* btnZeroZ = nullptr;
    wxBitmapButton* btnZeroA = nullptr;
    wxTextCtrl* droEntryX = nullptr;
    wxTextCtrl* droEntryY = nullptr;
    wxTextCtrl* droEntryZ = nullptr;
    wxTextCtrl* droEntryA = nullptr;
    FlatButton* btnGoToZero = nullptr;
    FlatButton* btnArcMonitor = nullptr;
    FlatButton* btnRedraw = nullptr;
    FlatButton* btnTrace = nullptr;
    FlatButton* btnRecut = nullptr;
    // run panel
    RoundedCard* runStrip = nullptr;
    RoundedBanner* bannerPanel = nullptr;
    BannerText* bannerText = nullptr;
    FlatButton* btnConnect = nullptr;
    FlatButton* btnRun = nullptr;
    FlatButton* btnPause = nullptr;
    FlatButton* btnReverse = nullptr;
    FlatSlider* feedOverrideSlider = nullptr;
    RoundedEntry* feedEntry = nullptr;
    wxStaticText* feedUnitLabel = nullptr;
    // jog panel
    RoundedCard* jogCard = nullptr;
    FlatButton* btnTorch = nullptr;
    FlatButton* btnThc = nullptr;
    FlatButton* btnOut3 = nullptr;
    LedIndicator* ledEStop = nullptr;
    LedIndicator* ledLimits = nullptr;
    LedIndicator* ledProbe = nullptr;
    std::array<wxBitmapButton*, 8> jogButtons{};  // ids 116 to 123
    RoundedChoice* jogStepChoice = nullptr;
    // Hidden: the remote's speed keys and Enter still drive them.
    wxBitmapButton* btnJogSpeedUp = nullptr;
    wxBitmapButton* btnJogSpeedDown = nullptr;
    wxTextCtrl* jogPctEntry = nullptr;  // id 501
    FlatSlider* jogOverrideSlider = nullptr;
    RoundedEntry* thcSetPointEntry = nullptr;
    RoundedEntry* cutOffsetEntry = nullptr;
    RoundedEntry* pierceTimeEntry = nullptr;
    // settings tab: General page
    wxPanel* settingsPanel = nullptr;
    RoundedChoice* unitsChoice = nullptr;
    RoundedChoice* languageChoice = nullptr;
    RoundedEntry* torchOffDelayEntry = nullptr;
    wxCheckBox* logsTabCheck = nullptr;
    wxCheckBox* macroEditorCheck = nullptr;
    RoundedEntry* ipEntry = nullptr;
    RoundedEntry* portEntry = nullptr;
    FlatButton* btnApplyConnectivity = nullptr;  // id 997
    RoundedChoice* axisChoice = nullptr;
    RoundedEntry* stepsPerMmEntry = nullptr;
    RoundedEntry* maxSpeedEntry = nullptr;
    RoundedEntry* maxAccelEntry = nullptr;
    wxCheckBox* axisInvertedCheck = nullptr;
    FlatButton* btnApplyAxes = nullptr;  // id 998
    RoundedStaticBox* axisABox = nullptr;
    wxCheckBox* aSlaveCheck = nullptr;
    wxCheckBox* aDirInvertCheck = nullptr;
    RoundedEntry* aStepsPerDegEntry = nullptr;
    RoundedEntry* aMaxSpeedEntry = nullptr;
    RoundedEntry* aMaxAccelEntry = nullptr;
    FlatButton* btnApplyAxisA = nullptr;   // id 1001
    RoundedChoice* inputChoice = nullptr;  // id 999, shared with its Apply button
    wxCheckBox* inputEnabledCheck = nullptr;
    wxCheckBox* inputInvertedCheck = nullptr;
    FlatButton* btnApplyInputs = nullptr;  // id 999
    RoundedEntry* junctionDevEntry = nullptr;
    RoundedEntry* jerkEntry = nullptr;
    wxCheckBox* sCurveCheck = nullptr;
    RoundedEntry* safeZEntry = nullptr;
    RoundedEntry* pierceHeightEntry = nullptr;
    RoundedEntry* recutMarginEntry = nullptr;
    wxCheckBox* touchOffCheck = nullptr;
    // settings tab: Remotes page (the remotes page fills the outline)
    RoundedChoice* remoteTypeChoice = nullptr;
    wxStaticText* remoteDeviceLabel = nullptr;
    PendantOutline* pendantOutline = nullptr;
    wxPanel* remotesPanel = nullptr;
    // settings tab: Firmware page (the connect flow writes them)
    RoundedEntry* serialNumberEntry = nullptr;
    RoundedEntry* firmwareVersionEntry = nullptr;
    // THC tab
    wxWindow* thcPage = nullptr;
    wxStaticText* thcVoltageLabel = nullptr;
    wxStaticText* thcVdStatusLabel = nullptr;
    RoundedEntry* thcDeadbandEntry = nullptr;
    RoundedEntry* thcKpEntry = nullptr;
    RoundedEntry* thcDivFactorEntry = nullptr;
    RoundedEntry* thcAntiDiveEntry = nullptr;
    RoundedEntry* thcDelayEntry = nullptr;
    RoundedEntry* thcMaxVarcEntry = nullptr;
    FlatButton* btnApplyThc = nullptr;  // id 1002
    // optional pages and About
    wxWindow* aboutPage = nullptr;
    bool aboutViewMade = false;  // the page's first showing tried to make its view
    // The view's module; empty: kAboutViewModuleName beside the executable.
    std::string aboutViewModulePath;
    std::optional<SharedLibrary> aboutViewModule;  // loaded with the view, kept for the window's life
    std::unique_ptr<AboutView> aboutView;          // null before that, and when none could be made
    wxString aboutPageUrl;                         // the file URL the about view was last sent to
    wxPanel* logsPanel = nullptr;
    wxCheckBox* chkDiagLog = nullptr;
    wxCheckBox* chkArcLog = nullptr;
    wxCheckBox* chkPauseLog = nullptr;
    wxCheckBox* chkMandoLog = nullptr;
    wxChoice* logViewerChoice = nullptr;
    wxTextCtrl* logViewerText = nullptr;
    wxStaticText* logViewerInfo = nullptr;
    wxPanel* macroPage = nullptr;
    wxListBox* macroList = nullptr;
    wxStyledTextCtrl* macroEditor = nullptr;
    wxTextCtrl* macroLog = nullptr;
    wxStaticText* macroFileLabel = nullptr;
    // settings tab: Firmware page
    FlatButton* btnUpdateFirmware = nullptr;

private:
    // ---- construction steps: job/MyFrame.cpp ----
    void BuildLayout();
    void BindEvents();
    void BlockNotebookArrowKeys(wxKeyEvent& event);
    wxGridBagSizer* frameGrid = nullptr;

    // ---- job state machine: job/MyFrameJob.cpp ----
    void StartJob();
    void CancelJob();
    void ResetWithAlarm();
    void SoftReset();
    // The ready banner in green for 2 s after a reset, the Pause button back to its idle label.
    void ShowReadyAfterReset();
    // The Pause button's resume branch on `s`, through the gate; and again for a resume that
    // waited for the torch, while the button still resumes.
    void ResumeBranch(const JobSnapshot& s);
    void ResumeAgain();
    // The Resume: its checks and question, then PrepareResume, then the feed at once or, for a cut
    // lit at the pause whose torch is off now, the pierce sequence at the pause point first.
    void ResumeJob();
    // The resume decided once (SelectResume) and begun: the board's queue flushed for a flush
    // resume, the return to the pause point sent. Empty when it does not go on (no boundary, the
    // return not sent); the job then stays paused.
    std::optional<ResumePlan> PrepareResume();
    // The feed opened on the plan: ResumeMotion, or fed again from the boundary.
    void OpenFeed(const ResumePlan& plan);
    // The board's queue flushed for a flush resume, and its settle.
    void FlushForResume();
    // The pierce sequence of a resume: the head standing at the pause point, the torch on, the
    // pierce time dwelt, then OpenFeed (the recut's phases 2 and 4, entered without its reverse).
    void AwaitPierceAtPausePoint(const ResumePlan& plan);
    // Pause pending, feeding halted (and an M-code macro about to start kept from it), PauseMotion.
    void SendPause();
    // Undoes what Run set up when the job cannot start after all.
    void LeaveJobIdle();
    // The plan thread's refusal of a program that must not run from where the tool stands (an
    // I/J arc whose end misses its circle, `arcEndOffBlock` 1-based), handed to the UI thread.
    void PostPlanRefusal(std::uint64_t generation, std::int32_t arcEndOffBlock);
    // There: while the job `generation` stands, it ends as a run that did not start, and the
    // operator is told why.
    void RefusePlannedJob(std::uint64_t generation, std::int32_t arcEndOffBlock);
    // Run's safe-height rise from `start`, then its plan thread (at once, or once the held first
    // move is released).
    void BeginRun(std::uint64_t generation, Point3 start);
    // The pause point and boundary of a confirmed pause (SelectPauseBoundary); true when they are
    // those of the pause the job stood in before, the board having run none of its records since.
    bool TakePausePoint(std::uint32_t lastExecSeg);

    // ---- MDI and direct moves: job/MyFrameMdi.cpp ----
    // An MDI move while idle: a one-segment job.
    void StartMdiJob(const MotionSegment& move);
    // The line at the top of the history, the entry emptied and focused.
    void AddMdiHistory(const wxString& line);

    // ---- close: job/MyFrameClose.cpp ----
    // Halts feeding, stops the board, aborts a macro and switches every output off while still
    // connected (the close, and a disconnect during a job).
    void StopMachineAndOutputs();
    // Ends every thread the window owns (idempotent).
    void StopWorkers();
    bool workersStopped = false;

    // ---- G-code files: motion/window/MyFrameFiles.cpp ----
    // Deferred by the load's worker once its result is ready: the rest of the load, unless the
    // window closes, the load is not the one under way, or a job started meanwhile.
    void FinishProgramLoad(std::uint64_t serial);

    // ---- preview: ui/preview/Preview.cpp ----
    PreviewCacheKeys CurrentPreviewKeys(const wxSize& size) const;
    void EnsurePreviewPaths();
    // What a picture of the current view shows (the drawing list built first).
    PreviewScene CurrentPreviewScene(const wxSize& size);
    // Starts a picture for the keys unless one is under way for them; draws its first slice.
    void StartPreviewPicture(const PreviewCacheKeys& keys, const wxSize& size);
    // One slice of the picture in progress; true when that completed it.
    bool RunPreviewSlice();
    // The picture in progress goes on by one slice (from the panel's idle events).
    void ContinuePreviewPicture();
    void OnPreviewIdle(wxIdleEvent& event);

    // ---- path trace: ui/preview/PathTrace.cpp ----
    void TraceChanged();

    // ---- remote keys: job/MyFrameRemoteKeys.cpp ----
    void RunRemoteAction(const RemoteDispatch& dispatch, std::int32_t code, std::int32_t wxk);
    void StartRemoteJog(std::int32_t code, std::int32_t wxk, std::uint8_t axis, std::int8_t direction);
    // A remote jog that waited for the torch, asked again: a continuous one only while its key is
    // held.
    void RemoteJogAgain(RemoteJogKind kind, std::int32_t wxk, std::uint8_t axis, std::int8_t direction);
    // The jog or step once the gate let it go.
    void MakeRemoteJog(RemoteJogKind kind, std::uint8_t axis, std::int8_t direction);
    // The armed capture button's row gets the key; its device may become the learned remote.
    void LearnCapturedKey(std::int32_t code, const wxString& label);
};

// Lines the macro log keeps (the oldest go first).
inline constexpr int kMacroLogMaxLines = 3000;
// The macro editor's file label while no file is open (macros/window/MyFrameMacroEditor.cpp).
wxString MacroNoFileLabel();

// Set when the application creates the main window (the toolkit owns it).
extern MyFrame* g_mainFrame;
