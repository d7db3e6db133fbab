// The idle pass kept to the shown windows: what it reaches, what it leaves for later.
#include <gtest/gtest.h>

#include <map>

#include "UiTestSupport.h"
#include "ui/IdlePass.h"

namespace {

class IdlePass : public uitest::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        previousMode = wxIdleEvent::GetMode();
    }
    void TearDown() override {
        wxIdleEvent::SetMode(previousMode);
        WidgetTest::TearDown();
    }
    // A panel that counts its idle events; `more` asks for more idle time.
    wxPanel* Counted(wxWindow* parent, bool asks, bool more = false) {
        auto* window = new wxPanel(parent);
        if (asks) window->SetExtraStyle(window->GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
        window->Bind(wxEVT_IDLE, [this, window, more](wxIdleEvent& event) {
            ++idleEvents[window];
            if (more) event.RequestMore();
        });
        return window;
    }
    bool Pass() {
        wxIdleEvent event;
        return SendIdleEventsToShownWindows(*frame, event);
    }
    std::map<wxWindow*, int> idleEvents;
    wxIdleMode previousMode = wxIDLE_PROCESS_ALL;
};

TEST_F(IdlePass, ReachesTheShownWindowsThatAskAndNoneInsideAHiddenOne) {
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxPanel* asking = Counted(panel, true);
    wxPanel* silent = Counted(panel, false);
    wxPanel* page = Counted(panel, true);
    wxPanel* onPage = Counted(page, true, true);
    page->Hide();
    EXPECT_FALSE(Pass());
    EXPECT_EQ(idleEvents[asking], 1);
    EXPECT_EQ(idleEvents[silent], 0);
    EXPECT_EQ(idleEvents[page], 0);
    EXPECT_EQ(idleEvents[onPage], 0);
    // Shown again, the page has its idle work done, and its request for more is passed on.
    page->Show();
    EXPECT_TRUE(Pass());
    EXPECT_EQ(idleEvents[asking], 2);
    EXPECT_EQ(idleEvents[page], 1);
    EXPECT_EQ(idleEvents[onPage], 1);
}

TEST_F(IdlePass, EveryShownWindowWhenAllGetIdleEvents) {
    wxIdleEvent::SetMode(wxIDLE_PROCESS_ALL);
    wxPanel* silent = Counted(panel, false);
    wxPanel* hidden = Counted(panel, false);
    hidden->Hide();
    Pass();
    EXPECT_EQ(idleEvents[silent], 1);
    EXPECT_EQ(idleEvents[hidden], 0);
}

}  // namespace
