/*
 * Takes the names from the channels themselves, so a channel given another file name stays
 * covered.
 */
#include "core/PreviousRunLogs.h"

#include <filesystem>
#include <system_error>

#include "core/LogChannels.h"

void DeletePreviousRunLogs() {
    for (const LogChannel* channel : {&ArcLog, &PauseLog, &CommandLog, &DiagLog, &MandoLog}) {
        std::error_code ignored;
        std::filesystem::remove(channel->FileName(), ignored);
    }
}
