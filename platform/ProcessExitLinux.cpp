/*
 * Empties the C++ and C output buffers before _exit, which flushes nothing.
 */
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "platform/ProcessExit.h"

void EndProcessNow(int exitCode) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(exitCode);
}
