// The "--selftest-arcmon" mode's work, without a window.
#pragma once

inline constexpr const char kArcSelfTestResultFile[] = "selftest_arcmon_result.txt";

// Runs the arc-monitor self test and writes "PASS" or "FAIL", "\n" and the report into
// "selftest_arcmon_result.txt" in the working folder (nothing when it cannot be opened).
// Returns the mode's exit code: 0 on pass, 1 on fail.
int RunArcSelfTestMode();
