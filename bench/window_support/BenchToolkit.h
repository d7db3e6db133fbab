// Starting the toolkit for a benchmark of the window's own entry points (they need a display:
// run them under xvfb-run).
#pragma once

// Without the desktop session's services and with log messages on stderr, as the window tests
// start it; false (with a line on stderr naming the benchmark) when it did not start.
bool StartToolkitForBenchmark(const char* name, int& argc, char** argv);
