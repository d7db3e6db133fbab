// A splitter whose sash is drawn as a white band with a grip. Its creator binds OnPaint and
// OnSashMoved (both sash-position events).
#pragma once

#include <wx/splitter.h>

// Refreshes the window and, recursively, every child.
void RefreshWindowTree(wxWindow* window);

class VisibleSplitter : public wxSplitterWindow {
public:
    using wxSplitterWindow::wxSplitterWindow;

    void OnPaint(wxPaintEvent& event);
    void OnSashMoved(wxSplitterEvent& event);

    void Render(wxDC& dc);
};
