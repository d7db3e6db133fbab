/*
 * Works out from a snapshot of the console's state what a key press, a release or a window key
 * event may do. A press goes through DecideRemoteKeyDown, whose result leads on to the bindings,
 * to LearnRemoteKey or to a notice; a release goes through RemoteKeyUpReachesBindings, and
 * DecideCharHook judges a key as the window sees it. Acting on the answers is left to the caller.
 * The notice stamps and the held flags are the only state changed in place.
 */
#include "job/logic/RemoteKeyRules.h"

#include <wx/defs.h>

#include "core/PrintfText.h"
#include "job/logic/RemoteKeyCodes.h"

namespace {

// Positions of the two trace rows in kJogBindingRows. They must follow that table's order, or
// IsBoundRemoteKey skips the wrong rows.
constexpr std::size_t kTraceRow = 12;
constexpr std::size_t kTraceUndoRow = 13;

// The first time always passes; then at most once per period.
bool NoticeDue(std::int64_t& stampMs, std::int64_t nowMs) {
    // Shown at 10000, a notice is refused at 11499 and due again at 11500. A refusal leaves the
    // stamp alone, so steady presses cannot keep putting the next notice off.
    if (stampMs != 0 && nowMs - stampMs < kRemoteNoticePeriodMs) return false;
    stampMs = nowMs;
    return true;
}

}  // namespace

bool FocusedControlNeedsKey(FocusedControl focus, std::int32_t wxk) {
    switch (focus) {
        case FocusedControl::Text:
            return IsTextEditingKey(wxk);
        case FocusedControl::Choice:
            return IsChoiceKey(wxk);
        case FocusedControl::None:
            break;
    }
    return false;
}

bool KeyFromRemote(std::int32_t code, const wxString& label, const wxString& learnedDevice) {
    // Without the empty test, an event with no label would match while no remote is learned.
    return IsPendantEventCode(code) || (!learnedDevice.empty() && learnedDevice == label);
}

bool IsBoundRemoteKey(const JogKeyFields& keys, bool traceRecording, std::int32_t wxk) {
    if (wxk == 0) return false;
    for (std::size_t i = 0; i < kJogBindingRows.size(); ++i) {
        if (i == kTraceRow || i == kTraceUndoRow) continue;
        if (keys.*kJogBindingRows[i].boundKey == wxk) return true;
    }
    if (!traceRecording) return false;
    return wxk == keys.keyTrace || (keys.keyTraceUndo != 0 && wxk == keys.keyTraceUndo) ||
           wxk == WXK_NUMPAD0 || wxk == WXK_INSERT || wxk == WXK_NUMPAD_DECIMAL;
}

bool HeldFlagSetFor(const JogKeyFields& keys, std::int32_t wxk) {
    if (wxk == 0) return false;
    for (const JogBindingRow& row : kJogBindingRows)
        if (row.heldFlag && keys.*row.heldFlag && keys.*row.boundKey == wxk) return true;
    return false;
}

void ClearHeldFlags(JogKeyFields& keys) {
    for (const JogBindingRow& row : kJogBindingRows)
        if (row.heldFlag) keys.*row.heldFlag = false;
}

RemoteKeyDownDecision DecideRemoteKeyDown(const RemoteKeyDownInputs& in, const JogKeyFields& keys,
                                          RemoteNoticeStamps& stamps) {
    RemoteKeyDownDecision d;
    // Decided before the foreground, modal, learning and alarm tests, so none of them can hold
    // back the stop.
    if (in.code == kVkEscape) {
        d.step = in.connected ? RemoteKeyDownStep::EmergencyStop : RemoteKeyDownStep::Ignore;
        return d;
    }
    if (!in.consoleInFront || in.modalOpen) return d;
    d.wxk = VkToWxk(in.code);
    d.fromRemote = KeyFromRemote(in.code, in.label, in.learnedDevice);
    // Comes before the connection and alarm tests, so a key can be learned while disconnected or
    // in alarm.
    if (in.captureArmed) {
        d.step = RemoteKeyDownStep::Learn;
        return d;
    }
    const bool bound = IsBoundRemoteKey(keys, in.traceRecording, d.wxk);
    // The control keeps unbound keys. A bound Left from the remote takes the focus away, while the
    // same key from another keyboard stays with a text control and raises at most the banner.
    if (in.focus != FocusedControl::None) {
        if (!bound) return d;
        if (d.fromRemote || !FocusedControlNeedsKey(in.focus, d.wxk)) {
            d.takeFocus = true;
        } else {
            if (NoticeDue(stamps.fieldBannerMs, in.nowMs)) d.step = RemoteKeyDownStep::FieldBanner;
            return d;
        }
    }
    // takeFocus may already be set when this or a later test ends the decision, so it can
    // accompany Ignore or NoConnectionMessage.
    if (in.remoteJogActive) return d;
    // Unbound keys are not stopped by a missing connection; they go on to the alarm test and
    // Dispatch.
    if (!in.connected && bound) {
        if (NoticeDue(stamps.noConnectionMs, in.nowMs)) d.step = RemoteKeyDownStep::NoConnectionMessage;
        return d;
    }
    if (in.alarm) return d;
    d.step = RemoteKeyDownStep::Dispatch;
    return d;
}

