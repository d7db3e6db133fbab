// What the widgets emit, and when they do not: command events synchronously and in order, never
// from setters; the mouse capture never outlives a press.
#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <vector>

#include "UiTestSupport.h"
#include "ui/Banner.h"
#include "ui/FlatButton.h"
#include "ui/FlatSlider.h"
#include "ui/LedIndicator.h"
#include "ui/RoundedChoice.h"
#include "ui/RoundedEntry.h"

namespace {

using uitest::SendMouse;

// The fields are copied because the event itself is gone once its dispatch ends. The object
// pointer serves for comparison alone: a handler may already have deleted what it points to.
struct Seen {
    wxEventType type;
    int id;
    int integer;
    wxString text;
    wxObject* object;
};

// Records the command events that reach the panel (they propagate like native controls' events).
class EventLog {
public:
    // Binds one recording lambda per type on the parent. The lambda holds the address of this log,
    // so the log must stay alive and in place while events are sent. It does not call Skip, so a
    // recorded event goes no further up than this parent.
    EventLog(wxWindow* parent, std::initializer_list<wxEventType> types) {
        for (wxEventType type : types)
            parent->Bind(wxEventTypeTag<wxCommandEvent>(type), [this](wxCommandEvent& e) {
                seen.push_back({e.GetEventType(), e.GetId(), e.GetInt(), e.GetString(), e.GetEventObject()});
            });
    }
    // In order of arrival, across all the bound types, which lets the tests check which of two
    // events came first.
    std::vector<Seen> seen;
};

// Sets the toolkit's idle mode for a scope.
class IdleModeScope {
public:
    // The mode is global to the toolkit, so the old one is read in the initializer, before the
    // body overwrites it, and the destructor puts it back even when a failed ASSERT leaves the
    // test early.
    explicit IdleModeScope(wxIdleMode mode) : previous(wxIdleEvent::GetMode()) { wxIdleEvent::SetMode(mode); }
    ~IdleModeScope() { wxIdleEvent::SetMode(previous); }
    // A copy would restore the mode a second time, at the end of its own scope.
    IdleModeScope(const IdleModeScope&) = delete;
    IdleModeScope& operator=(const IdleModeScope&) = delete;

private:
    wxIdleMode previous;
};

// The button is 120 x 40, and mouse positions are in its own coordinates: (30, 20) is inside, x =
// 130 and y = -1 are outside.
class FlatButtonEvents : public uitest::WidgetTest {
protected:
    void SetUp() override {
        // Must come first: it creates the panel that the button is made on.
        WidgetTest::SetUp();
        button = new FlatButton(panel, 4242, "Run");
        button->SetSize(10, 10, 120, 40);
        uitest::Pump();
    }
    FlatButton* button = nullptr;
};

// A click is a press and a release that both land inside. The press takes the mouse, so that a
// release elsewhere still reaches the button; the release gives it back and sends the event before
// HandleWindowEvent returns, which is why the log can be read at once.
TEST_F(FlatButtonEvents, ClickInsideEmitsOneButtonEvent) {
    EventLog log(panel, {wxEVT_BUTTON});
    SendMouse(button, wxEVT_LEFT_DOWN, 30, 20, true);
    EXPECT_TRUE(button->IsPressed());
    EXPECT_TRUE(button->HasCapture());
    SendMouse(button, wxEVT_LEFT_UP, 30, 20, false);
    ASSERT_EQ(log.seen.size(), 1u);
    EXPECT_EQ(log.seen[0].id, 4242);
    EXPECT_EQ(log.seen[0].object, button);
    EXPECT_FALSE(button->HasCapture());
    EXPECT_FALSE(button->IsPressed());
}

// Two ways to abandon a press. The first leaves the button, with the event that says so, and
// releases at x = 130. The second has no leave event, so the position of the release itself, y =
// -1, has to decide.
TEST_F(FlatButtonEvents, DragOutAndReleaseGivesNoEvent) {
    EventLog log(panel, {wxEVT_BUTTON});
    SendMouse(button, wxEVT_LEFT_DOWN, 30, 20, true);
    SendMouse(button, wxEVT_LEAVE_WINDOW, 130, 20, true);
    SendMouse(button, wxEVT_LEFT_UP, 130, 20, false);
    SendMouse(button, wxEVT_LEFT_DOWN, 30, 20, true);
    SendMouse(button, wxEVT_LEFT_UP, 30, -1, false);
    EXPECT_TRUE(log.seen.empty());
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

// Disabling the button has to drop the press and the capture within the call itself; nothing is
// pumped before the checks. The second round shows that enabling it again does not revive the
// press.
TEST_F(FlatButtonEvents, DisabledMidPressGivesNoEventAndReleasesTheMouse) {
    EventLog log(panel, {wxEVT_BUTTON});
    SendMouse(button, wxEVT_LEFT_DOWN, 30, 20, true);
    ASSERT_TRUE(button->HasCapture());
    button->Disable();
    EXPECT_FALSE(button->HasCapture());
    EXPECT_FALSE(button->IsPressed());
    SendMouse(button, wxEVT_LEFT_UP, 30, 20, false);
    // Enabled again before the release: the press was dropped with the disable.
    SendMouse(button, wxEVT_LEFT_DOWN, 30, 20, true);
    button->Disable();
    button->Enable();
    SendMouse(button, wxEVT_LEFT_UP, 30, 20, false);
    EXPECT_TRUE(log.seen.empty());
}

// Here the button's own state is not touched, only its parent's, and the release still arrives: it
// has to clean up without sending a click. The log sits on the frame, which stays enabled.
TEST_F(FlatButtonEvents, ParentDisabledMidPressGivesNoEvent) {
    EventLog log(frame, {wxEVT_BUTTON});
    SendMouse(button, wxEVT_LEFT_DOWN, 30, 20, true);
    panel->Disable();
    SendMouse(button, wxEVT_LEFT_UP, 30, 20, false);
    panel->Enable();
    EXPECT_TRUE(log.seen.empty());
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

TEST_F(FlatButtonEvents, ParentDisabledMidPressReleasesTheMouseWithoutARelease) {
    // The toolkit swallows the release over a disabled window: the capture must not stay. Idle
    // events go only to the windows that ask for them, as in the main window.
    const IdleModeScope onlyThoseThatAsk(wxIDLE_PROCESS_SPECIFIED);
    EventLog log(frame, {wxEVT_BUTTON});
    SendMouse(button, wxEVT_LEFT_DOWN, 30, 20, true);
    ASSERT_TRUE(button->HasCapture());
    panel->Disable();
    // No release is sent before this, so the idle round alone has to notice the disabled parent.
    // In the idle mode set above, a button that had not asked for idle events would not be called.
    wxTheApp->ProcessIdle();
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
    EXPECT_FALSE(button->IsPressed());
    panel->Enable();
    // A late release, with everything enabled again, must not complete the press that was dropped.
    SendMouse(button, wxEVT_LEFT_UP, 30, 20, false);
    EXPECT_TRUE(log.seen.empty());
}

// The press itself must be refused: a capture taken by a disabled button might never be given
// back, since its release need not arrive.
TEST_F(FlatButtonEvents, ClickOnDisabledButtonNeitherCapturesNorPresses) {
    EventLog log(panel, {wxEVT_BUTTON});
    button->Disable();
    SendMouse(button, wxEVT_LEFT_DOWN, 30, 20, true);
    EXPECT_FALSE(button->IsPressed());
    EXPECT_FALSE(button->HasCapture());
    SendMouse(button, wxEVT_LEFT_UP, 30, 20, false);
    EXPECT_TRUE(log.seen.empty());
}

// The destructor has to give up the capture. Deleting the button also takes it off the panel's
// list of children, so the frame does not delete it again in TearDown.
TEST_F(FlatButtonEvents, DestroyedMidPressReleasesTheMouse) {
    SendMouse(button, wxEVT_LEFT_DOWN, 30, 20, true);
    ASSERT_TRUE(button->HasCapture());
    delete button;  // the toolkit asserts (and later crashes) if the capture outlives the window
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

TEST_F(FlatButtonEvents, CaptureLostDropsThePress) {
    EventLog log(panel, {wxEVT_BUTTON});
    SendMouse(button, wxEVT_LEFT_DOWN, 30, 20, true);
    // Imitates another window taking the mouse: by the time the lost event is handled, the button
    // no longer holds the capture, so its handler must not try to release it.
    button->ReleaseMouse();
    wxMouseCaptureLostEvent lost(button->GetId());
    lost.SetEventObject(button);
    button->HandleWindowEvent(lost);
    EXPECT_FALSE(button->IsPressed());
    SendMouse(button, wxEVT_LEFT_UP, 30, 20, false);
    EXPECT_TRUE(log.seen.empty());
}

// Blinking starts in the lit phase and each tick flips it. Asking for it again must not restart
// the timer or the phase, or a caller that repeats its state often would hold the lamp lit.
// Stopping clears both the timer and the phase.
TEST_F(FlatButtonEvents, SetBlinkingTwiceStartsOneTimer) {
    button->SetBlinking(true);
    EXPECT_TRUE(button->BlinkTimer().IsRunning());
    EXPECT_EQ(button->BlinkTimer().GetInterval(), FlatButton::kBlinkPeriodMs);
    EXPECT_TRUE(button->IsBlinkLit());  // lit in the first phase
    // The tick is built by hand and carries the timer's id, so it reaches the button's handler
    // without the test waiting a blink period.
    wxTimerEvent tick(button->BlinkTimer());
    button->HandleWindowEvent(tick);
    EXPECT_FALSE(button->IsBlinkLit());
    button->SetBlinking(true);  // no restart: the phase stays where the timer left it
    EXPECT_TRUE(button->BlinkTimer().IsRunning());
    EXPECT_FALSE(button->IsBlinkLit());
    button->SetBlinking(false);
    EXPECT_FALSE(button->BlinkTimer().IsRunning());
    EXPECT_FALSE(button->IsBlinkLit());
}

// Every setter here may be called by code that mirrors a state into the button; an event from one
// of them would look like a click by the user.
TEST_F(FlatButtonEvents, SettersEmitNothing) {
    EventLog log(panel, {wxEVT_BUTTON});
    button->SetLabel("Cancel");
    button->SetBackgroundColour(*wxRED);
    button->SetRing(*wxBLUE, 3);
    button->SetIndicator(true);
    button->SetSubLabel("sub");
    button->SetBlinking(true);
    EXPECT_TRUE(log.seen.empty());
    EXPECT_EQ(button->GetLabel(), "Cancel");
}

// The slider starts at 10, its minimum, in a range of 10 to 100. Its width of 180 gives the 178 px
// track from x = 1, so x = 90 means 55 and x = 179 means 100.
class SliderEvents : public uitest::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        slider = new FlatSlider(panel, 77, 10, 10, 100, "Feed");
        slider->SetSize(0, 0, 180, 36);
        uitest::Pump();
    }
    FlatSlider* slider = nullptr;
};

// The event comes with the press, and the release adds none. Pressing at x = 1 gives 10, which the
// slider already has, so two events remain from three clicks.
TEST_F(SliderEvents, ClicksMapToValuesAndEmitOnlyOnChange) {
    EXPECT_EQ(slider->GetBestSize(), wxSize(180, 36));
    EventLog log(panel, {wxEVT_SLIDER});
    SendMouse(slider, wxEVT_LEFT_DOWN, 1, 10, true);  // the current value: nothing
    SendMouse(slider, wxEVT_LEFT_UP, 1, 10, false);
    EXPECT_TRUE(log.seen.empty());
    SendMouse(slider, wxEVT_LEFT_DOWN, 90, 10, true);
    SendMouse(slider, wxEVT_LEFT_UP, 90, 10, false);
    SendMouse(slider, wxEVT_LEFT_DOWN, 179, 10, true);
    SendMouse(slider, wxEVT_LEFT_UP, 179, 10, false);
    ASSERT_EQ(log.seen.size(), 2u);
    EXPECT_EQ(log.seen[0].integer, 55);
    EXPECT_EQ(log.seen[1].integer, 100);
    EXPECT_EQ(log.seen[1].id, 77);
    EXPECT_EQ(slider->GetValue(), 100);
}

// The press at x = 20 is 19 px along the track, which changes the value and sends the first event.
// The move to 90 sends the second, with 55. The move to 120 reports the button as up and must
// change nothing, or there would be a third.
TEST_F(SliderEvents, DragFollowsOnlyWithTheButtonHeld) {
    EventLog log(panel, {wxEVT_SLIDER});
    SendMouse(slider, wxEVT_MOTION, 90, 10, true);  // not dragging yet
    EXPECT_TRUE(log.seen.empty());
    SendMouse(slider, wxEVT_LEFT_DOWN, 20, 10, true);
    SendMouse(slider, wxEVT_MOTION, 90, 10, true);
    SendMouse(slider, wxEVT_MOTION, 120, 10, false);  // a move without the button is no drag
    SendMouse(slider, wxEVT_LEFT_UP, 90, 10, false);
    ASSERT_EQ(log.seen.size(), 2u);
    EXPECT_EQ(log.seen[1].integer, 55);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

// Values outside the range are pulled to its nearest end, 150 to 100 and 5 to 10, and neither
// change is reported.
TEST_F(SliderEvents, SetValueSnapsWithoutEvent) {
    EventLog log(panel, {wxEVT_SLIDER});
    slider->SetValue(150);
    EXPECT_EQ(slider->GetValue(), 100);
    slider->SetValue(5);
    EXPECT_EQ(slider->GetValue(), 10);
    EXPECT_TRUE(log.seen.empty());
}

// The same three endings as for the button: its own disable acts at once, a parent's disable acts
// at the next idle round, and deletion acts in the destructor. The slider is enabled again in
// between, so each starts with a new drag.
TEST_F(SliderEvents, DisabledOrDestroyedMidDragReleasesTheMouse) {
    SendMouse(slider, wxEVT_LEFT_DOWN, 20, 10, true);
    ASSERT_TRUE(slider->HasCapture());
    slider->Disable();
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
    slider->Enable();
    SendMouse(slider, wxEVT_LEFT_DOWN, 20, 10, true);
    panel->Disable();
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
    panel->Enable();
    SendMouse(slider, wxEVT_LEFT_DOWN, 20, 10, true);
    ASSERT_TRUE(slider->HasCapture());
    delete slider;
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

class EntryEvents : public uitest::WidgetTest {};

// The toolkit's text control sends wxEVT_TEXT from SetValue, so the entry has to set its inner
// control's text in a way that stays silent.
TEST_F(EntryEvents, SetLabelEmitsNoTextEvent) {
    auto* entry = new RoundedEntry(panel, wxID_ANY, "12.5");
    EventLog log(panel, {wxEVT_TEXT, wxEVT_TEXT_ENTER});
    entry->SetLabel("100");
    entry->SetTextAndUpdate(wxString::FromUTF8("250 mm/min ±"));
    EXPECT_TRUE(log.seen.empty());
    EXPECT_EQ(entry->GetLabel(), wxString::FromUTF8("250 mm/min ±"));
    EXPECT_EQ(entry->GetBestSize(), wxSize(140, 36));
    // A width passed at creation replaces the default 140, while the height of 0 still gives 36.
    EXPECT_EQ((new RoundedEntry(panel, wxID_ANY, "", wxSize(80, 0)))->GetBestSize(), wxSize(80, 36));
}

// The entry turns the inner control's Enter into an event of its own, with its own id and itself
// as the object, and then moves the focus to the next control.
TEST_F(EntryEvents, EnterEmitsTextEnterOnceAndMovesTheFocusOn) {
    auto* entry = new RoundedEntry(panel, 501, "1500");
    entry->SetSize(0, 0, 140, 36);
    // Created after the entry, which makes it the next one in tab order.
    auto* next = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(0, 50));
    EventLog log(panel, {wxEVT_TEXT_ENTER});
    frame->Raise();
    // The inner control must have the focus first: moving on from it is what the end of the test
    // checks.
    entry->GetTextCtrl()->SetFocus();
    uitest::Pump();
    // This does send wxEVT_TEXT, but the log listens for Enter alone.
    entry->GetTextCtrl()->SetValue("1800");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, entry->GetTextCtrl()->GetId());
    enter.SetEventObject(entry->GetTextCtrl());
    enter.SetString("1800");
    entry->GetTextCtrl()->HandleWindowEvent(enter);
    uitest::Pump();
    ASSERT_EQ(log.seen.size(), 1u);  // the entry's, not the inner control's as well
    EXPECT_EQ(log.seen[0].id, 501);
    EXPECT_EQ(log.seen[0].object, entry);
    EXPECT_EQ(log.seen[0].text, "1800");
    // Another test's window may take the display's focus meanwhile; the frame's own focus
    // widget shows again once the frame is in front.
    for (int i = 0; i < 3 && wxWindow::FindFocus() != next; ++i) {
        frame->Raise();
        uitest::Pump();
    }
    EXPECT_EQ(wxWindow::FindFocus(), next);
}

// The fill is passed on to the inner control, together with a text colour that can be read on it:
// white on the dark fill, the dark tone on white. Setting only the entry's own background would
// leave the typed text on the old colour.
TEST_F(EntryEvents, TextColourFollowsTheFill) {
    auto* entry = new RoundedEntry(panel, wxID_ANY, "0");
    entry->SetBackgroundColour(wxColour(15, 23, 42));
    EXPECT_EQ(entry->GetTextCtrl()->GetForegroundColour(), *wxWHITE);
    entry->SetBackgroundColour(*wxWHITE);
    EXPECT_EQ(entry->GetTextCtrl()->GetForegroundColour(), wxColour(31, 42, 55));
    EXPECT_EQ(entry->GetTextCtrl()->GetBackgroundColour(), *wxWHITE);
}

class ChoiceEvents : public uitest::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        choice = new RoundedChoice(panel, 999);
    }
    RoundedChoice* choice = nullptr;
    // Hands the key straight to the control, so the tests need no focus.
    void Key(int code) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        key.SetEventObject(choice);
        choice->HandleWindowEvent(key);
    }
};

