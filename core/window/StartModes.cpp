/*
 * Creates the main window, fits it to its display and runs the command-line modes. The window dump
 * and the plan test build the same frame as a normal start but do not show it here, while the arc
 * self-test creates none here. Each path through RunStartMode ends the process, so its caller
 * never gets control back.
 */
#include "core/window/StartModes.h"

#include <wx/display.h>
#include <wx/string.h>

#include <fstream>
#include <iostream>

#include "core/AppIdentity.h"
#include "core/ArcSelfTestMode.h"
#include "core/window/WindowTreeDump.h"
#include "job/MyFrame.h"
#include "platform/ProcessExit.h"
#include "ui/logic/FramePlacement.h"

MyFrame* CreateMainFrame() {
    auto* frame = new MyFrame(wxString::FromUTF8(kTitleBanner), wxPoint(200, 40), wxSize(1280, 800));
    g_mainFrame = frame;
    return frame;
}

void PlaceOnItsDisplay(MyFrame& frame) {
    const wxRect asked = frame.GetRect();
    int index = wxDisplay::GetFromWindow(&frame);
    if (index == wxNOT_FOUND) index = 0;  // off every display: the primary one
    // With no display reported, even index 0 is out of range and the frame stays where it was
    // asked to be.
    if (static_cast<unsigned>(index) >= wxDisplay::GetCount()) return;
    const wxRect area = wxDisplay(static_cast<unsigned>(index)).GetClientArea();
    const wxSize minimum = frame.GetMinSize();
    const ScreenRect placed = PlaceInArea({asked.x, asked.y, asked.width, asked.height},
                                          {area.x, area.y, area.width, area.height}, {minimum.x, minimum.y});
    // A frame that already fits is left alone, which spares it a needless resize.
    if (placed != ScreenRect{asked.x, asked.y, asked.width, asked.height})
        frame.SetSize(placed.x, placed.y, placed.width, placed.height);
}

namespace {

[[noreturn]] void RunDumpUi(const std::string& path) {
    MyFrame* frame = CreateMainFrame();
    {
        // The inner block destroys the stream, and so flushes it, before the process ends;
        // EndProcessNow does not return, so a stream still in scope would never be closed.
        std::ofstream out(path, std::ios::out | std::ios::trunc);
        if (out.is_open()) DumpWindowTree(out, *frame, 0);
    }
    EndProcessNow(0);  // also when the file did not open
}

[[noreturn]] void RunPlanTest(const StartCommand& command) {
    MyFrame* frame = CreateMainFrame();
    const bool pass =
        frame->RunPlanTest(wxString::FromUTF8(command.gcodeFile), wxString::FromUTF8(command.outputBase));
    EndProcessNow(pass ? 0 : 1);
}

}  // namespace

void RunStartMode(const StartCommand& command) {
    switch (command.mode) {
        case StartMode::DumpUi:
            // No break is needed after these calls, as none of them returns; only Normal reaches
            // the error exit with code 2.
            RunDumpUi(command.dumpFile);
        case StartMode::ArcMonitorSelfTest:
            EndProcessNow(RunArcSelfTestMode());
        case StartMode::PlanTest:
            RunPlanTest(command);
        case StartMode::Normal:
            break;
    }
    std::cerr << "zelka: no command-line mode to run\n";
    EndProcessNow(2);
}
