// What a remote key may do before the bindings see it: the emergency stop, the foreground rule,
// key learning, the focused control's claim on a key, one remote jog at a time, the connection
// and the alarms; what a release must still reach; the frame's key hook; and which keys the
// remote log may hold while the console is not in front.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/JogKeyBindings.h"

// The control that has the keyboard focus, as far as the remote keys care.
enum class FocusedControl {
    None,
    Text,    // a text control: it needs the editing keys
    Choice,  // a choice: it needs the keys it steps and opens with
};

// Whether the focused control needs the key for itself.
bool FocusedControlNeedsKey(FocusedControl focus, std::int32_t wxk);

// A key comes from the remote when it is a pendant key or its device is the learned remote.
bool KeyFromRemote(std::int32_t code, const wxString& label, const wxString& learnedDevice);

// Whether a toolkit key code is bound: to any row but the two trace rows, and while the path
// trace records also to the trace keys (the Trace and TraceUndo bindings, Num 0, Insert and the
// keypad's decimal point).
bool IsBoundRemoteKey(const JogKeyFields& keys, bool traceRecording, std::int32_t wxk);

// Whether a row that runs once per press holds its flag for this key.
bool HeldFlagSetFor(const JogKeyFields& keys, std::int32_t wxk);
// Clears every held flag (on a rebind, a focus loss, Escape and a disconnect: a release that never
// comes must not block the action for good).
void ClearHeldFlags(JogKeyFields& keys);

// The notices that show at most once per 1500 ms each; 0 = never shown.
struct RemoteNoticeStamps {
    std::int64_t fieldBannerMs = 0;
    std::int64_t noConnectionMs = 0;
};
inline constexpr std::int64_t kRemoteNoticePeriodMs = 1500;

enum class RemoteKeyDownStep {
    Ignore,               // nothing more happens
    EmergencyStop,        // Escape while connected
    Learn,                // key learning is armed: the key is learned, no action runs
    FieldBanner,          // "banner.mando_en_campo": the key stays with the focused control
    NoConnectionMessage,  // "message.no_connection_generic" for a bound key
    Dispatch,             // on to the bindings
};

struct RemoteKeyDownInputs {
    std::int32_t code = 0;  // the event's integer
    wxString label;         // the event's device label
    wxString learnedDevice;
    bool connected = false;
    bool consoleInFront = false;
    // A modal wait of the console is open (a dialog, the firmware progress, the editor's wait).
    bool modalOpen = false;
    bool captureArmed = false;
    FocusedControl focus = FocusedControl::None;
    bool traceRecording = false;
    bool remoteJogActive = false;
    bool alarm = false;  // e-stop input, latched e-stop or a reset still needed
    std::int64_t nowMs = 0;
};

struct RemoteKeyDownDecision {
    RemoteKeyDownStep step = RemoteKeyDownStep::Ignore;
    std::int32_t wxk = 0;
    bool fromRemote = false;
    // The frame takes the focus from the focused control first (a remote key, or a bound key
    // the control does not need).
    bool takeFocus = false;
};

// A key press up to the bindings. The stamps rate-limit the two notices. While a modal wait is
// open every press but Escape is ignored: it would act past the checks of what the wait interrupts.
RemoteKeyDownDecision DecideRemoteKeyDown(const RemoteKeyDownInputs& in, const JogKeyFields& keys,
                                          RemoteNoticeStamps& stamps);

struct RemoteKeyUpInputs {
    std::int32_t code = 0;
    wxString label;
    wxString learnedDevice;
    FocusedControl focus = FocusedControl::None;
    bool traceRecording = false;
    bool remoteJogActive = false;
    std::int32_t remoteJogKey = 0;
};

// Whether a release goes on to clear held flags, the trace key and the remote jog. A key the
// focused control keeps is not a release of the bindings, except that the release of the key
// that holds the remote jog or a held flag always goes on: the focus may have moved into a
// control since the press, and a jog must never keep running for that.
bool RemoteKeyUpReachesBindings(const RemoteKeyUpInputs& in, const JogKeyFields& keys);

enum class CharHookStep {
    Swallow,      // not passed on
    Pass,         // skipped, so normal processing goes on
    Torch,        // F5 unbound: the torch button's handler, swallowed
    Thc,          // F6 unbound: the THC output's handler, swallowed
    Out3,         // F7 unbound: output 3's handler, swallowed
    PauseResume,  // Space unbound and not needed by a focused control: Pause, swallowed
};

struct CharHookInputs {
    std::int32_t keyCode = 0;
    // The toolkit key of the key's virtual-key code where the platform gives one (0: none).
    std::int32_t rawWxk = 0;
    bool captureArmed = false;
    std::int64_t lastCaptureMs = 0;  // 0 = no key learned yet
    std::int64_t nowMs = 0;
    FocusedControl focus = FocusedControl::None;
    bool traceRecording = false;
    bool remoteJogActive = false;
    std::int32_t remoteJogKey = 0;
};
// A learned key's own character is kept from the window this long.
inline constexpr std::int64_t kCaptureQuietMs = 250;

CharHookStep DecideCharHook(const CharHookInputs& in, const JogKeyFields& keys);

// Whether the reader may write a key's lines to the remote log. While no window of the console is
// in front only Escape, pendant keys and keys of the learned remote are logged: nothing typed into
// another program reaches a file.
bool MayLogRemoteKey(bool consoleInFront, std::int32_t code, const wxString& label,
                     const wxString& learnedDevice);

// What learning a key stores and shows.
struct LearnedKey {
    std::int32_t wxk = 0;
    wxString buttonLabel;        // the capture caption, or the key's display name without one
    bool deviceLearned = false;  // the key's device becomes the learned remote
    wxString device;
    std::vector<std::string> lines;  // for the remote log
};
LearnedKey LearnRemoteKey(std::int32_t code, const wxString& label, const wxString& learnedDevice,
                          const wxString& captureCaption);
