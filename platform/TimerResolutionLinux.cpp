#include "platform/TimerResolution.h"

// Linux timers and sleeps already have sub-millisecond resolution: nothing to raise or restore.
void BeginTimerResolution() {}
void EndTimerResolution() {}
