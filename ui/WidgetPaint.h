// Small pieces shared by the custom-painted widgets.
#pragma once

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/event.h>
#include <wx/graphics.h>
#include <wx/window.h>

#include <memory>

// Refreshes the window the event belongs to (erasing) and lets the event go on.
void RefreshOnEvent(wxEvent& event);

// The colour outside a widget's rounded shape: its parent's background, or fallback without one.
wxColour SurroundColour(const wxWindow* window, const wxColour& fallback);

// Clears the whole DC to colour.
void ClearTo(wxDC& dc, const wxColour& colour);

// A graphics context drawing on dc, or null when none can be made.
std::unique_ptr<wxGraphicsContext> MakeGraphicsContext(wxDC& dc);

// The rounded field shape of the entry and the choice: surround, pen (208, 214, 222), fill.
void DrawFieldShape(wxGraphicsContext& gc, const wxSize& size, const wxColour& fill);

// Processes a command event synchronously through the window's own handler chain.
void EmitCommand(wxWindow* window, wxCommandEvent& event);
