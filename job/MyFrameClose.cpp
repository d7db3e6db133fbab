// Closing the main window and its destructor (UI thread). The close asks first (unless the close
// cannot be vetoed), stops the machine while the link is still up, applies the five settings
// groups quietly, saves the settings and writes the configuration to the board, then ends the
// threads in a fixed order: a program load's worker, the macro thread, the feed thread, the
// status-poll thread, the plan thread, and the socket last.
#include <wx/msgdlg.h>

#include "core/window/UiTextControls.h"
#include "job/CncRemote.h"
#include "job/ConsoleInputFilter.h"
#include "job/MyFrame.h"
#include "job/logic/SettingsGroups.h"

void MyFrame::OnClose(wxCloseEvent& event) {
    // A close that cannot be vetoed (the session ends) saves without asking: an answer could not
    // keep the window anyway.
    if (event.CanVeto() && ShowMessageKey(this, wxT("message.confirm_close_app"), wxT("caption.confirm"),
                                          wxYES_NO | wxICON_QUESTION) != wxYES) {
        event.Veto();
        return;
    }
    StopMachineAndOutputs();
    if (!configImported) {
        // What the pages show but was never applied is kept; a field that does not read keeps
        // its stored value.
        for (const int group : {kGroupConnectivity, kGroupAxes, kGroupInputs, kGroupAxisA, kGroupThc})
            ApplySettingsGroup(group, false, true);
        SaveSettings();
        if (session.connected.load()) session.client.WriteConfig(controllerConfig);
    }
    StopWorkers();
    event.Skip();
}

void MyFrame::StopMachineAndOutputs() {
    if (!session.connected.load()) return;
    // Feeding first, so no batch follows the stop; the macro next, so it cannot switch an output
    // back on after they went off.
    session.SendStopCommand(PacketType::StopMotion);
    macroEngine.RequestAbort();
    if (session.client.SendSetOut1(false)) torchOn = false;
    if (session.client.SendSetOut2(false)) thcOutputOn = false;
    if (session.client.SendSetOut3(false)) out3On = false;
}

void MyFrame::StopWorkers() {
    if (workersStopped) return;
    workersStopped = true;
    // A plan still being computed is never installed.
    session.BumpJobGeneration();
    session.closing = true;
    // A program being opened is dropped: its worker stops and is joined, or, when its read does
    // not end within a short wait, left to end by itself (it touches nothing of the window).
    programLoad.reset();
    programLoadCursor.reset();
    macroEngine.RequestAbort();
    if (macroThread.joinable()) macroThread.join();
    session.feedEnable.exchange(false);
    session.connecting.exchange(false);
    session.connected.exchange(false);
    if (blinkTimer) blinkTimer->Stop();
    session.Stop();
    if (planThread.joinable()) planThread.join();
    session.client.Close();
}

MyFrame::~MyFrame() {
    // No event reaches the frame's handlers through the filter, and no device is read, from here on.
    consoleInputFilter.reset();
    cncRemote.reset();
    StopWorkers();
    if (g_mainFrame == this) g_mainFrame = nullptr;
}
