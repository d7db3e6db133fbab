// Shared pieces of the widget tests: a shown frame with a known background, toolkit assertions
// turned into test failures, synthetic mouse events and rendering a widget into an image.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/debug.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <string>

namespace uitest {

inline const wxColour kPanelBackground(240, 200, 210);  // distinct from every theme colour

inline void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                         const wxString& msg) {
    ADD_FAILURE() << "toolkit assertion " << cond.utf8_string() << " (" << msg.utf8_string() << ") in "
                  << func.utf8_string() << " at " << file.utf8_string() << ":" << line;
}

// Processes pending toolkit events (paint, size) a few times.
inline void Pump() {
    for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
}

class WidgetTest : public testing::Test {
protected:
    void SetUp() override {
        previousHandler = wxSetAssertHandler(&FailOnAssert);
        frame = new wxFrame(nullptr, wxID_ANY, "widget test", wxPoint(0, 0), wxSize(600, 400));
        panel = new wxPanel(frame, wxID_ANY);
        panel->SetBackgroundColour(kPanelBackground);
        frame->Show();
        Pump();
    }
    void TearDown() override {
        if (wxWindow* capture = wxWindow::GetCapture()) capture->ReleaseMouse();
        frame->Destroy();
        Pump();
        wxSetAssertHandler(previousHandler);
    }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    wxAssertHandler_t previousHandler = nullptr;
};

inline void SendMouse(wxWindow* window, wxEventType type, int x, int y, bool leftDown) {
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.m_leftDown = leftDown;
    event.SetEventObject(window);
    window->HandleWindowEvent(event);
}

// Renders a widget with a Render(wxDC&) at its client size into an image.
template <typename Widget>
wxImage RenderToImage(Widget* widget) {
    const wxSize size = widget->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        widget->Render(dc);
    }
    return bitmap.ConvertToImage();
}

inline wxColour PixelAt(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

inline std::string Rgb(const wxColour& c) {
    return "(" + std::to_string(c.Red()) + ", " + std::to_string(c.Green()) + ", " +
           std::to_string(c.Blue()) + ")";
}

// True when every channel is within tolerance (anti-aliasing and gradients blur edges).
inline bool Near(const wxColour& a, const wxColour& b, int tolerance = 2) {
    return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

// Number of pixels in the rectangle that are near the colour.
inline int CountNear(const wxImage& image, const wxRect& rect, const wxColour& colour, int tolerance = 40) {
    int n = 0;
    for (int y = rect.y; y < rect.GetBottom() + 1; ++y)
        for (int x = rect.x; x < rect.GetRight() + 1; ++x)
            if (Near(PixelAt(image, x, y), colour, tolerance)) ++n;
    return n;
}

// An anti-aliased one-pixel outline: some pixel in the span differs from both neighbouring areas
// (the graphics context puts odd-width lines on pixel centres, so they may blend over two).
inline bool OutlineInColumn(const wxImage& image, int x, int y0, int y1, const wxColour& a,
                            const wxColour& b) {
    for (int y = y0; y <= y1; ++y)
        if (!Near(PixelAt(image, x, y), a, 12) && !Near(PixelAt(image, x, y), b, 12)) return true;
    return false;
}
inline bool OutlineInRow(const wxImage& image, int y, int x0, int x1, const wxColour& a, const wxColour& b) {
    for (int x = x0; x <= x1; ++x)
        if (!Near(PixelAt(image, x, y), a, 12) && !Near(PixelAt(image, x, y), b, 12)) return true;
    return false;
}

}  // namespace uitest

#define EXPECT_PIXEL(image, x, y, colour)                                                                   \
    EXPECT_PRED3(uitest::Near, uitest::PixelAt(image, x, y), colour, 2)                                     \
        << "at (" << (x) << ", " << (y) << "): " << uitest::Rgb(uitest::PixelAt(image, x, y)) << " wanted " \
        << uitest::Rgb(colour)
