// The status display on the built window: the banner of every job state (the pending states'
// short-lived banners not overwritten), the held banners and the alarm that ends a hold, the
// program-complete rule with its clearing, the history on the wheel, the alert's
// acknowledgement, the lamps and read-outs, the THC view and the arc-monitor toggle, the Enter
// key's one step of focus, and the moved crosshair on the screen.
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/stattext.h>

#include <algorithm>
#include <functional>
#include <string>

#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"
#include "tests/window_support/ScreenCapture.h"
#include "ui/Banner.h"
#include "ui/BlinkRegistry.h"
#include "ui/LedIndicator.h"
#include "ui/RoundedEntry.h"
#include "ui/logic/PreviewView.h"

namespace {

using framehx::FrameHarness;

// Tests of this fixture put the frame into a state by writing its fields directly, call
// RefreshStatusUi themselves and then read the widgets. None of them connects to a board, so the
// state under test comes from the test body and not from received statuses.
class MyFrameStatusDisplay : public testing::Test {
protected:
    // Reads the stored label, which is the live text. While the wheel shows an older entry, that
    // text sits in the label's override and is not seen here.
    wxString Banner() { return h->bannerText->GetLabel(); }
    // Every job flag the banner reads back to idle.
    void Idle() {
        // Atomics cannot be copied, so the list holds their addresses and the loop clears the
        // originals.
        for (std::atomic<bool>* flag : {&h->session.isRunning, &h->session.isPaused, &h->session.stop,
                                        &h->session.pausePend, &h->session.resumePend, &h->session.stopPend,
                                        &h->session.resetPend, &h->session.reverseRunning})
            flag->exchange(false);
        h->eStopInput = h->eStopLatched = h->needsReset = false;
        h->limitX = h->limitY = h->limitZ = false;
        // A hold left by an earlier case would keep its old banner on display and hide the text of
        // the next one.
        h->bannerHoldActive = false;
        // prevRunning set with isRunning clear is how these tests present the end of a job, so a
        // leftover value could complete a program in a case about something else.
        h->prevRunning = false;
        // With a start time left from the unconfirmed pause, a later pending pause could be judged
        // too old at once.
        h->pauseWaitSinceMs = 0;
    }
    // Tells whether the key is registered for blinking, not whether the widget is lit at this
    // moment.
    bool Blinks(const wxString& key) {
        return std::any_of(BlinkEntries.begin(), BlinkEntries.end(),
                           [&](const BlinkEntry& e) { return e.key == key; });
    }
    void InstallLines(int count) {
        std::vector<MotionSegment> program;
        for (int i = 0; i < count; ++i) {
            MotionSegment s;
            s.kind = s.code = 1;
            s.x0 = i;
            s.x1 = i + 1;
            s.length = 1;
            s.sourceIndex = i;
            program.push_back(s);
        }
        h->session.InstallProgram(program);
    }
    FrameHarness h;
};

TEST_F(MyFrameStatusDisplay, EveryJobStateGetsItsBannerThePendingOnesIncluded) {
    struct Case {
        const char* name;
        std::function<void(MyFrame&)> set;
        wxString expected;
    };
    const Case cases[] = {
        {"idle", [](MyFrame&) {}, Tr(wxT("banner.idle"))},
        {"running", [](MyFrame& f) { f.session.isRunning = true; }, Tr(wxT("banner.running"))},
        {"pausing",
         [](MyFrame& f) {
             f.session.isRunning = true;
             f.session.pausePend = true;
         },
         Tr(wxT("banner.pausing"))},
        {"pause not confirmed",
         [](MyFrame& f) {
             f.session.isRunning = true;
             f.session.pausePend = true;
             // Backdating the start of the wait by 5 s ages the pause without sleeping. The flags
             // equal those of the pausing case, so the age alone has to select the other banner.
             f.pauseWaitSinceMs = MonotonicMs() - 5000;
         },
         Tr(wxT("banner.pause_not_confirmed"))},
        {"resuming",
         [](MyFrame& f) {
             // isPaused is still set while the resume is pending, so this case also checks that
             // the resuming text wins over the paused one.
             f.session.isRunning = true;
             f.session.isPaused = true;
             f.session.resumePend = true;
         },
         Tr(wxT("banner.resuming"))},
        {"paused",
         [](MyFrame& f) {
             f.session.isRunning = true;
             f.session.isPaused = true;
         },
         Tr(wxT("banner.paused_jog_allowed"))},
        {"reversing",
         [](MyFrame& f) {
             f.session.isRunning = true;
             // isRunning is set as well: the reverse text has to win over the plain running
             // banner.
             f.session.reverseRunning = true;
         },
         wxT("REVERSE")},
        {"cancelled", [](MyFrame& f) { f.session.stop = true; }, Tr(wxT("banner.cancelled_jog_allowed"))},
        {"limits X and Z",
         [](MyFrame& f) {
             // Two axes with a gap between them: the letters are appended in axis order, each
             // followed by a space, so X and Z give "X Z " and Y leaves no trace.
             f.limitX = true;
             f.limitZ = true;
         },
         Tr(wxT("banner.limit")) + wxT("X Z ")},
        {"e-stop", [](MyFrame& f) { f.eStopInput = true; }, Tr(wxT("banner.estop"))},
    };
    for (const Case& c : cases) {
        Idle();
        // A marker text: if a state wrote no banner, the check would find "before" instead of
        // passing on what the preceding case had left.
        h->bannerText->SetLabel(wxT("before"));
        c.set(h.Frame());
        h->RefreshStatusUi();
        EXPECT_EQ(Banner(), c.expected) << c.name;
    }

    // A pending stop keeps the text the cancel wrote.
    Idle();
    // The job is running and paused too, so without the pending stop this refresh would write the
    // paused banner over the text.
    h->session.isRunning = true;
    h->session.isPaused = true;
    h->session.stopPend = true;
    h->bannerText->SetLabel(wxT(" Deteniendo para cancelar... "));
    h->RefreshStatusUi();
    EXPECT_EQ(Banner(), wxString(wxT(" Deteniendo para cancelar... ")));
}

TEST_F(MyFrameStatusDisplay, AHeldBannerStaysUntilItsTimerAndAnAlarmEndsTheHoldAtOnce) {
    // Program complete by M30: the buffer and the line are cleared and the banner is held.
    InstallLines(5);
    // isRunning is already false, so this makes the refresh see a job that has just ended.
    // programEndSeen then completes it without the current line having reached the end.
    h->prevRunning = true;
    h->programEndSeen = true;
    h->RefreshStatusUi();
    EXPECT_EQ(Banner(), Tr(wxT("banner.program_complete")));
    EXPECT_TRUE(h->bannerHoldActive);
    // The refresh uses the flag up, so one M30 cannot complete the next program as well.
    EXPECT_FALSE(h->programEndSeen.load());
    {
        // The lock covers this block and is released before the next refresh, since the refresh
        // works on the same segment list.
        const std::lock_guard lock(h->session.segMutex);
        EXPECT_TRUE(h->session.segments.empty());
        EXPECT_EQ(h->session.nextIndex, 0u);
    }
    h->RefreshStatusUi();
    EXPECT_EQ(Banner(), Tr(wxT("banner.program_complete"))) << "held against the idle banner";
    // Delivers the timer event directly instead of waiting for it. The handler ends the hold, and
    // the refresh after it writes the idle text.
    h.FireTimer(h->bannerTimer.get());
    h->RefreshStatusUi();
    EXPECT_EQ(Banner(), Tr(wxT("banner.idle")));

    // A hold (ready after reset) ended by an alarm.
    h->bannerText->SetLabel(Tr(wxT("banner.ready_reset")));
    // The hold is made by hand from a text and the flag, and no timer is fired afterwards, so it
    // is the alarm that ends it.
    h->bannerHoldActive = true;
    h->RefreshStatusUi();
    EXPECT_EQ(Banner(), Tr(wxT("banner.ready_reset")));
    h->eStopInput = true;
    h->RefreshStatusUi();
    EXPECT_EQ(Banner(), Tr(wxT("banner.estop")));
    EXPECT_FALSE(h->bannerHoldActive);
}

TEST_F(MyFrameStatusDisplay, TheLineRuleCompletesOnlyWithoutAManualMoveSinceRun) {
    struct Case {
        const char* name;
        bool manualMove;
        std::int32_t line;
        bool complete;
    };
    const Case cases[] = {
        {"at the last line", false, 4, true},
        {"short of it", false, 3, false},
        {"at the last line after a jog", true, 4, false},
    };
    for (const Case& c : cases) {
        // The first case completes and starts a hold. Without this reset its banner would still
        // stand in the second case, which expects no completion.
        Idle();
        InstallLines(5);
        h->prevRunning = true;
        h->manualMoveSinceRun = c.manualMove;
        {
            const std::lock_guard lock(h->positionMutex);
            h->currentLine = c.line;
        }
        h->RefreshStatusUi();
        EXPECT_EQ(Banner() == Tr(wxT("banner.program_complete")), c.complete) << c.name;
        // Taken after the refresh and released at the end of the iteration, before the next
        // InstallLines touches the session.
        const std::lock_guard lock(h->session.segMutex);
        EXPECT_EQ(h->session.segments.empty(), c.complete) << c.name;
    }
}

TEST_F(MyFrameStatusDisplay, TheWheelWalksTheHistoryAndAnAlarmReturnsToTheLiveText) {
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    // A positive rotation walks back to older banners, a negative one forward again. With an empty
    // history the handler has nothing to show and passes the event on.
    wheel.m_wheelRotation = 120;
    h->OnBannerWheel(wheel);
    EXPECT_TRUE(wheel.GetSkipped()) << "no history yet";

    // The flags add up from step to step: idle, running, then running and paused. Three different
    // texts make three history entries.
    for (const auto& set : std::vector<std::function<void()>>{[&] {}, [&] { h->session.isRunning = true; },
                                                              [&] { h->session.isPaused = true; }}) {
        set();
        h->RefreshStatusUi();
    }
    ASSERT_EQ(h->bannerHistory.entries.size(), 3u);
    // One notch back from the newest of three entries lands on the second, the running banner,
    // shown as "[2/3]".
    h->OnBannerWheel(wheel);
    EXPECT_EQ(h->bannerText->GetOverrideText(), wxString::Format("[2/3]  %s", Tr(wxT("banner.running"))));
    h->RefreshStatusUi();  // the same live text: the history stays where it is
    EXPECT_EQ(h->bannerText->GetOverrideText(), wxString::Format("[2/3]  %s", Tr(wxT("banner.running"))));
    // One notch forward reaches the newest entry. It is shown by dropping the override, not as
    // "[3/3]", so the label follows the live text again.
    wheel.m_wheelRotation = -120;
    h->OnBannerWheel(wheel);
    EXPECT_TRUE(h->bannerText->GetOverrideText().empty());

    wheel.m_wheelRotation = 120;
    // Steps back once more, so that there is an override for the alarm to remove.
    h->OnBannerWheel(wheel);
    h->needsReset = true;
    h->RefreshStatusUi();
    EXPECT_TRUE(h->bannerText->GetOverrideText().empty());
    EXPECT_EQ(h->bannerText->GetDisplayText(), Tr(wxT("banner.estop")));
}

TEST_F(MyFrameStatusDisplay, ADoubleClickAcknowledgesTheAlertAndOtherwiseOnlyPassesOn) {
    h->session.isRunning = true;
    // The alert is raised during a run with the THC output on, and its text has to win over the
    // running banner.
    h->vdAlert = true;
    h->thcOutputOn = true;
    h->RefreshStatusUi();
    EXPECT_EQ(Banner(), Tr(wxT("banner.thc_no_vd_alert")));
    EXPECT_TRUE(Blinks(wxT("vdalert")));

    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    h->OnBannerDoubleClick(click);
    EXPECT_TRUE(click.GetSkipped());
    // The alert itself is still true. The acknowledgement stops the blinking and lets the next
    // refresh return to the running banner.
    EXPECT_TRUE(h->vdAlertAcked);
    EXPECT_FALSE(Blinks(wxT("vdalert")));
    h->RefreshStatusUi();
    EXPECT_EQ(Banner(), Tr(wxT("banner.running")));

    // Once the alert is gone the acknowledgement is forgotten; a click then does nothing.
    h->vdAlert = false;
    h->RefreshStatusUi();
    // If the acknowledgement outlived its alert, the next alert would start out already
    // acknowledged and show no warning.
    EXPECT_FALSE(h->vdAlertAcked);
    wxMouseEvent second(wxEVT_LEFT_DCLICK);
    h->OnBannerDoubleClick(second);
    EXPECT_TRUE(second.GetSkipped());
    EXPECT_FALSE(h->vdAlertAcked);
}

TEST_F(MyFrameStatusDisplay, LampsReadOutsAndTheRunButtonFollowTheState) {
    h->RefreshStatusUi();
    EXPECT_EQ(h->btnRun->GetLabel(), Tr(wxT("button.run")));
    EXPECT_FALSE(h->btnPause->IsEnabled());
    EXPECT_FALSE(h->btnReverse->IsEnabled());
    EXPECT_FALSE(h->btnRecut->IsEnabled());

    h->probeInput = true;
    h->limitY = true;
    // The latch alone is set, without eStopInput: that has to be enough to light the lamp and to
    // turn the Run button into Reset.
    h->eStopLatched = true;
    h->torchOn = true;
    h->settings.arcMonitorEnabled = false;
    {
        const std::lock_guard lock(h->positionMutex);
        h->machineX = 12.5;
        // Expected as 4.00, not 3.95: the read-out rounds to a coarser step than the two decimals
        // it prints.
        h->machineY = 3.95;
        h->machineZ = -1;
    }
    // The value 2 makes A follow Y here, so A must repeat Y's rounded 4.00.
    h->controllerConfig.aSlaveOf = 2;
    h->RefreshStatusUi();
    EXPECT_TRUE(h->ledProbe->IsOn());
    EXPECT_TRUE(h->ledLimits->IsOn());
    EXPECT_TRUE(h->ledEStop->IsOn());
    EXPECT_TRUE(h->btnTorch->IsBlinking());
    EXPECT_FALSE(h->btnArcMonitor->IsBlinking());
    EXPECT_EQ(h->btnRun->GetLabel(), Tr(wxT("button.reset")));
    EXPECT_EQ(h->droEntryX->GetValue(), wxString(wxT("12.50")));
    EXPECT_EQ(h->droEntryY->GetValue(), wxString(wxT("4.00")));
    EXPECT_EQ(h->droEntryZ->GetValue(), wxString(wxT("-1.00")));
    EXPECT_EQ(h->droEntryA->GetValue(), wxString(wxT("4.00"))) << "A slaved to Y shows Y";

    h->probeInput = false;
    h->limitY = false;
    h->eStopLatched = false;
    h->RefreshStatusUi();
    EXPECT_FALSE(h->ledProbe->IsOn());
    EXPECT_FALSE(h->ledLimits->IsOn());
    EXPECT_FALSE(h->ledEStop->IsOn());
    EXPECT_EQ(h->btnRun->GetLabel(), Tr(wxT("button.run")));
}

// While a job runs the list shows the running line whole and turns its page (the line at the top)
// only when the line leaves it: a list that scrolled with every line repainted all its rows and
// laid out its scroll bar on every status.
TEST_F(MyFrameStatusDisplay, TheListFollowsTheRunningLinePageByPage) {
    std::string program;
    // Twice as many lines as the loop walks, so a page turned late in the walk still has rows
    // below it and can put its line at the top.
    for (int i = 0; i < 200; ++i) program += "G1 X" + std::to_string(i) + " F1000\n";
    testsupport::WriteFile(h.Dir() / "lines.nc", program);
    ASSERT_TRUE(h.LoadFile(wxString::FromUTF8((h.Dir() / "lines.nc").string())));
    h->session.isRunning = true;
    // The integer division drops a row that is cut off at the bottom. The 23 has to match the
    // list's own row height, or the page checks below count wrongly.
    const std::size_t whole =
        static_cast<std::size_t>(h->gcodeList->GetClientSize().y / h->gcodeList->FromDIP(23));
    // With a single whole row, paging could not be told from scrolling on every line.
    ASSERT_GE(whole, 2u);
    std::size_t top = h->gcodeList->GetVisibleRowsBegin();
    std::size_t turns = 0;
    for (int line = 1; line < 100; ++line) {
        {
            const std::lock_guard lock(h->positionMutex);
            h->currentLine = line;
        }
        h->RefreshStatusUi();
        ASSERT_EQ(h->gcodeList->GetSelection(), line);
        const std::size_t first = h->gcodeList->GetVisibleRowsBegin();
        const auto row = static_cast<std::size_t>(line);
        EXPECT_TRUE(row >= first && row < first + whole) << "line " << line << " from row " << first;
        if (first == top) continue;
        ++turns;
        top = first;
        EXPECT_EQ(first, row) << "a turned page starts at the line";
    }
    EXPECT_EQ(turns, 99 / whole);
}

// The THC labels are sized only when the shape of their text changes: every reading still fits,
// whether it grows (more digits, readings after none), shrinks, or keeps its shape.
TEST_F(MyFrameStatusDisplay, TheThcLabelsFitEveryReading) {
    struct Reading {
        bool fresh;
        float volts;
        bool active;
    };
    // The order matters, because a reading is measured against the size the previous one left.
    // 118.0, 111.1 and 188.8 keep one shape with different digits, the stale reading swaps in the
    // dashes, and 1000.4 to 99.9 shrinks by two digits.
    const Reading readings[] = {{true, 9.5f, false},    {true, 118.0f, true}, {true, 111.1f, true},
                                {true, 188.8f, true},   {false, 0, false},    {true, 288.8f, false},
                                {true, 1000.4f, false}, {true, 99.9f, true}};
    h->controllerConfig.thcSetpointV = 110;
    for (const Reading& r : readings) {
        h->vdFresh = r.fresh;
        h->arcVoltage = r.volts;
        h->thcActive = r.active;
        h->arcOk = r.active;
        h->RefreshThcPanel();
        for (wxStaticText* label : {h->thcVoltageLabel, h->thcVdStatusLabel}) {
            const wxString text = label->GetLabel();
            EXPECT_GE(label->GetSize().x, label->GetTextExtent(text).x) << text.utf8_string();
            // The minimum size is checked too, since a later layout may shrink the label down to
            // it and cut the text.
            EXPECT_GE(label->GetEffectiveMinSize().x, label->GetTextExtent(text).x) << text.utf8_string();
        }
    }
}

TEST_F(MyFrameStatusDisplay, TheThcViewAndTheArcMonitorToggle) {
    ASSERT_NE(h->thcVoltageLabel, nullptr);
    h->controllerConfig.thcSetpointV = 110;
    h->vdFresh = true;
    // 118 V against the setpoint of 110 V is 107.27 %, shown as 107%.
    h->arcVoltage = 118;
    h->thcActive = true;
    h->arcOk = true;
    h->RefreshThcPanel();
    EXPECT_EQ(h->thcVoltageLabel->GetLabel(), wxString(wxT("118.0 V   (107%)")));
    EXPECT_EQ(h->thcVdStatusLabel->GetLabel(), wxString(wxT("ACTIVA - controlando altura")));
    // The voltage and the active flag keep their old values, so this shows that a stale reading
    // overrides both: dashes for the number, no reception for the status.
    h->vdFresh = false;
    h->RefreshThcPanel();
    EXPECT_EQ(h->thcVoltageLabel->GetLabel(), wxString(wxT("--- V")));
    EXPECT_EQ(h->thcVdStatusLabel->GetLabel(), wxString::FromUTF8("Sin recepción de la placa VD"));

    // The checks are relative to the stored setting, so they hold whether the monitor starts on or
    // off.
    const bool before = h->settings.arcMonitorEnabled;
    // Leftovers of an earlier watch. The toggle has to clear both, or the monitor would go on from
    // an old start time and an arc it no longer knows about.
    h->arcMonitor.noFireSinceMs = 1234;
    h->arcMonitor.arcEstablished = true;
    ArcLog.SetOption(true);
    h.Click(h->btnArcMonitor);
    EXPECT_EQ(h->settings.arcMonitorEnabled, !before);
    EXPECT_EQ(h->btnArcMonitor->IsBlinking(), !before);
    EXPECT_EQ(h->arcMonitor.noFireSinceMs, 0);
    EXPECT_FALSE(h->arcMonitor.arcEstablished);
    h.Click(h->btnArcMonitor);
    EXPECT_EQ(h->settings.arcMonitorEnabled, before);
    ArcLog.SetOption(false);
    const std::string log = testsupport::ReadFile(h.Dir() / "Zelka_ArcLog.txt");
    // Two clicks log one switch in either direction. Their order is left open because it depends
    // on the starting value.
    EXPECT_NE(log.find("monitor OFF"), std::string::npos) << log;
    EXPECT_NE(log.find("monitor ON"), std::string::npos) << log;
}

}  // namespace

