/*
 * Gives each declared event type its one definition and unique value.
 */
#include "job/FrameEvents.h"

wxDEFINE_EVENT(EVT_CONTROLLER_NOTIFY, wxCommandEvent);
wxDEFINE_EVENT(EVT_MANDO_KEY_DOWN, wxCommandEvent);
wxDEFINE_EVENT(EVT_MANDO_KEY_UP, wxCommandEvent);
