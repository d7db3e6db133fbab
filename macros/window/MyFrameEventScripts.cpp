// The event scripts (UI thread): the status tick's edges find their script, which runs on the
// macro thread (macros/window/MyFrameMacroRuns.cpp), one run at a time, without holding up the
// job.
#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "job/MyFrame.h"
#include "macros/MacroFiles.h"

void MyFrame::RunEventScript(const wxString& name) {
    const std::optional<wxString> path = EventScriptPath(macroFolder, name);
    std::string text;
    // A missing script, or one that cannot be read, is not an error and leaves no trace.
    if (!path || !ReadMacroText(*path, text)) return;
    LaunchMacroAsync(text, name);
}

void MyFrame::DetectScriptEvents() {
    const bool connected = session.connected.load();
    // The program events follow a program run from its start to its end; every path that ends a
    // job moves the job generation on, so a manual move right after it is no part of the run.
    const bool programRun = session.isRunning.load() && programEventsGeneration != 0 &&
                            programEventsGeneration == session.JobGeneration();
    if (!programRun) programEventsGeneration = 0;
    for (const char* name : StepScriptEdges(scriptEdges, connected, programRun, probeInput.load())) {
        const wxString event = wxString::FromAscii(name);
        RunEventScript(event);
        // Output 2 as commanded, whatever the script does meanwhile.
        if (event == wxT("onConnect")) session.client.SendSetOut2(thcOutputOn);
    }
}

void MyFrame::ResetScriptEvents() {
    scriptEdges = ScriptEdgeState{};
    programEventsGeneration = 0;
}
