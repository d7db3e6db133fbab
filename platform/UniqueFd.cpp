/*
 * Closes the descriptor, if one is held, and marks it gone.
 */
#include "platform/UniqueFd.h"

#include <unistd.h>

void UniqueFd::Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}
