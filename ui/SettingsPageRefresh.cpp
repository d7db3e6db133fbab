// Shows the loaded settings on the settings pages, and hands the axis values of the configuration
// record to the rest of the console.
#include "job/AxisTriples.h"
#include "job/MyFrame.h"

void MyFrame::RefreshSettingsControls() {
    CopyAxisTriples(controllerConfig);
    PublishPlannerLimits();
}
