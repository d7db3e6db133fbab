// The hand-over on X11: the window manager's client list (or, with no window manager, the root's
// mapped children), matched by _NET_WM_NAME; restored, raised and activated by the EWMH request.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/WindowActivation.h"

namespace {

// Xlib's default handler ends the process on an error. Xlib ignores the value returned here.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

// Another program's windows may vanish while we look at them; their errors are expected.
class XErrorsIgnored {
public:
    // The handler is shared by the whole process, so the previous one is kept to be put back.
    explicit XErrorsIgnored(Display* display)
        : display_(display), previous_(XSetErrorHandler(IgnoreXError)) {}
    ~XErrorsIgnored() {
        // Errors arrive some time after the request that caused them. XSync sends what is queued
        // and waits for the answers, so late errors still meet the ignoring handler; the display
        // must therefore still be open.
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    XErrorsIgnored(const XErrorsIgnored&) = delete;
    XErrorsIgnored& operator=(const XErrorsIgnored&) = delete;

private:
    Display* display_;
    XErrorHandler previous_;
};

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

struct XFreer {
    void operator()(unsigned char* data) const { XFree(data); }
};

// `count` is in items of `format` bits (8, 16 or 32), not in bytes.
struct Property {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    std::unique_ptr<unsigned char, XFreer> data;
};

// The length is in units of 32 bits, so at most 65536 * 4 = 262144 bytes are read, and a longer
// property is cut there. Nullopt when the property is absent or the window is gone.
std::optional<Property> ReadProperty(Display* display, Window window, Atom name, Atom type) {
    Property p;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(display, window, name, 0, 1L << 16, False, type, &p.type, &p.format, &p.count,
                           &after, &raw) != Success)
        return std::nullopt;
    // Taken over before the checks, so that Xlib's memory is freed on each way out.
    p.data.reset(raw);
    if (p.type == None || raw == nullptr) return std::nullopt;
    return p;
}

// Format-32 items arrive as C longs, whatever their declared type.
std::vector<unsigned long> Longs(const Property& p) {
    // Where a long has 8 bytes, three window ids take up 24 bytes here, not 12. Another format
    // gives an empty list.
    std::vector<unsigned long> out(p.format == 32 ? p.count : 0);
    if (!out.empty()) std::memcpy(out.data(), p.data.get(), out.size() * sizeof(unsigned long));
    return out;
}

// A window that has vanished makes the query return 0 and counts as not shown.
bool IsShownOnScreen(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// Top-level windows in the order to search; `managed` tells whether a window manager keeps them.
std::vector<Window> TopLevelWindows(Display* display, Window root, bool& managed) {
    const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    if (auto list = ReadProperty(display, root, clientList, XA_WINDOW); list && list->format == 32) {
        // An empty list still means that a window manager is there; the root's children are then
        // not searched.
        managed = true;
        const std::vector<unsigned long> ids = Longs(*list);
        return std::vector<Window>(ids.begin(), ids.end());
    }
    managed = false;
    std::vector<Window> out;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) != 0 && children != nullptr) {
        // XQueryTree lists children from the bottom of the stack to the top, so of two windows
        // with the same title the lower one is found first.
        for (unsigned int i = 0; i < count; ++i)
            if (IsShownOnScreen(display, children[i])) out.push_back(children[i]);
        XFree(children);
    }
    return out;
}

// Prefers the UTF-8 title and falls back to the older WM_NAME, converted to UTF-8, so that both
// can be compared with the same text.
std::optional<std::string> WindowTitle(Display* display, Window window) {
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    if (auto name = ReadProperty(display, window, netWmName, utf8); name && name->format == 8)
        return std::string(reinterpret_cast<const char*>(name->data.get()), name->count);
    XTextProperty text{};
    if (XGetWMName(display, window, &text) == 0 || text.value == nullptr) return std::nullopt;
    std::optional<std::string> out;
    char** list = nullptr;
    int count = 0;
    // Errors are negative; a positive result counts characters that could not be converted, and
    // such a title is still used. Only the first string of the list is taken.
    if (Xutf8TextPropertyToTextList(display, &text, &list, &count) >= Success && list != nullptr && count > 0)
        out = list[0];
    if (list != nullptr) XFreeStringList(list);
    XFree(text.value);
    return out;
}

// Looks for either of two signs, the ICCCM state or the EWMH hidden flag. WM_STATE is the name of
// the property and of its type, hence the same atom twice; its first value is the state.
bool IsIconic(Display* display, Window window) {
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    if (auto state = ReadProperty(display, window, wmState, wmState)) {
        const std::vector<unsigned long> values = Longs(*state);
        if (!values.empty() && values[0] == IconicState) return true;
    }
    const Atom netWmState = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom hidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
    if (auto state = ReadProperty(display, window, netWmState, XA_ATOM))
        for (unsigned long atom : Longs(*state))
            if (atom == hidden) return true;
    return false;
}

void Activate(Display* display, Window root, Window window, bool managed) {
    // ICCCM: mapping an iconic window asks for it to be restored.
    if (IsIconic(display, window)) XMapWindow(display, window);
    XRaiseWindow(display, window);
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.send_event = True;
    event.xclient.display = display;
    // Names the window to activate, although the event itself is sent to the root.
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // on the user's behalf: they started the program to reach this window
    event.xclient.data.l[1] = CurrentTime;
    // These masks bring the event to whoever manages the root's children, which is the window
    // manager. It is only a request, and no answer is awaited.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Without a window manager nobody else moves the focus.
    if (!managed) XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
}

}  // namespace

bool ActivateWindowByTitle(const std::string& titleUtf8) {
    // A null name means the display given by the DISPLAY variable.
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) return false;
    // Declared after `display`, so it is destroyed first, while its XSync still has an open
    // connection.
    XErrorsIgnored quiet(display.get());
    const Window root = XDefaultRootWindow(display.get());
    bool managed = false;
    for (Window window : TopLevelWindows(display.get(), root, managed)) {
        // A window without a readable title gives nullopt, which differs from every string, so it
        // is skipped even when the wanted title is empty.
        if (WindowTitle(display.get(), window) != titleUtf8) continue;
        Activate(display.get(), root, window, managed);
        // True tells that the window was found and the requests were made, not that it has come to
        // the front.
        return true;
    }
    return false;
}
