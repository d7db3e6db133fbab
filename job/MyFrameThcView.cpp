// The THC view on the THC tab and the arc-monitor toggle (UI thread).
//
// Not built yet: the status tick already calls the view's refresh once per status.
#include "job/MyFrame.h"

void MyFrame::RefreshThcPanel() {}
