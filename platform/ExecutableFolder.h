// The folder of the running executable (resources and reports live beside it).
#pragma once

#include <string>

// Absolute path without a trailing separator; empty when the system does not tell.
std::string ExecutableFolder();
