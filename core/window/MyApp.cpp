#include "core/window/MyApp.h"

#include <wx/log.h>
#include <wx/utils.h>

#include <string>
#include <vector>

#include "core/AppIdentity.h"
#include "core/PreviousRunLogs.h"
#include "core/SettingsFile.h"
#include "core/StartCommand.h"
#include "core/window/StartModes.h"
#include "job/MyFrame.h"
#include "platform/TimerResolution.h"
#include "platform/WindowActivation.h"

namespace {

std::vector<std::string> Utf8Arguments(const wxArrayString& args) {
    std::vector<std::string> out;
    out.reserve(args.size());
    for (const wxString& arg : args) out.emplace_back(arg.utf8_str());
    return out;
}

enum class InstanceLock {
    Held,            // this process holds the per-user lock
    AnotherRunning,  // another instance holds it
    Unavailable,     // no lock could be made: this counts as the only instance, but holds nothing
};

// The lock "Zelka-<login name>" in the toolkit's default place (the home folder). Failures say
// nothing to the operator.
InstanceLock TakeInstanceLock(std::unique_ptr<wxSingleInstanceChecker>& checker) {
    wxLogNull quiet;
    checker = std::make_unique<wxSingleInstanceChecker>();
    if (!checker->Create(wxString::Format(kInstanceLockNameFormat, wxGetUserId())))
        return InstanceLock::Unavailable;
    return checker->IsAnotherRunning() ? InstanceLock::AnotherRunning : InstanceLock::Held;
}

}  // namespace

bool MyApp::OnInit() {
    BeginTimerResolution();
    const StartCommand command = ParseStartCommand(Utf8Arguments(argv.GetArguments()));

    // The previous run's logs may be the live files of a console that is running: they are
    // deleted only while this process holds the instance lock. The lock is taken before the
    // modes so that a mode run alone still starts from clean logs.
    instanceChecker.reset();
    const InstanceLock lock = TakeInstanceLock(instanceChecker);
    if (lock == InstanceLock::Held) {
        DeletePreviousRunLogs();
        // What an interrupted save, backup or import left; only while no other console may be
        // in the middle of one.
        RemoveStraySettingsTemporaries();
    }

    if (command.mode != StartMode::Normal) {
        // A mode is not a console: it must not keep one from starting while it works, nor leave
        // its lock file behind when it ends the process directly.
        instanceChecker.reset();
        RunStartMode(command);
    }

    if (lock == InstanceLock::AnotherRunning) {
        ActivateWindowByTitle(kTitleBanner);
        // The toolkit runs no exit step when start-up fails.
        EndTimerResolution();
        return false;
    }

    MyFrame* frame = CreateMainFrame();
    PlaceOnItsDisplay(*frame);
    frame->Show(true);
    return true;
}

int MyApp::OnExit() {
    EndTimerResolution();
    return wxApp::OnExit();
}

MyApp::~MyApp() {
    instanceChecker.reset();
}