// The first item added to an empty list becomes the selection, silently, and later ones leave it
// alone. An index out of range clears the selection instead of being clamped: 5 among three items
// gives -1 and an empty string.
TEST_F(ChoiceEvents, SettersSelectWithoutEvents) {
    EventLog log(panel, {wxEVT_COMBOBOX, wxEVT_CHOICE});
    choice->Append("X");
    EXPECT_EQ(choice->GetSelection(), 0);
    choice->Append("Y");
    choice->Append("Z");
    EXPECT_EQ(choice->GetSelection(), 0);
    choice->SetSelection(2);
    EXPECT_EQ(choice->GetStringSelection(), "Z");
    choice->SetSelection(5);
    EXPECT_EQ(choice->GetSelection(), -1);
    EXPECT_EQ(choice->GetStringSelection(), "");
    EXPECT_TRUE(log.seen.empty());
    EXPECT_EQ(choice->GetBestSize(), wxSize(120, 30));
}

// A menu id is kFirstMenuId plus the item's index. Picking the item already selected, or an id on
// either side of the list, does nothing. A real pick sends two events with the same id, index,
// text and object.
TEST_F(ChoiceEvents, PopupPickEmitsComboboxThenChoice) {
    for (const char* item : {"X", "Y", "Z"}) choice->Append(item);
    EventLog log(panel, {wxEVT_COMBOBOX, wxEVT_CHOICE});
    choice->PickPopupItem(RoundedChoice::kFirstMenuId + 0);  // already selected: nothing
    choice->PickPopupItem(RoundedChoice::kFirstMenuId + 3);  // out of range: nothing
    choice->PickPopupItem(RoundedChoice::kFirstMenuId - 1);
    EXPECT_TRUE(log.seen.empty());
    choice->PickPopupItem(RoundedChoice::kFirstMenuId + 2);
    ASSERT_EQ(log.seen.size(), 2u);
    EXPECT_EQ(log.seen[0].type, wxEVT_COMBOBOX);
    EXPECT_EQ(log.seen[1].type, wxEVT_CHOICE);
    for (const Seen& s : log.seen) {
        EXPECT_EQ(s.id, 999);
        EXPECT_EQ(s.integer, 2);
        EXPECT_EQ(s.text, "Z");
        EXPECT_EQ(s.object, choice);
    }
}

