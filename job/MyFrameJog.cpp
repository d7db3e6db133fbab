// Jog, step jog and go to zero (UI thread).
//
// Not built yet: the jog panel's step choice already calls the mode banner.
#include "job/MyFrame.h"

void MyFrame::UpdateJogModeBanner() {}