// The Enter key on the shown window: one Enter moves the focus one step, an entry whose handler
// placed the focus keeps it, and the display never writes into an entry that has the focus.
class MyFrameEnterFocus : public testing::Test {
protected:
    // Static, because it supplies the options while the member h is still being constructed.
    static framehx::HarnessOptions Shown() {
        framehx::HarnessOptions options;
        options.show = true;
        return options;
    }
    // The focus may arrive through the event loop, so this pumps until the window really has it.
    // False means it did not get there, and what follows would test nothing.
    bool Focus(wxWindow* window) {
        window->SetFocus();
        return h.PumpUntil([&] { return wxWindow::FindFocus() == window; });
    }
    // Where Tab would go from the entry.
    wxWindow* NextAfter(wxWindow* entry, wxWindow* navigator) {
        // Null covers both a failed focus and a Tab that lands nowhere; the caller asserts against
        // it.
        if (!Focus(entry)) return nullptr;
        navigator->Navigate(wxNavigationKeyEvent::IsForward);
        h.Pump();
        return wxWindow::FindFocus();
    }
    FrameHarness h{Shown()};
};

TEST_F(MyFrameEnterFocus, OneEnterMovesTheFocusOneStep) {
    struct Case {
        const char* name;
        wxTextCtrl* entry;
        wxWindow* navigator;  // what moves the focus on as Tab would
    };
    const Case cases[] = {
        {"program line entry", h->lineEntry, h->lineEntry},
        {"rounded entry", h->thcSetPointEntry->GetTextCtrl(), h->thcSetPointEntry},
    };
    for (const Case& c : cases) {
        // The target is measured with a real Tab step instead of being named, so the test survives
        // a changed tab order. For the rounded entry the step starts from the wrapper, not from
        // its inner text control.
        wxWindow* next = NextAfter(c.entry, c.navigator);
        ASSERT_NE(next, nullptr) << c.name;
        // If Tab did not move the focus, an Enter that does nothing would pass as correct.
        ASSERT_NE(next, c.entry) << c.name;
        ASSERT_TRUE(Focus(c.entry)) << c.name;
        h.SendCharHook(c.entry, WXK_RETURN);
        h.PumpUntil([&] { return wxWindow::FindFocus() != c.entry; });
        // The wait above ends at the first change of focus. This extra pump lets a second,
        // unwanted step happen before the check.
        h.Pump();
        EXPECT_EQ(wxWindow::FindFocus(), next) << c.name;
    }
}