// A handler may close the page that holds the control: the control then sends nothing more and
// touches nothing of itself (the second event of a pick, the focus move after Enter).
TEST_F(ChoiceEvents, HandlerThatDestroysTheControlEndsItsEvents) {
    for (const char* item : {"X", "Y"}) choice->Append(item);
    auto* entry = new RoundedEntry(panel, 501, "1500");
    // The log must be bound before closePage: the toolkit calls the handler bound last first, so
    // the control is already deleted when the log records the event.
    EventLog log(panel, {wxEVT_COMBOBOX, wxEVT_CHOICE, wxEVT_TEXT_ENTER});
    auto closePage = [](wxCommandEvent& e) {
        delete static_cast<wxWindow*>(e.GetEventObject());
        e.Skip();  // on to the log
    };
    panel->Bind(wxEVT_COMBOBOX, closePage);
    panel->Bind(wxEVT_TEXT_ENTER, closePage);
    // Index 1, because item 0 is selected by the first Append and picking it would send nothing.
    choice->PickPopupItem(RoundedChoice::kFirstMenuId + 1);
    wxTextCtrl* inner = entry->GetTextCtrl();
    wxCommandEvent enter(wxEVT_TEXT_ENTER, inner->GetId());
    enter.SetEventObject(inner);
    inner->HandleWindowEvent(enter);
    // The pick gives one event instead of two: wxEVT_CHOICE must not follow once the combobox
    // handler has deleted the control.
    ASSERT_EQ(log.seen.size(), 2u);
    EXPECT_EQ(log.seen[0].type, wxEVT_COMBOBOX);
    EXPECT_EQ(log.seen[1].type, wxEVT_TEXT_ENTER);
    EXPECT_EQ(log.seen[1].id, 501);
    EXPECT_TRUE(panel->GetChildren().empty());
}

