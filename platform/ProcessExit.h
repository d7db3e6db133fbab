// Ending the process at once, for the command-line modes.
#pragma once

// Flushes the standard streams, then ends the process without running exit handlers or global
// destructors (windows may still exist). Buffered log lines are not written.
[[noreturn]] void EndProcessNow(int exitCode);
