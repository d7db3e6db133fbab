/*
 * Writes the chosen remote's defaults through each row's boundKey, so the bound values change
 * although the list is const.
 */
#include "ui/logic/RemoteTypeKeys.h"

void ApplyRemoteTypeKeys(std::int32_t remoteType, const JogKeyBindingList& rows) {
    for (const JogKeyBinding& row : rows) {
        // A pendant default of 0 counts as a key, while a keyboard default of 0 means none.
        if (remoteType == 0 && row.pendantDefault >= 0)
            *row.boundKey = kPendantKeyBase | row.pendantDefault;
        else if ((remoteType == 1 || remoteType == 2) && row.keyboardDefault != 0)
            *row.boundKey = row.keyboardDefault;
    }
}
