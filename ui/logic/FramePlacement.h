// Where the main window opens: its position and size kept where the screen holds it whole, moved
// in and shrunk to the screen otherwise, so that no window manager is needed to bring its far edges
// (the run bar, the jog panel) into reach on a screen as small as the window or smaller.
#pragma once

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

struct ScreenSize {
    int width = 0;
    int height = 0;
};

// The window's rectangle moved into the area, and shrunk to it along a side where it is larger,
// never below `minimum` (its layout's own smallest size); a window that stays larger than the area
// keeps its top-left corner in it, where its title and first controls are.
ScreenRect PlaceInArea(const ScreenRect& window, const ScreenRect& area, const ScreenSize& minimum);
