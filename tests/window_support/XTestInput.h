// Real input for window tests: pointer motion, button and key events made by the X server's XTEST
// extension on a connection of the test's own, so they reach the toolkit exactly as the operator's
// mouse and keyboard do (grabs, the pointer state, focus), unlike events made inside the toolkit.
//
// Each call returns once the server has handled the event; the test then pumps the event loop
// until the window shows its effect.
#pragma once

#include <wx/eventfilter.h>
#include <wx/gdicmn.h>

#include <string>

class wxWindow;

namespace framehx {

class XTestInput {
public:
    // Opens a connection to the test's display ($DISPLAY). Ok() is false, with the reason in
    // Why(), when it cannot or the server has no XTEST.
    XTestInput();
    ~XTestInput();
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    bool Ok() const { return display_ != nullptr; }
    const std::string& Why() const { return why_; }

    // The pointer to the middle of the window, or to a point of the screen.
    void MoveTo(const wxWindow* window);
    void MoveTo(const wxPoint& screen);
    // The keyboard focus to the top-level window under the pointer, as a click-to-focus window
    // manager gives it; without this (and without a window manager) the focus follows the pointer.
    void FocusWindowUnderPointer();
    // A mouse button (1 left, 2 middle, 3 right) pressed or released where the pointer is.
    void Press(unsigned button = 1);
    void Release(unsigned button = 1);
    // A key pressed or released, named by its X keysym ("Escape", "Right", "KP_Add", "a").
    void KeyDown(const char* keysym);
    void KeyUp(const char* keysym);

private:
    void Key(const char* keysym, bool down);
    void Sync();

    void* display_ = nullptr;  // Display*: Xlib's macros stay out of the tests that include this
    std::string why_;
};

// Stands for a pointer grab elsewhere that keeps the release from the console: while it lives,
// every left-button release is taken before any handler of the console sees it.
class ReleaseSwallower : public wxEventFilter {
public:
    ReleaseSwallower();
    ~ReleaseSwallower() override;
    ReleaseSwallower(const ReleaseSwallower&) = delete;
    ReleaseSwallower& operator=(const ReleaseSwallower&) = delete;
    int FilterEvent(wxEvent& event) override;
};

}  // namespace framehx
