// Starting the toolkit for a benchmark of the window's own entry points (they need a display:
// run them under xvfb-run).
#pragma once

#include <filesystem>
#include <string>

// Without the desktop session's services and with log messages on stderr, as the window tests
// start it; false (with a line on stderr naming the benchmark) when it did not start.
bool StartToolkitForBenchmark(const char* name, int& argc, char** argv);

class wxWindow;

// The benchmark's window closed (its pending destruction run), then the benchmark library and the
// toolkit ended, in that order.
void EndWindowBenchmark(wxWindow* frame);

// A fresh folder under the temporary folder made the working folder (the window reads and writes
// its settings there), left and removed again at its end.
class BenchWorkFolder {
public:
    explicit BenchWorkFolder(const std::string& tag);
    ~BenchWorkFolder();
    BenchWorkFolder(const BenchWorkFolder&) = delete;
    BenchWorkFolder& operator=(const BenchWorkFolder&) = delete;
    const std::filesystem::path& Path() const { return dir; }

private:
    std::filesystem::path dir;
};