TEST_F(MyFrameEnterFocus, AFocusedEntryIsNeverOverwrittenByTheDisplay) {
    h->session.isRunning = true;
    {
        const std::lock_guard lock(h->positionMutex);
        h->currentLine = 3;
        h->machineX = 5;
    }
    ASSERT_TRUE(Focus(h->lineEntry));
    // ChangeValue sends no text event, so no handler reacts to the 7.
    h->lineEntry->ChangeValue(wxT("7"));
    h->RefreshStatusUi();
    EXPECT_EQ(h->lineEntry->GetValue(), wxString(wxT("7")));
    EXPECT_EQ(h->droEntryX->GetValue(), wxString(wxT("5.00")));
    // Moving the focus swaps the roles: the same refresh must now write 3 into the line entry and
    // leave the X read-out at 5.00 although the machine is at 6.
    ASSERT_TRUE(Focus(h->droEntryX));
    {
        const std::lock_guard lock(h->positionMutex);
        h->machineX = 6;
    }
    h->RefreshStatusUi();
    EXPECT_EQ(h->lineEntry->GetValue(), wxString(wxT("3")));
    EXPECT_EQ(h->droEntryX->GetValue(), wxString(wxT("5.00"))) << "the focused read-out keeps its text";
    h->session.isRunning = false;
}