TEST_F(ChoiceEvents, DownAndUpStepAndNotify) {
    EventLog log(panel, {wxEVT_COMBOBOX, wxEVT_CHOICE});
    Key(WXK_DOWN);  // no items: nothing
    EXPECT_TRUE(log.seen.empty());
    for (const char* item : {"X", "Y", "Z"}) choice->Append(item);
    // The first Append selected item 0; without this the first Down would go to item 1.
    choice->SetSelection(-1);
    Key(WXK_DOWN);
    ASSERT_EQ(log.seen.size(), 2u);
    EXPECT_EQ(choice->GetSelection(), 0);
    EXPECT_EQ(log.seen[0].type, wxEVT_COMBOBOX);
    EXPECT_EQ(log.seen[1].type, wxEVT_CHOICE);
    EXPECT_EQ(log.seen[1].integer, 0);
    Key(WXK_UP);  // already at the first item
    // Each real step adds two events and a key at an end adds none: 2 after the first Down, still
    // 2 after Up, then 4 and 6, and the third Down leaves it at 6.
    EXPECT_EQ(log.seen.size(), 2u);
    Key(WXK_DOWN);
    Key(WXK_DOWN);
    Key(WXK_DOWN);  // on the last item: nothing
    EXPECT_EQ(log.seen.size(), 6u);
    EXPECT_EQ(log.seen.back().text, "Z");
}

