// The status display: banner, buttons, LEDs and read-outs after each status, and the blink step
// (UI thread).
//
// The refresh and the banner history are not built yet: the status tick already calls the
// refresh once per status, and the run strip's banner passes its wheel and double click here.
// Without a history and an alert both pass the event on.
#include <wx/event.h>

#include "core/LogChannels.h"
#include "core/window/UiTextControls.h"
#include "job/MyFrame.h"
#include "ui/Banner.h"
#include "ui/BlinkRegistry.h"

namespace {

constexpr std::int64_t kBannerMessageMs = 3000;

}  // namespace

void MyFrame::RefreshStatusUi() {}

void MyFrame::ShowBannerMessage(const wxString& key) {
    if (!bannerText) return;
    SetLabelFromKey(bannerText, key);
    bannerText->SetForegroundColour(*wxBLACK);
    bannerText->Refresh();
    bannerMessageUntilMs = MonotonicMs() + kBannerMessageMs;
}

void MyFrame::TickBlinkers() {
    TickBlinkRegistry(session.closing.load(), blinkLastTickMs);
}

void MyFrame::OnBannerWheel(wxMouseEvent& event) {
    event.Skip();
}

void MyFrame::OnBannerDoubleClick(wxMouseEvent& event) {
    event.Skip();
}
