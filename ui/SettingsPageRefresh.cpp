// Shows the loaded settings on the settings pages.
#include "job/MyFrame.h"

// The settings pages fill their controls from the mirror here once they are built.
void MyFrame::RefreshSettingsControls() {}
