// The idle pass of a window tree, kept to the windows that are shown.
#pragma once

#include <wx/event.h>
#include <wx/window.h>

// What the toolkit's idle pass does for a window and its children (the window's own idle work,
// then its idle event when it asks for one or every window gets them, then each child in turn),
// except that it does not go into windows that are hidden: the notebook pages not on show hold
// most of the main window's controls, and the pass runs after every status. A hidden window's
// idle work waits until it is shown again. True when a handler asked for more idle time.
bool SendIdleEventsToShownWindows(wxWindow& window, wxIdleEvent& event);