bool RemoteKeyUpReachesBindings(const RemoteKeyUpInputs& in, const JogKeyFields& keys) {
    const std::int32_t wxk = VkToWxk(in.code);
    // VkToWxk never returns 0, so a remoteJogKey of 0 matches no release.
    if (in.remoteJogActive && wxk == in.remoteJogKey) return true;
    if (HeldFlagSetFor(keys, wxk)) return true;
    if (in.focus == FocusedControl::None) return true;
    if (!IsBoundRemoteKey(keys, in.traceRecording, wxk)) return false;
    return KeyFromRemote(in.code, in.label, in.learnedDevice) || !FocusedControlNeedsKey(in.focus, wxk);
}

CharHookStep DecideCharHook(const CharHookInputs& in, const JogKeyFields& keys) {
    if (in.captureArmed) return CharHookStep::Swallow;
    // The learned key's window event can arrive after learning has ended. With a key learned at
    // 5000, an event at 5249 is swallowed and one at 5250 is treated normally.
    if (in.lastCaptureMs != 0 && in.nowMs - in.lastCaptureMs < kCaptureQuietMs) return CharHookStep::Swallow;
    const bool keyBound = IsBoundRemoteKey(keys, in.traceRecording, in.keyCode);
    // The fixed shortcuts give way to bindings: F5 bound to another action no longer reaches the
    // torch.
    if (!keyBound) {
        if (in.keyCode == WXK_F5) return CharHookStep::Torch;
        if (in.keyCode == WXK_F6) return CharHookStep::Thc;
        if (in.keyCode == WXK_F7) return CharHookStep::Out3;
        // A focused choice opens with Space, as a text control types it.
        if (in.keyCode == WXK_SPACE && in.focus == FocusedControl::None) return CharHookStep::PauseResume;
    }
    // Tested before the focus, so repeats of the key that holds the jog do not end up in a text
    // control.
    if (in.remoteJogActive && in.keyCode == in.remoteJogKey) return CharHookStep::Swallow;
    // rawWxk catches a key the window names differently, such as WXK_NUMPAD_LEFT where the binding
    // holds WXK_LEFT. A text control then gets any bound key, a choice just those it uses.
    if (keyBound || IsBoundRemoteKey(keys, in.traceRecording, in.rawWxk)) {
        if (in.focus == FocusedControl::Text) return CharHookStep::Pass;
        if (in.focus == FocusedControl::Choice && IsChoiceKey(in.keyCode)) return CharHookStep::Pass;
        return CharHookStep::Swallow;
    }
    return CharHookStep::Pass;
}

bool MayLogRemoteKey(bool consoleInFront, std::int32_t code, const wxString& label,
                     const wxString& learnedDevice) {
    // Being bound does not count here: in the background, a bound key from a keyboard other than
    // the learned remote stays out of the log.
    return consoleInFront || code == kVkEscape || KeyFromRemote(code, label, learnedDevice);
}

LearnedKey LearnRemoteKey(std::int32_t code, const wxString& label, const wxString& learnedDevice,
                          const wxString& captureCaption) {
    LearnedKey learned;
    learned.wxk = VkToWxk(code);
    const wxString name = KeyDisplayName(learned.wxk);
    // Code 0xFF25 logs "captura: VK=0xFF25 wxk=0xE125 ('XHC 25') ASIGNADO". The utf8_string()
    // temporary lives until the whole statement ends, so c_str() stays valid during the call.
    learned.lines.push_back(PrintfText("captura: VK=0x%02X wxk=0x%04X ('%s') ASIGNADO",
                                       static_cast<unsigned>(code), static_cast<unsigned>(learned.wxk),
                                       name.utf8_string().c_str()));
    learned.buttonLabel = captureCaption.empty() ? name : captureCaption;
    // An event without a label leaves the learned remote as it is, and another key from the same
    // device adds no second line.
    if (!label.empty() && label != learnedDevice) {
        learned.deviceLearned = true;
        learned.device = label;
        learned.lines.push_back(PrintfText("mando APRENDIDO: aparato %s", label.utf8_string().c_str()));
    }
    return learned;
}
