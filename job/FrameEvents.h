// The main window's own event types: controller notifications queued by the status-poll thread,
// and the remote's key events. Created when the program's globals are initialised.
#pragma once

#include <wx/event.h>

// The integer of an EVT_CONTROLLER_NOTIFY event.
enum ControllerNotifyCode : int {
    StatusReceived = 100,  // a status reply was accepted
    ConnectionLost = 101,  // ten polls in a row went unanswered
    RecordsLost = 102,     // records sent before a dwell or M code never reached the board
    CommandFailed = 103,   // a stop, pause, resume, flush or torch command never took effect
    RecordsSkipped = 104,  // the board skipped or discarded records of the job: it is pausing
};

wxDECLARE_EVENT(EVT_CONTROLLER_NOTIFY, wxCommandEvent);
// Key code in the integer (a virtual key, or 0xFF00 plus the pendant's key byte), device label in
// the string.
wxDECLARE_EVENT(EVT_MANDO_KEY_DOWN, wxCommandEvent);
wxDECLARE_EVENT(EVT_MANDO_KEY_UP, wxCommandEvent);
