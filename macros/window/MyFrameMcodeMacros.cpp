// M-code macros run by the feed thread.
#include "job/MyFrame.h"

bool MyFrame::RunMcodeMacro(int, bool& failed, std::uint64_t) {
    failed = false;
    return false;  // no macro file is looked for yet: the code acts as built in
}
