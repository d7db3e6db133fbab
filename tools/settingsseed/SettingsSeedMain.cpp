// zelka-seed-settings: fills "settings.ini" in the working folder with the keys it lacks, at the
// defaults the console's own load uses (SeedMissingSettings); keys already there are kept. Used by
// scripts/run for a first run. Does nothing while a console of this user is running (its saves
// write the same files). Exit code 0 when the file is complete (or left to the running console),
// 1 when it could not be written.
#include <wx/init.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

#include <cstdio>

#include "core/AppIdentity.h"
#include "core/SettingsSeed.h"

int main(int argc, char** argv) {
    wxInitializer init(argc, argv);
    if (!init.IsOk()) {
        std::fputs("zelka-seed-settings: the toolkit could not start\n", stderr);
        return 1;
    }
    wxSingleInstanceChecker lock;
    if (lock.Create(wxString::Format(kInstanceLockNameFormat, wxGetUserId())) && lock.IsAnotherRunning()) {
        std::fputs("zelka-seed-settings: a console is running; settings.ini left to it\n", stderr);
        return 0;
    }
    int added = 0;
    if (!SeedMissingSettings(&added)) {
        std::fputs("zelka-seed-settings: settings.ini could not be written\n", stderr);
        return 1;
    }
    if (added > 0) std::fprintf(stderr, "zelka-seed-settings: %d keys added to settings.ini\n", added);
    return 0;
}
