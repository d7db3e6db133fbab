/*
 * Checks colours on the real display by running an external screenshot command and counting
 * matching pixels inside each control's screen rectangle. ScreenShows drives the other two
 * functions and repeats the whole capture until every probe passes or the attempts run out.
 */
#include "tests/window_support/ScreenCapture.h"

#include <sys/wait.h>
#include <wx/filefn.h>

#include <cstdlib>

#include "tests/window_support/FrameHarness.h"

namespace framehx {

bool TakeScreenshot(const wxString& path, wxImage& shot, std::string& why) {
    // An old file is removed first, so a failed capture cannot pass off an earlier picture as the
    // new one.
    wxRemoveFile(path);
    // The capture is ended after 15 seconds, and killed 2 seconds later if it is still there.
    const std::string command = "timeout -k 2 15 import -window root '" + path.ToStdString() + "'";
    const int status = std::system(command.c_str());
    const long rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // 127 is the shell convention for a command that was not found.
    if (rc == 127) {
        why = "skip";
        return false;
    }
    if (rc != 0) {
        why = "import ended with " + std::to_string(rc);
        return false;
    }
    if (!shot.LoadFile(path, wxBITMAP_TYPE_PNG)) {
        why = "the screenshot does not load";
        return false;
    }
    return true;
}

double ShareOnScreen(const wxImage& shot, wxWindow* control, const wxColour& colour) {
    // Clipped to the screenshot, so the share counts only the visible part: 500 hits on a 100 by
    // 20 control that is half off the screen give 500 / 1000 = 0.5. A control fully outside gives
    // 0.
    const wxRect rect = wxRect(control->GetScreenPosition(), control->GetSize())
                            .Intersect(wxRect(0, 0, shot.GetWidth(), shot.GetHeight()));
    int hits = 0;
    for (int y = rect.y; y <= rect.GetBottom(); ++y)
        for (int x = rect.x; x <= rect.GetRight(); ++x)
            if (std::abs(shot.GetRed(x, y) - colour.Red()) <= 3 &&
                std::abs(shot.GetGreen(x, y) - colour.Green()) <= 3 &&
                std::abs(shot.GetBlue(x, y) - colour.Blue()) <= 3)
                ++hits;
    const double area = static_cast<double>(rect.width) * rect.height;
    return area > 0 ? hits / area : 0.0;
}

std::vector<std::string> ScreenShows(FrameHarness& h, const wxString& path,
                                     const std::vector<ScreenProbe>& probes, int attempts, bool& skipped) {
    skipped = false;
    std::vector<std::string> bad;
    // Needs at least one attempt, since with none the empty result reads as success. A failed
    // capture uses up an attempt too.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        h->Raise();
        h->Refresh();
        h->Update();
        h.Pump();
        wxImage shot;
        std::string why;
        if (!TakeScreenshot(path, shot, why)) {
            if (why == "skip") {
                skipped = true;
                return {};
            }
            bad = {why};
            continue;
        }
        bad.clear();
        for (const ScreenProbe& p : probes) {
            const double share = ShareOnScreen(shot, p.control, p.colour);
            if (share < p.share)
                bad.push_back(std::string(p.what) + ": " + std::to_string(share) +
                              " of its pixels in colour");
        }
        if (bad.empty()) break;
    }
    return bad;
}

}  // namespace framehx
