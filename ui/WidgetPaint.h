// Small pieces shared by the custom-painted widgets.
#pragma once

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/event.h>
#include <wx/graphics.h>
#include <wx/window.h>

#include <memory>
#include <utility>

// Refreshes the window the event belongs to (erasing) and lets the event go on.
void RefreshOnEvent(wxEvent& event);

// The colour outside a widget's rounded shape: its parent's background, or fallback without one.
wxColour SurroundColour(const wxWindow* window, const wxColour& fallback);

// Clears the whole DC to colour.
void ClearTo(wxDC& dc, const wxColour& colour);

// A graphics context drawing on a DC: the DC's own where it has one (every DC on GTK), else one
// made for it and owned here. Empty when none can be made. The DC's own context is what a paint
// should use: one made from a window's DC asks the display for the window's resolution with each
// font it is given, a round trip to the X server on every paint.
class DcGraphics {
public:
    DcGraphics() = default;
    explicit DcGraphics(std::unique_ptr<wxGraphicsContext> made)
        : owned_(std::move(made)), gc_(owned_.get()) {}
    explicit DcGraphics(wxGraphicsContext* dcOwn) : gc_(dcOwn) {}
    explicit operator bool() const { return gc_ != nullptr; }
    wxGraphicsContext* operator->() const { return gc_; }
    wxGraphicsContext& operator*() const { return *gc_; }

private:
    std::unique_ptr<wxGraphicsContext> owned_;
    wxGraphicsContext* gc_ = nullptr;
};
DcGraphics MakeGraphicsContext(wxDC& dc);

// The rounded field shape of the entry and the choice: surround, pen (208, 214, 222), fill.
void DrawFieldShape(wxGraphicsContext& gc, const wxSize& size, const wxColour& fill);

// Processes a command event synchronously through the window's own handler chain.
void EmitCommand(wxWindow* window, wxCommandEvent& event);
