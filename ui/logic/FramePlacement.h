// Where the main window opens: its position kept where the screen holds it whole, moved in
// otherwise, so that no window manager is needed to bring its far edges (the run bar, the jog
// panel) into reach on a screen as small as the window itself.
#pragma once

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// The window's rectangle moved (never resized) into the area; a window larger than the area keeps
// its top-left corner in it, where its title and first controls are.
ScreenRect PlaceInArea(const ScreenRect& window, const ScreenRect& area);