TEST_F(MyFrameEnterFocus, TheMdiEntryKeepsTheFocusAfterItsLineRan) {
    ASSERT_TRUE(h.ConnectSettled());
    h->programNotebook->SetSelection(1);  // the MDI page
    h.Pump();
    ASSERT_TRUE(Focus(h->mdiEntry));
    h.TypeAndEnter(h->mdiEntry, wxT("G0 X1"));
    // Shows that the line was accepted; otherwise the entry could have kept the focus simply
    // because nothing ran.
    ASSERT_EQ(h->mdiHistory->GetCount(), 1u);
    h.Pump();
    EXPECT_EQ(wxWindow::FindFocus(), h->mdiEntry);
    // Lets the move finish first, as the next click on the connect button closes the link.
    h.PumpUntil([&] { return !h->session.isRunning.load(); });
    h.ClickConnect();
}

// The preview repaints only the strips of the crosshair when the tool moves: on the screen the
// old lines are gone and the new ones are there, with nothing but the event loop run between
// (no repaint of the whole window).
TEST(MyFrameShownPreview, AMovedCrosshairLeavesNoLineBehind) {
    framehx::HarnessOptions options;
    options.show = true;
    // Without a simulator no status can replace the positions the test writes.
    options.simulator = false;
    FrameHarness h(options);
    wxWindow* panel = h->previewPanel;
    ASSERT_NE(panel, nullptr);
    // The picture is taken from the screen, so a window lying over the preview would be captured
    // in its place.
    h->Raise();
    h.Pump();
    const auto moveTo = [&](double x, double y) {
        {
            const std::lock_guard lock(h->positionMutex);
            h->machineX = x;
            h->machineY = y;
        }
        h->RefreshStatusUi();
        // Enough for the toolkit to paint what the display invalidated.
        for (int i = 0; i < 5; ++i) {
            h.Pump();
            wxMilliSleep(20);
        }
    };
    const auto onScreen = [&](double x, double y) {
        // Uses the view the preview currently has, so the expected points follow its scale and
        // origin. They are converted to screen coordinates because the screenshot is indexed that
        // way.
        const ScreenPoint at =
            PreviewScreenMap(h->CurrentPreviewView(), panel->GetClientSize().y).ToScreen(x, y);
        return panel->ClientToScreen(wxPoint(static_cast<int>(at.x), static_cast<int>(at.y)));
    };
    // The two points differ in both x and y, so neither new line covers an old one and hides a
    // leftover.
    moveTo(20, 30);
    moveTo(60, 10);

    wxImage shot;
    std::string why;
    if (!framehx::TakeScreenshot(wxString::FromUTF8((h.Dir() / "crosshair.png").string()), shot, why)) {
        if (why == "skip") GTEST_SKIP() << "no screenshot tool";
        FAIL() << why;
    }
    const wxPoint oldAt = onScreen(20, 30);
    const wxPoint newAt = onScreen(60, 10);
    const wxRect area(panel->GetScreenPosition(), panel->GetClientSize());
    const auto red = [&](int x, int y) {
        // The area test comes first and short-circuits, so no pixel outside the panel is read.
        return area.Contains(x, y) && shot.GetRed(x, y) > 180 && shot.GetGreen(x, y) < 90 &&
               shot.GetBlue(x, y) < 90;
    };
    // Red pixels within 2 px of a row (a column), away from the crossing lines of the new cross.
    const auto rowRed = [&](int y) {
        int n = 0;
        for (int x = area.GetLeft() + 12; x <= area.GetRight() - 12; ++x)
            if (std::abs(x - newAt.x) > 4)
                for (int dy = -2; dy <= 2; ++dy) n += red(x, y + dy);
        return n;
    };
    const auto columnRed = [&](int x) {
        int n = 0;
        for (int y = area.GetTop() + 12; y <= area.GetBottom() - 12; ++y)
            if (std::abs(y - newAt.y) > 4)
                for (int dx = -2; dx <= 2; ++dx) n += red(x + dx, y);
        return n;
    };
    EXPECT_EQ(rowRed(oldAt.y), 0) << "the old horizontal line is still on the screen";
    EXPECT_EQ(columnRed(oldAt.x), 0) << "the old vertical line is still on the screen";
    // A line one pixel thick is enough. On a panel 400 px wide the scan covers 376 columns, less
    // the 9 around the crossing, so a full line counts about 367 against the 200 needed.
    EXPECT_GT(rowRed(newAt.y), area.width / 2) << "the new horizontal line is missing";
    EXPECT_GT(columnRed(newAt.x), area.height / 2) << "the new vertical line is missing";
}
