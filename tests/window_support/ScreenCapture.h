// Screenshots of the test's display and what they show where a control sits: for tests that look
// at the window as the operator sees it (under Xvfb).
#pragma once

#include <wx/colour.h>
#include <wx/image.h>
#include <wx/string.h>
#include <wx/window.h>

#include <string>

namespace framehx {

// A screenshot of the display (ImageMagick's import) into `path`; false with the reason in
// `why` when none could be taken ("skip" when import is missing).
bool TakeScreenshot(const wxString& path, wxImage& shot, std::string& why);

// The share of the control's pixels on the screenshot within 3 of `colour` in each channel.
double ShareOnScreen(const wxImage& shot, wxWindow* control, const wxColour& colour);

}  // namespace framehx
