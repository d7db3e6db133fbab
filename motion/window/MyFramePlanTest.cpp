// Planning on the main window and the "--plantest" mode. The limits come from the axis triples and
// the settings mirror, both written on the UI thread; PublishPlannerLimits copies them into one
// record under plannerLimitsMutex, and every plan (plan thread, run from line, MDI, the feed
// thread's limits) takes a copy of that record once, so a plan never mixes old and new values.
#include <iostream>

#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "job/AxisTriples.h"
#include "job/MyFrame.h"
#include "motion/GcodeParser.h"
#include "motion/PlanTest.h"
#include "motion/SegmentBuilder.h"

PlannerConfig MyFrame::CurrentPlannerLimits() {
    const std::lock_guard lock(plannerLimitsMutex);
    return plannerLimits;
}

void MyFrame::PublishPlannerLimits() {
    PlannerConfig limits;
    limits.vMaxX = axisMaxSpeedMmMin[0].load();
    limits.vMaxY = axisMaxSpeedMmMin[1].load();
    limits.vMaxZ = axisMaxSpeedMmMin[2].load();
    limits.accelX = axisMaxAccelMmS2[0].load();
    limits.accelY = axisMaxAccelMmS2[1].load();
    limits.accelZ = axisMaxAccelMmS2[2].load();
    limits.junctionDev = settings.junctionDeviationMm;
    limits.sCurve = settings.sCurveEnabled ? 1 : 0;
    limits.jerk = settings.jerkMaxMmS3;
    const std::lock_guard lock(plannerLimitsMutex);
    plannerLimits = limits;
}

void MyFrame::PlanProgram(std::vector<MotionSegment>& segments) {
    MotionPlanner(CurrentPlannerLimits()).Plan(segments);
}

bool MyFrame::RunPlanTest(const wxString& gcodePath, const wxString& base) {
    const std::string path = gcodePath.utf8_string();
    GcodeParser parser;
    std::vector<GcodeBlock> blocks = parser.ParseFile(path);
    if (blocks.empty()) return false;
    {
        const std::lock_guard lock(positionMutex);
        gcodeBlocks = std::move(blocks);
        currentLine = 0;
        machineX = machineY = machineZ = 0;
        // The program's first F becomes the default feed.
        session.feedMode = 0;
        session.defaultFeed = 0.0;
    }
    // Both passes plan copies of one built program: a second walk would start from the feed the
    // first one left behind and compare two different programs.
    std::int32_t arcEndOffBlock = -1;
    const std::vector<MotionSegment> prepared =
        PreprocessProgram(BuildMotionProgram(std::nullopt, &arcEndOffBlock));
    // A program that would not run is no plan to test: the mode's caller reads why on its error
    // output, and no files are written.
    if (arcEndOffBlock > 0) {
        std::cerr << "zelka: " << TrFormat(wxT("message.arc_end_off_circle"), arcEndOffBlock).utf8_string()
                  << '\n';
        return false;
    }
    return RunPlanTestOnProgram(prepared, CurrentPlannerLimits(), path, base.utf8_string());
}
