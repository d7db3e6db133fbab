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

protected:
    // The toolkit draws its own sash outside paint events too (each resize of the panes), over
    // the band and grip: it draws ours instead, kept to the sash so that the panes stay whole.
    void DrawSash(wxDC& dc) override;
};
