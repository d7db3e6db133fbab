/*
 * Helpers for refreshing, clearing, drawing and sending events, which keep no state between calls.
 */
#include "ui/WidgetPaint.h"

#include <wx/brush.h>
#include <wx/pen.h>

void RefreshOnEvent(wxEvent& event) {
    // The cast gives null when the event's object is no window; the event is then only passed on.
    if (auto* window = wxDynamicCast(event.GetEventObject(), wxWindow)) window->Refresh(true);
    event.Skip();
}

wxColour SurroundColour(const wxWindow* window, const wxColour& fallback) {
    const wxWindow* parent = window ? window->GetParent() : nullptr;
    return parent ? parent->GetBackgroundColour() : fallback;
}

void ClearTo(wxDC& dc, const wxColour& colour) {
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
}

DcGraphics MakeGraphicsContext(wxDC& dc) {
    DcGraphics gc =
        dc.GetGraphicsContext()
            ? DcGraphics(dc.GetGraphicsContext())
            : DcGraphics(std::unique_ptr<wxGraphicsContext>(wxGraphicsContext::CreateFromUnknownDC(dc)));
    if (gc) gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    return gc;
}

void DrawFieldShape(wxGraphicsContext& gc, const wxSize& size, const wxColour& fill) {
    gc.SetPen(wxPen(wxColour(208, 214, 222), 1));
    gc.SetBrush(wxBrush(fill));
    // The inset keeps the 1 pixel stroke, centred on the outline, inside the window: at a width of
    // 100 the outline runs from 0.75 to 99.25 and the stroke from 0.25 to 99.75.
    gc.DrawRoundedRectangle(0.75, 0.75, size.x - 1.5, size.y - 1.5, 8);
}

void EmitCommand(wxWindow* window, wxCommandEvent& event) {
    // Handlers that ask the event for its sender need this set before it is processed.
    event.SetEventObject(window);
    window->HandleWindowEvent(event);
}
