// Diagnostic log lines made from a decoded status reply.
#pragma once

#include "core/LogChannels.h"
#include "link/WireFormat.h"

// "[THC]\t" line into DiagLog from the status's arc voltage, THC flags, Z step counter and feed.
void LogThcLine(const StatusReply& status);
