/*
 * Passes four status fields to the LogThcLine overload taking separate values.
 */
#include "link/StatusLog.h"

void LogThcLine(const StatusReply& status) {
    LogThcLine(status.Varc, status.thcFlags, status.stepsZ, status.feed);
}
