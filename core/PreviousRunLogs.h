// Clearing the log files a previous run left in the working folder.
#pragma once

// Deletes "Zelka_ArcLog.txt", "Zelka_PauseLog.txt", "Zelka_CommandLog.txt", "Zelka_DiagLog.txt"
// and "Zelka_MandoLog.txt" in that order; missing files and failures are ignored, and
// "feed_crash.txt" is kept. Only a process holding the instance lock may call it: the files may
// otherwise be the live logs of the console that is running.
void DeletePreviousRunLogs();
