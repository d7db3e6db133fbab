// Screenshots of the test's display and what they show where a control sits: for tests that look
// at the window as the operator sees it (under Xvfb).
#pragma once

#include <wx/colour.h>
#include <wx/image.h>
#include <wx/string.h>
#include <wx/window.h>

#include <string>
#include <vector>

namespace framehx {

class FrameHarness;

// A screenshot of the display (ImageMagick's import) into `path`; false with the reason in
// `why` when none could be taken ("skip" when import is missing).
bool TakeScreenshot(const wxString& path, wxImage& shot, std::string& why);

// The share of the control's pixels on the screenshot within 3 of `colour` in each channel.
double ShareOnScreen(const wxImage& shot, wxWindow* control, const wxColour& colour);

// A control that must show `colour` on at least `share` of its pixels.
struct ScreenProbe {
    const char* what;
    wxWindow* control;
    wxColour colour;
    double share;
};

// Raises and repaints the frame, takes a screenshot into `path` and checks every probe, up to
// `attempts` times (a blinking control may be caught mid-blink). What failed in the last attempt,
// empty when every probe held; `skipped` is set (and nothing failed) when import is missing.
std::vector<std::string> ScreenShows(FrameHarness& h, const wxString& path,
                                     const std::vector<ScreenProbe>& probes, int attempts, bool& skipped);

}  // namespace framehx
