#include "ui/IdlePass.h"

bool SendIdleEventsToShownWindows(wxWindow& window, wxIdleEvent& event) {
    bool needMore = false;
    window.OnInternalIdle();
    if (wxIdleEvent::GetMode() == wxIDLE_PROCESS_ALL || window.HasExtraStyle(wxWS_EX_PROCESS_IDLE)) {
        event.SetEventObject(&window);
        window.HandleWindowEvent(event);
        if (event.MoreRequested()) needMore = true;
    }
    for (wxWindow* child : window.GetChildren()) {
        if (!child->IsShown()) continue;
        // A dialog or frame of its own runs its own pass (a frame adds its bars).
        const bool more =
            child->IsTopLevel() ? child->SendIdleEvents(event) : SendIdleEventsToShownWindows(*child, event);
        if (more) needMore = true;
    }
    return needMore;
}
