// Enter in the window's single-line entries (UI thread): the hook turns Return and keypad Enter
// into a text-enter event on the entry itself, then moves the focus on as Tab would, unless the
// entry or its handler placed the focus already; the frame's own handler takes the program-line
// entry and the jog override entry.
#include <wx/textctrl.h>

#include <string>

#include "job/MyFrame.h"
#include "link/SettingsNumbers.h"
#include "ui/FlatSlider.h"
#include "ui/GcodeListBox.h"
#include "ui/RoundedEntry.h"

namespace {

constexpr int kProgramLineEntryId = 500;
constexpr int kJogPercentEntryId = 501;

}  // namespace

void MyFrame::OnTextCtrlCharHook(wxKeyEvent& event) {
    auto* text = wxDynamicCast(event.GetEventObject(), wxTextCtrl);
    const int key = event.GetKeyCode();
    if (!text || !text->IsSingleLine() || (key != WXK_RETURN && key != WXK_NUMPAD_ENTER)) {
        event.Skip();
        return;
    }
    wxCommandEvent enter(wxEVT_TEXT_ENTER, text->GetId());
    enter.SetEventObject(text);
    enter.SetString(text->GetValue());
    // One Enter, one step: a rounded entry moves the focus on by itself, and a handler that placed
    // the focus (the MDI entry after its line ran) keeps it there.
    const bool movesItself = wxDynamicCast(text->GetParent(), RoundedEntry) != nullptr;
    enterPlacedFocus = false;
    wxWindowRef entry(text);
    text->GetEventHandler()->ProcessEvent(enter);
    if (movesItself || enterPlacedFocus) return;
    // The handler may have destroyed the entry: the deferred step looks it up again.
    CallAfter([entry] { AfterTextEnter(entry); });
}

void MyFrame::AfterTextEnter(const wxWindowRef& entry) {
    wxWindow* window = entry.get();
    if (window && window->GetParent()) window->GetParent()->Navigate(wxNavigationKeyEvent::IsForward);
}

void MyFrame::OnTextEnter(wxCommandEvent& event) {
    const std::string text = event.GetString().utf8_string();
    if (event.GetId() == kProgramLineEntryId) {
        const std::optional<long long> line = ParseSettingInteger(text);
        if (line && gcodeList && *line >= 0 && *line < static_cast<long long>(gcodeList->GetItemCount()))
            gcodeList->SetSelection(static_cast<int>(*line));
        return;
    }
    if (event.GetId() == kJogPercentEntryId) {
        std::string digits;
        for (char c : text)
            if (c != '%') digits += c;
        const std::optional<long long> pct = ParseSettingInteger(digits);
        if (!pct || *pct < 10 || *pct > 100) return;
        jogOverridePct = static_cast<std::int32_t>(*pct);
        if (jogPctEntry) jogPctEntry->ChangeValue(wxString::Format("%d%%", jogOverridePct));
        if (jogOverrideSlider) {
            const std::int32_t snapped = jogOverrideSlider->SnapValue(jogOverridePct);
            if (snapped != jogOverrideSlider->GetValue()) {
                jogOverrideSlider->SetValue(snapped);
                jogOverrideSlider->Refresh();
            }
        }
    }
}
