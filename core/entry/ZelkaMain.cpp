// The program's entry: the toolkit's standard one for a release build, creating MyApp.
#include <wx/log.h>

#include "core/window/MyApp.h"

// The factory is registered by a static initializer, as wxIMPLEMENT_APP does; main is ours only
// to fix the release behaviour below.
wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv) {
    // Release behaviour whatever the build type: no assertion dialogs, log level Info.
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}