// Counts the repaints a widget asks for, to show which setters leave the screen alone.
template <typename Widget>
class Counting : public Widget {
public:
    using Widget::Widget;
    // Overrides the toolkit's virtual method, so calls made from inside the widget's own setters
    // are counted too, and then passes them on.
    void Refresh(bool erase = true, const wxRect* rect = nullptr) override {
        ++refreshes;
        Widget::Refresh(erase, rect);
    }
    int refreshes = 0;
};

class LampAndBannerRepaint : public uitest::WidgetTest {};

TEST_F(LampAndBannerRepaint, UnchangedStatesRepaintNothing) {
    auto* led = new Counting<LedIndicator>(panel, "eStop");
    auto* banner = new Counting<RoundedBanner>(panel);
    banner->SetBackgroundColour(wxColour(200, 200, 200));
    // Sets the count back to zero first, so repaints from creation or from an earlier change do
    // not count.
    auto repaints = [](auto* widget, auto change) {
        widget->refreshes = 0;
        change();
        return widget->refreshes;
    };
    // A lamp that is off and stays off ignores the colour passed: the next check still finds the
    // one it was made with. A new colour repaints when the lamp is on, or when the same call
    // switches it off.
    EXPECT_EQ(repaints(led, [&] { led->SetState(false, *wxGREEN); }), 0);
    EXPECT_EQ(led->GetOnColour(), wxColour(220, 38, 38));
    EXPECT_EQ(repaints(led, [&] { led->SetState(true, *wxGREEN); }), 1);
    EXPECT_EQ(repaints(led, [&] { led->SetState(true, *wxGREEN); }), 0);
    EXPECT_EQ(repaints(led, [&] { led->SetState(true, *wxRED); }), 1);
    EXPECT_EQ(repaints(led, [&] { led->SetState(false, *wxBLUE); }), 1);
    EXPECT_EQ(led->GetOnColour(), *wxBLUE);  // switching off stores the colour passed

    // Repeating the colour set above must cost nothing; a different one costs a single repaint.
    EXPECT_EQ(repaints(banner, [&] { banner->SetBackgroundColour(wxColour(200, 200, 200)); }), 0);
    EXPECT_EQ(repaints(banner, [&] { banner->SetBackgroundColour(wxColour(22, 163, 74)); }), 1);
}

// While an override is set, SetLabel still stores its text and GetLabel returns it, but the
// display keeps the override. An empty override ends it and shows the latest label, not the one
// from before the override.
TEST_F(LampAndBannerRepaint, BannerTextOverrideHoldsTheLabelBack) {
    auto* banner = new RoundedBanner(panel);
    auto* text = new BannerText(banner, wxID_ANY, "Ready");
    text->SetOverrideText("[2/3]  Paused");
    text->SetLabel("Running");
    EXPECT_EQ(text->GetDisplayText(), "[2/3]  Paused");
    EXPECT_EQ(text->GetLabel(), "Running");
    text->SetOverrideText("");
    EXPECT_EQ(text->GetDisplayText(), "Running");
}

}  // namespace
