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
    ScriptEdgeInputs in;
    in.connected = session.connected.load();
    in.running = session.isRunning.load();
    in.probe = probeInput.load();
    // Run and run from a line set it; a manual move that runs as a job is no program run.
    in.programRun = programEventsGeneration;
    in.jobGeneration = session.JobGeneration();
    in.macroBusy = MacroRunActive();
    for (const char* name : StepScriptEdges(scriptEdges, in)) {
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
