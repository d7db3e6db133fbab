// Construction of the main window, its event bindings, the notification callback and the two
// frame timers. Everything here runs on the UI thread except QueueControllerNotify, which the
// status-poll thread calls and which only queues an event.
//
// The constructor runs in a fixed order: texts before anything shows them, the session wired to
// this window before it can be started, the pages before the bindings, the settings load after
// the pages exist (it fills them), the blink timer last but one and the maximise last. The remote
// reader is created before the pages; its key events reach the frame as deferred calls.
#include "job/MyFrame.h"

#include <wx/aui/auibook.h>
#include <wx/aui/dockart.h>
#include <wx/bmpbuttn.h>
#include <wx/gbsizer.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/vlbox.h>

#include <string>
#include <utility>

#include "core/BuildStamp.h"
#include "core/LogChannels.h"
#include "core/SettingsFile.h"
#include "core/SettingsTransfer.h"
#include "core/UiLanguage.h"
#include "core/UiTexts.h"
#include "job/CncRemote.h"
#include "job/ConsoleInputFilter.h"
#include "job/FrameEvents.h"
#include "ui/Banner.h"
#include "ui/ColoredTabArt.h"
#include "ui/DefaultAttributesMemo.h"
#include "ui/FlatButton.h"
#include "ui/GcodeListBox.h"
#include "ui/IdlePass.h"
#include "ui/RoundedCard.h"
#include "ui/RoundedChoice.h"
#include "ui/Theme.h"

MyFrame* g_mainFrame = nullptr;

namespace {

constexpr int kBlinkPeriodMs = 400;
constexpr int kKeyLeft = WXK_LEFT;    // 314
constexpr int kKeyRight = WXK_RIGHT;  // 316

}  // namespace

