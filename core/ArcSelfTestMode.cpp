/*
 * Runs the arc-monitor self test once; its result alone sets the exit code, even when the report
 * cannot be written.
 */
#include "core/ArcSelfTestMode.h"

#include <fstream>
#include <string>

#include "motion/ArcMonitor.h"

int RunArcSelfTestMode() {
    std::string report;
    const bool passed = RunArcMonitorSelfTest(report);
    std::ofstream out(kArcSelfTestResultFile, std::ios::out | std::ios::trunc);
    if (out.is_open()) out << (passed ? "PASS" : "FAIL") << "\n" << report;
    return passed ? 0 : 1;
}
