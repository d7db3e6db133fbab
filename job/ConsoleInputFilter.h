// What manual operation must hear of whichever window of the console gets it: every left-button
// release (a pointer grab may route the release of a held jog button anywhere), every key press
// and every key release. The toolkit's application-wide event filter sees each event before any
// handler does; this one only reports and never keeps an event from its handlers.
//
// UI thread only. The filter is registered while the object lives.
#pragma once

#include <wx/eventfilter.h>

#include <cstdint>
#include <functional>

class wxWindow;

class ConsoleInputFilter : public wxEventFilter {
public:
    struct Handlers {
        // A left-button release, with the window it was delivered to.
        std::function<void(wxWindow* target)> leftUp;
        // A key press (the char hook, also for the keyboard's auto-repeat) or a key release, by
        // its toolkit key code.
        std::function<void(std::int32_t keyCode)> keyDown;
        std::function<void(std::int32_t keyCode)> keyUp;
    };

    explicit ConsoleInputFilter(Handlers handlers);
    ~ConsoleInputFilter() override;
    ConsoleInputFilter(const ConsoleInputFilter&) = delete;
    ConsoleInputFilter& operator=(const ConsoleInputFilter&) = delete;

    int FilterEvent(wxEvent& event) override;

private:
    Handlers handlers_;
};
