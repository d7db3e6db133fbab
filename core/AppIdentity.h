// Names shared by every instance of the console.
#pragma once

// The main window's title; the single-instance hand-over finds the first window by exactly this.
inline constexpr const char kTitleBanner[] = "Zelka - Plasma CNC Console";
// The per-user instance lock's name, formatted with the login name: "Zelka-<login>".
inline constexpr const char kInstanceLockNameFormat[] = "Zelka-%s";
