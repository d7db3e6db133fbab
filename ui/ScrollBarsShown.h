// Scroll bars that stay on screen. The desktop's default bars show only while the pointer moves
// over a page, so a page cut at the window's edge gave no sign that it goes on.
#pragma once

class wxWindow;

// Keeps the scroll bars of `scrolled` (a window made with wxHSCROLL or wxVSCROLL) drawn beside its
// contents whenever they are needed. Does nothing for a window without native scroll bars.
void KeepScrollBarsShown(wxWindow* scrolled);
