// The system timer resolution the console asks for during its whole run (1 ms).
#pragma once

void BeginTimerResolution();
void EndTimerResolution();