MyFrame::MyFrame(const wxString& title, const wxPoint& pos, const wxSize& size)
    : DefaultAttributesMemo(nullptr, wxID_ANY, title, pos, size, wxDEFAULT_FRAME_STYLE, wxT("frame")) {
    arcMonitor.Reset();
    UiLanguage = ReadLanguageSetting();
    LoadUiTexts();
    SetLogSessionHeader(BuildHeaderText());

    session.notify = [this](int code) { QueueControllerNotify(code); };
    session.host = this;

    // There is no icon resource to take on this platform; the image handlers serve the pages.
    wxInitAllImageHandlers();

    // Every keyboard and the XHC pendant, read also while the window is in the background. The
    // log sink comes after the registrations, so the construction's own pendant search logs
    // nothing.
    consoleInFront = &ConsoleWindowInFront;
    remoteClockMs = &MonotonicMs;
    RemoteReaderContext context;
    context.consoleInFront = [this] { return consoleInFront && consoleInFront(); };
    context.learnedDevice = [this] { return settings.learnedRemoteDevice; };
    context.windowKeyDown = [](std::int32_t keyCode) {
        return wxGetKeyState(static_cast<wxKeyCode>(keyCode));
    };
    auto remote = std::make_unique<CncRemote>(MakeRemoteDeviceLayer(), std::move(context));
    remote->RegisterKeyboards();
    RegisterXhcPendant(*remote);
    remoteLogSink = &LogMandoLine;
    cncRemote = std::move(remote);

    bannerTimer = std::make_unique<wxTimer>(this);
    Bind(wxEVT_TIMER, &MyFrame::RestoreBannerColour, this, bannerTimer->GetId());

    DefaultControllerConfig(controllerConfig);
    // The window handles no update-UI events, and idle events only in the few windows that say so
    // (wxWS_EX_PROCESS_IDLE: the frame, a pressed flat button, the sliders, the macro editor, the
    // preview). Sent to every window, each update-UI event climbing to the frame, they would make
    // the idle pass that follows every status search the handlers of the whole window tree.
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    BuildLayout();

    macroEngine.SetHost(this);
    macroFolder = wxT("macros");
    // The pause log first: the Logs page's check boxes show the channels as they are when it is built.
    if (ReadSettingsFlag(wxT("/Debug/PauseLog"))) PauseLog.SetOption(true);
    ShowMacroEditorTab(ReadSettingsFlag(wxT("/UI/MacroEditor")));
    ShowLogsTab(ReadLogsTabEnabled());

    frameGrid->AddGrowableCol(0, 10);
    frameGrid->AddGrowableRow(0, 10);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(frameGrid, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(frameSizer);
    Layout();
    SetMinSize(GetBestSize());

    BindEvents();
    // Whichever window gets them: a release that ends a held jog button, and the keys the reader
    // cannot read (Escape always).
    leftButtonDown = [] { return wxGetMouseState().LeftIsDown(); };
    ConsoleInputFilter::Handlers input;
    input.leftUp = [this](wxWindow* target) { OnConsoleLeftUp(target); };
    input.keyDown = [this](std::int32_t keyCode) {
        if (cncRemote) cncRemote->WindowKey(keyCode, true);
    };
    input.keyUp = [this](std::int32_t keyCode) {
        if (cncRemote) cncRemote->WindowKey(keyCode, false);
    };
    consoleInputFilter = std::make_unique<ConsoleInputFilter>(std::move(input));

    LoadSettings();
    BackupSettingsAtStartup();

    blinkTimer = std::make_unique<wxTimer>(this);
    Bind(wxEVT_TIMER, &MyFrame::OnBlinkTimer, this, blinkTimer->GetId());
    blinkTimer->Start(kBlinkPeriodMs, wxTIMER_CONTINUOUS);

    HookTextControls(this);
    // The position and size given here stay the restored geometry.
    Maximize(true);
}

void MyFrame::BuildLayout() {
    frameGrid = new wxGridBagSizer(6, 6);
    SetBackgroundColour(ThemePageBackground);
    mainNotebook = new DefaultAttributesMemo<wxAuiNotebook>(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                            wxAUI_NB_DEFAULT_STYLE | wxBORDER_NONE);
    mainNotebook->SetBackgroundColour(ThemeWhite);
    mainNotebook->GetAuiManager().GetArtProvider()->SetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE, 0);
    mainNotebook->SetArtProvider(new ColoredTabArt(ThemeWhite, 12, 0));

    BuildMainTab();
    BuildSettingsTab();
    BuildThcTab();

    mainCard = new RoundedCard(this, ThemeWhite, ThemeAccentBlue, 10, 3);
    mainNotebook->Reparent(mainCard);
    auto* cardSizer = new wxBoxSizer(wxVERTICAL);
    cardSizer->Add(mainNotebook, 1, wxEXPAND | wxALL, 8);
    if (droStrip) {
        droStrip->Reparent(mainCard);
        cardSizer->Add(droStrip, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    }
    cardSizer->AddSpacer(14);
    mainCard->SetSizer(cardSizer);
    auto* cardColumn = new wxBoxSizer(wxVERTICAL);
    cardColumn->Add(mainCard, 1, wxEXPAND | wxALL, 2);
    frameGrid->Add(cardColumn, wxGBPosition(0, 0), wxGBSpan(1, 1), wxEXPAND);

    BuildJogPanel(frameGrid);
    BuildRunPanel(frameGrid);
    BuildAboutTab();
}

// The frame's own bindings, in a fixed order; a control a page does not build leaves its row out.
// The page builders bind their page-local controls themselves.
void MyFrame::BindEvents() {
    auto bindButton = [this](wxWindow* control, void (MyFrame::*handler)(wxCommandEvent&)) {
        if (control) control->Bind(wxEVT_BUTTON, handler, this);
    };

    mainNotebook->Bind(wxEVT_CHAR_HOOK, &MyFrame::BlockNotebookArrowKeys, this);
    bindButton(btnConnect, &MyFrame::OnBtnConnect);
    bindButton(btnRun, &MyFrame::OnBtnRunClicked);
    bindButton(btnPause, &MyFrame::OnBtnPauseClicked);
    bindButton(btnReverse, &MyFrame::OnBtnReverseClicked);
    bindButton(btnRunFromLine, &MyFrame::ProcessGcodeFromLine);
    if (lineEntry) lineEntry->Bind(wxEVT_TEXT_ENTER, &MyFrame::OnTextEnter, this);
    for (wxWindow* pill : {btnZeroX, btnZeroY, btnZeroZ, btnZeroA})
        if (pill) pill->Bind(wxEVT_BUTTON, &MyFrame::OnBtnZeroAxis, this, pill->GetId());
    bindButton(btnGoToZero, &MyFrame::OnGoToZero);
    bindButton(btnRedraw, &MyFrame::ResetPreviewView);
    bindButton(btnTrace, &MyFrame::OnBtnTrace);
    for (wxBitmapButton* jog : jogButtons)
        if (jog) jog->Bind(wxEVT_LEFT_DOWN, &MyFrame::OnJogButtonDown, this);
    for (wxBitmapButton* jog : jogButtons)
        if (jog) jog->Bind(wxEVT_LEFT_UP, &MyFrame::OnJogButtonUp, this);
    // A release the buttons never see must still end a held jog: the mouse taken away from the
    // button, or the window left (a dialog, another program).
    for (wxBitmapButton* jog : jogButtons)
        if (jog) jog->Bind(wxEVT_MOUSE_CAPTURE_LOST, &MyFrame::OnJogCaptureLost, this);
    Bind(wxEVT_ACTIVATE, &MyFrame::OnFrameActivate, this);
    bindButton(btnJogSpeedUp, &MyFrame::OnJogSpeedUp);
    bindButton(btnJogSpeedDown, &MyFrame::OnJogSpeedDown);
    bindButton(btnRecut, &MyFrame::StartRecut);
    bindButton(btnArcMonitor, &MyFrame::OnBtnArcMonitor);
    if (jogPctEntry) jogPctEntry->Bind(wxEVT_TEXT_ENTER, &MyFrame::OnTextEnter, this);
    bindButton(btnTorch, &MyFrame::OnBtnTorch);
    bindButton(btnThc, &MyFrame::OnBtnThc);
    bindButton(btnOut3, &MyFrame::OnBtnOut3);
    if (axisChoice) axisChoice->Bind(wxEVT_COMBOBOX, &MyFrame::OnAxisChoice, this);
    if (inputChoice) inputChoice->Bind(wxEVT_COMBOBOX, &MyFrame::OnInputChoice, this);
    // The inputs button shares its id 999 with the input choice, which sends no button event.
    for (FlatButton* apply : {btnApplyConnectivity, btnApplyAxes, btnApplyAxisA, btnApplyInputs})
        if (apply) apply->Bind(wxEVT_BUTTON, &MyFrame::OnBtnApplyGroup, this, apply->GetId());
    if (previewPanel) previewPanel->Bind(wxEVT_PAINT, &MyFrame::OnPreviewPaint, this);
    if (previewPanel) {
        // The picture's slices continue from the panel's idle events, which it gets only when
        // it asks for them.
        previewPanel->SetExtraStyle(previewPanel->GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
        previewPanel->Bind(wxEVT_IDLE, &MyFrame::OnPreviewIdle, this);
    }
    bindButton(btnLoadFile, &MyFrame::OnBtnOpenFile);
    bindButton(btnEditFile, &MyFrame::EditGcodeInNotepad);
    bindButton(btnCloseFile, &MyFrame::OnBtnCloseFile);
    Bind(wxEVT_MOUSEWHEEL, &MyFrame::OnFrameMouseWheel, this);
    Bind(wxEVT_CLOSE_WINDOW, &MyFrame::OnClose, this);
    Bind(EVT_CONTROLLER_NOTIFY, &MyFrame::OnControllerNotify, this);
    Bind(EVT_MANDO_KEY_DOWN, &MyFrame::OnMandoKeyDown, this);
    Bind(EVT_MANDO_KEY_UP, &MyFrame::OnMandoKeyUp, this);
    Bind(wxEVT_CHAR_HOOK, &MyFrame::OnCharHook, this);
    // Only the program list: the MDI history is a list box too and has its own handler.
    if (gcodeList) gcodeList->Bind(wxEVT_LISTBOX, &MyFrame::OnGcodeLineSelected, this);
}

void MyFrame::QueueControllerNotify(int code) {
    if (code == StatusReceived && statusNotifyQueued.exchange(true)) return;
    auto* event = new wxCommandEvent(EVT_CONTROLLER_NOTIFY, 0);
    event->SetInt(code);
    wxQueueEvent(this, event);
}

MachinePosition MyFrame::GetMachinePosition() {
    const std::lock_guard lock(positionMutex);
    return {machineZ, machineY, machineX};
}

void MyFrame::BlockNotebookArrowKeys(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // Consumed, the arrows jog; but an entry or a choice on a page still gets them.
    if ((key == kKeyLeft || key == kKeyRight) && !FocusedControlNeedsKey(FocusedControlNow(), key)) return;
    event.Skip();
}

void MyFrame::RestoreBannerColour(wxTimerEvent&) {
    const bool alarm = eStopInput || eStopLatched || limitX || limitY || limitZ || needsReset;
    if (bannerText && !session.isRunning.load() && !alarm) {
        bannerText->SetForegroundColour(wxColour(0, 0, 0));
        bannerText->Refresh();
    }
    bannerHoldActive = false;
}

void MyFrame::OnBlinkTimer(wxTimerEvent&) {
    if (session.closing.load()) return;
    TickBlinkers();
}

bool MyFrame::SendIdleEvents(wxIdleEvent& event) {
    return SendIdleEventsToShownWindows(*this, event);
}

void MyFrame::HookTextControls(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
        if (wxDynamicCast(child, wxPanel))
            child->SetWindowStyleFlag(child->GetWindowStyleFlag() | wxTAB_TRAVERSAL);
        if (auto* text = wxDynamicCast(child, wxTextCtrl); text && text->IsSingleLine())
            text->Bind(wxEVT_CHAR_HOOK, &MyFrame::OnTextCtrlCharHook, this);
        HookTextControls(child);
    }
}
