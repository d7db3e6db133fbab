/*
 * Drives the pointer, buttons and keys through XTEST requests on one X connection. The constructor
 * keeps the connection only when the server has XTEST; otherwise display_ stays null and the
 * sending calls return without effect. Each sending call ends with Sync, so calls take effect in
 * the order the test makes them. ReleaseSwallower works apart from that, inside the toolkit's
 * event dispatch.
 */
#include "tests/window_support/XTestInput.h"

#include <wx/event.h>
#include <wx/window.h>

// Last: Xlib defines macros (None, Bool) that clash with the toolkit's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace framehx {

namespace {

Display* AsDisplay(void* display) {
    return static_cast<Display*>(display);
}

}  // namespace

XTestInput::XTestInput() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        why_ = "the display cannot be opened";
        return;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        why_ = "the X server has no XTEST extension";
        return;
    }
    display_ = display;
}

XTestInput::~XTestInput() {
    if (display_) XCloseDisplay(AsDisplay(display_));
}

// XSync flushes the request and waits until the server has processed it; False keeps events
// already queued. Callers check display_ first.
void XTestInput::Sync() {
    XSync(AsDisplay(display_), False);
}

void XTestInput::MoveTo(const wxWindow* window) {
    const wxRect rect = window->GetScreenRect();
    MoveTo(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
}

void XTestInput::MoveTo(const wxPoint& screen) {
    if (!display_) return;
    XTestFakeMotionEvent(AsDisplay(display_), -1, screen.x, screen.y, CurrentTime);
    Sync();
}

void XTestInput::FocusWindowUnderPointer() {
    if (!display_) return;
    Display* display = AsDisplay(display_);
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
    // The pointer is over the root window itself: the focus stays where it was.
    if (child == 0) return;
    XSetInputFocus(display, child, RevertToPointerRoot, CurrentTime);
    Sync();
}

void XTestInput::Press(unsigned button) {
    if (!display_) return;
    XTestFakeButtonEvent(AsDisplay(display_), button, True, CurrentTime);
    Sync();
}

void XTestInput::Release(unsigned button) {
    if (!display_) return;
    XTestFakeButtonEvent(AsDisplay(display_), button, False, CurrentTime);
    Sync();
}

void XTestInput::KeyDown(const char* keysym) {
    Key(keysym, true);
}

void XTestInput::KeyUp(const char* keysym) {
    Key(keysym, false);
}

void XTestInput::Key(const char* keysym, bool down) {
    if (!display_) return;
    const KeySym sym = XStringToKeysym(keysym);
    // Zero means an unknown name or a keysym that no key carries. Modifiers are not added: "A"
    // presses the same key as "a".
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(AsDisplay(display_), sym);
    if (code == 0) return;
    XTestFakeKeyEvent(AsDisplay(display_), code, down ? True : False, CurrentTime);
    Sync();
}

ReleaseSwallower::ReleaseSwallower() {
    wxEvtHandler::AddFilter(this);
}

ReleaseSwallower::~ReleaseSwallower() {
    wxEvtHandler::RemoveFilter(this);
}

int ReleaseSwallower::FilterEvent(wxEvent& event) {
    // Event_Processed ends the event's handling here; Event_Skip lets other events go on to their
    // handlers.
    return event.GetEventType() == wxEVT_LEFT_UP ? Event_Processed : Event_Skip;
}

}  // namespace framehx
