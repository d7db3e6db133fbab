/*
 * Sorts the events of the whole application by type and passes left releases and key codes to the
 * callbacks given at construction.
 */
#include "job/ConsoleInputFilter.h"

#include <wx/event.h>
#include <wx/window.h>

#include <utility>

ConsoleInputFilter::ConsoleInputFilter(Handlers handlers) : handlers_(std::move(handlers)) {
    wxEvtHandler::AddFilter(this);
}

ConsoleInputFilter::~ConsoleInputFilter() {
    wxEvtHandler::RemoveFilter(this);
}

int ConsoleInputFilter::FilterEvent(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_UP) {
        // The callback gets null when the event's object is not a window.
        if (handlers_.leftUp) handlers_.leftUp(wxDynamicCast(event.GetEventObject(), wxWindow));
    } else if (type == wxEVT_CHAR_HOOK) {
        // The cast relies on the type test: wxWidgets sends char hooks as wxKeyEvent.
        if (handlers_.keyDown) handlers_.keyDown(static_cast<wxKeyEvent&>(event).GetKeyCode());
    } else if (type == wxEVT_KEY_UP) {
        if (handlers_.keyUp) handlers_.keyUp(static_cast<wxKeyEvent&>(event).GetKeyCode());
    }
    return Event_Skip;
}
