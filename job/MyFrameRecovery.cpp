// Reverse along the cut path and recut after an arc fault (UI thread).
//
// Not built yet: the status tick already calls the recut's step below once per status.
#include "job/MyFrame.h"

void MyFrame::TickRecut(const StatusReply&, bool, bool) {}
