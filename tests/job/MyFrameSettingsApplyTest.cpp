// The settings groups applied from the window against the board simulator: what each Apply
// stores, what the board receives, the refusals with their messages, and the quiet apply of the
// close, which must leave the board as it was when nothing was edited.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "core/DisplayUnits.h"
#include "core/UiTexts.h"
#include "job/AxisTriples.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/RoundedChoice.h"
#include "ui/RoundedEntry.h"

namespace {

using framehx::FrameHarness;
using framehx::WithSettings;

// ASSERT_NE returns from this helper only, not from the calling test: a null entry is recorded as
// a fatal failure and skipped, and the test goes on with its next line.
void Put(RoundedEntry* entry, const char* text) {
    ASSERT_NE(entry, nullptr);
    entry->SetTextAndUpdate(wxString::FromUTF8(text));
}

// Reads the configuration the simulated board itself holds, as a copy taken inside WithModel.
// Comparing it with the frame's controllerConfig tells a value that was merely stored from one
// that reached the board.
ControllerConfig BoardConfig(FrameHarness& h) {
    return h.Sim().WithModel([](boardsim::BoardModel& board) { return board.CurrentConfig(); });
}

// Counts the recorded commands whose whole text is "SetConfig", starting at a mark the test took
// before its click. Take the mark after connecting, so that what the connect sent is not counted.
std::size_t SetConfigsSince(FrameHarness& h, std::size_t mark) {
    std::size_t count = 0;
    for (const std::string& command : h.CommandsSince(mark))
        if (command == "SetConfig") ++count;
    return count;
}

// The adapters of a computer whose only network is 192.168.10.0/24.
std::vector<AdapterEntry> OtherSubnet() {
    return {{"eth0", 0xC0A80A05u, 0xFFFFFF00u}};
}

// One Apply click: what is typed, which message must come (nullptr for none) and whether the board
// must still get a SetConfig. A message does not imply a refusal: the subnet case has both a
// message and a send.
struct ConnectivityCase {
    const char* name;
    const char* ip;
    const char* port;  // nullptr: the simulator's port, as loaded
    bool otherSubnet;  // the computer's adapters are all on another network
    const char* messageKey;
    bool sent;
    const char* ipShownAfter;
};

class MyFrameApplyConnectivity : public testing::TestWithParam<ConnectivityCase> {};

TEST_P(MyFrameApplyConnectivity, ChecksStoresAndSends) {
    const ConnectivityCase& c = GetParam();
    FrameHarness h;
    MyFrame& f = h.Frame();
    // Replaces the computer's real adapters, so the result does not depend on the machine running
    // the test. The empty list stands for no known adapter, with which no warning is expected.
    f.discoverySources.adapters = [&c] {
        return c.otherSubnet ? OtherSubnet() : std::vector<AdapterEntry>{};
    };
    ASSERT_TRUE(h.ConnectSession());
    const ControllerConfig before = f.controllerConfig;
    const wxString simPort = wxString::Format("%u", unsigned{h.Sim().Port()});
    Put(f.ipEntry, c.ip);
    if (c.port) Put(f.portEntry, c.port);
    const std::size_t mark = h.PacketMark();

    h.Click(f.btnApplyConnectivity);
    // For a refused case the condition holds at once, so this waits only where a send is due. The
    // exact count follows on the next line.
    ASSERT_TRUE(h.PumpUntil([&] { return !c.sent || SetConfigsSince(h, mark) == 1; }));
    EXPECT_EQ(SetConfigsSince(h, mark), c.sent ? 1u : 0u);
    if (c.messageKey) {
        ASSERT_EQ(h.messages.size(), 1u);
        // This text carries the address and the adapter list, so it is compared in full; the other
        // messages take no arguments and are looked up by key. The icon differs too: a warning for
        // what is still sent, an error for what is refused.
        if (std::string(c.messageKey) == "message.verify_wrong_subnet") {
            EXPECT_EQ(h.messages[0].message, TrFormat(wxT("message.verify_wrong_subnet"), "127.0.0.1",
                                                      "    - eth0: 192.168.10.5 / 255.255.255.0\n"));
            EXPECT_EQ(h.messages[0].caption, Tr(wxT("caption.verify_connection")));
            EXPECT_EQ(h.messages[0].style, wxOK | wxICON_WARNING);
        } else {
            EXPECT_TRUE(h.SawMessage(wxString::FromUTF8(c.messageKey)));
            EXPECT_EQ(h.messages[0].style, wxOK | wxICON_ERROR);
        }
    } else {
        EXPECT_TRUE(h.messages.empty());
    }
    EXPECT_EQ(f.ipEntry->GetLabel(), c.ipShownAfter);
    if (!c.sent) {
        EXPECT_EQ(f.controllerConfig.ipAddress, before.ipAddress);
    }
    // The inner choice turns a null messageKey into "", since a std::string must not be built from
    // a null pointer.
    if (c.port && std::string(c.messageKey ? c.messageKey : "") == "message.invalid_port") {
        EXPECT_EQ(f.portEntry->GetLabel(), simPort) << "the stored port is shown again";
        EXPECT_EQ(f.controllerConfig.port, before.port);
    }
}

// Each refused case has one bad field and leaves the other valid, so the message can only come
// from that field. "0x10" shows that the port is read as decimal digits and not as hexadecimal 16.
INSTANTIATE_TEST_SUITE_P(
    Cases, MyFrameApplyConnectivity,
    testing::Values(
        ConnectivityCase{"Unchanged", "127.0.0.1", nullptr, false, nullptr, true, "127.0.0.1"},
        ConnectivityCase{"OctetAbove255", "10.0.0.256", nullptr, false, "message.invalid_ip_address", false,
                         "127.0.0.1"},
        ConnectivityCase{"ThreeOctets", "10.0.0", nullptr, false, "message.invalid_ip_address", false,
                         "127.0.0.1"},
        ConnectivityCase{"PortZero", "127.0.0.1", "0", false, "message.invalid_port", false, "127.0.0.1"},
        ConnectivityCase{"PortHex", "127.0.0.1", "0x10", false, "message.invalid_port", false, "127.0.0.1"},
        ConnectivityCase{"OtherSubnetWarnsAndSends", "127.0.0.1", nullptr, true,
                         "message.verify_wrong_subnet", true, "127.0.0.1"}),
    [](const testing::TestParamInfo<ConnectivityCase>& param) { return std::string(param.param.name); });

TEST(MyFrameApplyGroups, AxesInInchesReachTheBoardAndThePlanner) {
    FrameHarness h(WithSettings("[General]\nUnits=in\n"));
    MyFrame& f = h.Frame();
    ASSERT_TRUE(h.ConnectSession());
    ASSERT_EQ(f.maxAccelEntry->GetLabel(), "2.362");
    // Typed per inch, stored per millimetre: 6908.8 / 25.4 = 272 steps per mm, and 400 in/min *
    // 25.4 = 10160 mm/min. The acceleration is left as shown. Reading 2.362 back would give 2.362
    // * 25.4 = 59.9948, so the exact 60 expected below proves that an unedited field keeps its
    // stored value.
    Put(f.stepsPerMmEntry, "6908.8");
    Put(f.maxSpeedEntry, "400");
    f.axisInvertedCheck->SetValue(true);
    const std::size_t mark = h.PacketMark();
    h.Click(f.btnApplyAxes);
    ASSERT_TRUE(h.PumpUntil([&] { return SetConfigsSince(h, mark) == 1; }));
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(f.controllerConfig.xStepsPerMm, 272.0f);
    EXPECT_FLOAT_EQ(f.controllerConfig.xMaxSpeedMmMin, 10160.0f);
    EXPECT_EQ(f.controllerConfig.xMaxAccelMmS2, 60.0f) << "the shown 2.362 in/s² keeps 60 mm/s²";
    EXPECT_EQ(f.controllerConfig.xDirInverted, 1);
    // The steps are also kept in the global axisStepsPerMm, outside the frame, and the planner
    // limits are derived from the configuration. Both must follow an Apply, or moves would be
    // planned with the old values.
    EXPECT_EQ(axisStepsPerMm[0].load(), 272.0f);
    EXPECT_DOUBLE_EQ(f.CurrentPlannerLimits().vMaxX, double{f.controllerConfig.xMaxSpeedMmMin});
    ASSERT_TRUE(h.PumpUntil([&] { return BoardConfig(h).xStepsPerMm == 272.0f; }));
    EXPECT_EQ(BoardConfig(h).xMaxAccelMmS2, 60.0f);
}

// One bad speed refuses the whole axis group: the valid 100 steps typed beside it must not be
// stored either. "1e39" is a finite number but above the largest float, about 3.4e38, so it is
// refused like "inf".
TEST(MyFrameApplyGroups, BadAxisValuesAreRefusedWithAMessage) {
    for (const char* speed : {"0", "-5", "inf", "nan", "abc", "1e39"}) {
        SCOPED_TRACE(speed);
        FrameHarness h;
        MyFrame& f = h.Frame();
        ASSERT_TRUE(h.ConnectSession());
        const ControllerConfig before = f.controllerConfig;
        Put(f.stepsPerMmEntry, "100");
        Put(f.maxSpeedEntry, speed);
        const std::size_t mark = h.PacketMark();
        EXPECT_FALSE(f.ApplySettingsGroup(998, true, false));
        EXPECT_TRUE(h.SawMessage(wxT("message.invalid_axis_values")));
        EXPECT_EQ(f.controllerConfig, before);
        EXPECT_EQ(axisStepsPerMm[0].load(), before.xStepsPerMm);
        // Lets pending events run before counting, so that a send merely deferred would be seen.
        h.Pump();
        EXPECT_EQ(SetConfigsSince(h, mark), 0u);
    }
}

// Unlike the axis group, a bad THC field does not hold back the others: "inf", 101 percent and 99
// keep the stored 70, 80 and 170 without a message, while 3.5 and 0.25 go to the board in the same
// SetConfig. The delay waited for is 70000 - 65536 = 4464.
TEST(MyFrameApplyGroups, ThcFieldsPassOrKeepTheirValueEachOnItsOwn) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    ASSERT_TRUE(h.ConnectSession());
    Put(f.thcDeadbandEntry, "3.5");
    Put(f.thcKpEntry, "0.25");
    Put(f.thcDivFactorEntry, "inf");
    Put(f.thcAntiDiveEntry, "101");
    Put(f.thcDelayEntry, "70000");
    Put(f.thcMaxVarcEntry, "99");
    const std::size_t mark = h.PacketMark();
    h.Click(f.btnApplyThc);
    ASSERT_TRUE(h.PumpUntil([&] { return SetConfigsSince(h, mark) == 1; }));
    EXPECT_TRUE(h.messages.empty());
    ASSERT_TRUE(h.PumpUntil([&] { return BoardConfig(h).thcPierceDelayMs == 4464; }));
    const ControllerConfig board = BoardConfig(h);
    EXPECT_EQ(board.thcDeadbandV, 3.5f);
    EXPECT_EQ(board.thcKpMmSPerV, 0.25f);
    EXPECT_EQ(board.thcDivFactor, 70.0f);
    EXPECT_EQ(board.thcAntiDivePct, 80);
    // This limit is kept in the frame's settings and not in the board's configuration, so it is
    // checked there. 99 is refused and 400 below is taken.
    EXPECT_EQ(f.settings.maxVarcPct, 170);
    Put(f.thcMaxVarcEntry, "400");
    // A delay of 0 is stored as 1, the smallest value this test sees accepted.
    Put(f.thcDelayEntry, "0");
    EXPECT_TRUE(f.ApplySettingsGroup(1002, false, false));
    EXPECT_EQ(f.settings.maxVarcPct, 400);
    EXPECT_EQ(f.controllerConfig.thcPierceDelayMs, 1);
}

// Clearing the slave box stores aSlaveOf as 0, and only then do the zero button and the position
// entry of A become usable. The bad speed and acceleration keep 3600 and 2000 silently, while the
// steps and direction beside them are applied.
TEST(MyFrameApplyGroups, AxisAFreedFromXCanBeZeroedAndTyped) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    ASSERT_TRUE(h.ConnectSession());
    f.aSlaveCheck->SetValue(false);
    f.aDirInvertCheck->SetValue(true);
    Put(f.aStepsPerDegEntry, "20");
    Put(f.aMaxSpeedEntry, "abc");
    Put(f.aMaxAccelEntry, "0");
    const std::size_t mark = h.PacketMark();
    h.Click(f.btnApplyAxisA);
    ASSERT_TRUE(h.PumpUntil([&] { return SetConfigsSince(h, mark) == 1; }));
    EXPECT_EQ(f.controllerConfig.aSlaveOf, 0);
    EXPECT_EQ(f.controllerConfig.aSlaveDirInverted, 1);
    EXPECT_EQ(f.controllerConfig.aStepsPerDeg, 20.0f);
    EXPECT_EQ(f.controllerConfig.aMaxSpeedDegMin, 3600.0f);
    EXPECT_EQ(f.controllerConfig.aMaxAccelDegS2, 2000.0f);
    EXPECT_TRUE(f.btnZeroA->IsEnabled());
    EXPECT_TRUE(f.droEntryA->IsEditable());
    ASSERT_TRUE(h.PumpUntil([&] { return BoardConfig(h).aStepsPerDeg == 20.0f; }));
    EXPECT_EQ(BoardConfig(h).aSlaveOf, 0);
}

TEST(MyFrameApplyGroups, BoardGroupsWaitForTheJobTheThcGroupDoesNot) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    ASSERT_TRUE(h.ConnectSession());
    // The flag alone stands in for a paused job; no program is loaded. It is cleared again at the
    // end of the test.
    f.session.isPaused = true;
    Put(f.stepsPerMmEntry, "100");
    const std::size_t mark = h.PacketMark();
    for (FlatButton* apply : {f.btnApplyConnectivity, f.btnApplyAxes, f.btnApplyInputs, f.btnApplyAxisA}) {
        // Cleared for each button, so that one group's message cannot satisfy the check of the
        // next.
        h.messages.clear();
        h.Click(apply);
        EXPECT_TRUE(h.SawMessage(wxT("message.settings_apply_busy"))) << apply->GetId();
    }
    EXPECT_EQ(f.controllerConfig.xStepsPerMm, 80.0f);
    EXPECT_EQ(SetConfigsSince(h, mark), 0u);
    h.messages.clear();
    Put(f.thcDeadbandEntry, "4");
    h.Click(f.btnApplyThc);
    EXPECT_TRUE(h.messages.empty());
    // Counted from the mark taken before the four refused clicks, so this single SetConfig is the
    // THC group's and none of the others was sent late.
    ASSERT_TRUE(h.PumpUntil([&] { return SetConfigsSince(h, mark) == 1; }));
    f.session.isPaused = false;
}

TEST(MyFrameApplyGroups, AFailedSendIsReportedAndTheValuesStay) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    f.session.connected = true;  // marked connected, but the client never opened
    Put(f.thcDeadbandEntry, "4");
    EXPECT_FALSE(f.ApplySettingsGroup(1002, true, false));
    EXPECT_TRUE(h.SawMessage(wxT("message.encoder_config_send_failed")));
    EXPECT_EQ(h.messages.back().caption, Tr(wxT("caption.communication_error")));
    // The value is stored before the send and is not rolled back when the send fails.
    EXPECT_EQ(f.controllerConfig.thcDeadbandV, 4.0f);
    h.messages.clear();
    EXPECT_FALSE(f.ApplySettingsGroup(1002, true, true));
    EXPECT_TRUE(h.messages.empty()) << "quiet";
    f.session.connected = false;
    EXPECT_TRUE(f.ApplySettingsGroup(1000, true, false)) << "1000 is no group";
    EXPECT_TRUE(h.messages.empty());
}

// The close applies every group from what the pages show. Values the display rounds (a dead band
// of 2.25 shows 2.2; after the connect 61.23 mm/s² shows as 61.2, or as 2.4 in/s²) must reach the
// board and the file unchanged.
TEST(MyFrameApplyGroups, ACloseAfterAConnectChangesNothingOnTheBoard) {
    for (const char* units : {"mm", "in"}) {
        SCOPED_TRACE(units);
        FrameHarness h(WithSettings(std::string("XMaxSpeedMmMin=12345.67\nXMaxAccelMmS2=61.23\n"
                                                "AStepsPerDeg=17.7777\n[THC]\nDeadbandV=2.25\n"
                                                "KpMmSPerV=0.123456\nDivFactor=70.05\n[General]\nUnits=") +
                                    units + "\n"));
        MyFrame& f = h.Frame();
        h.ClickConnect();
        ASSERT_TRUE(h.PumpUntil([&] { return f.session.connected.load(); }));
        // The reference is what the board holds after the connect; the close must send exactly one
        // SetConfig for all groups together and leave it equal to this.
        const ControllerConfig board = BoardConfig(h);
        const std::size_t messages = h.messages.size();
        const std::size_t mark = h.PacketMark();
        // The close asks one question, and its answer must be queued before CloseFrame. After the
        // close the test reads only the harness, the simulator and the file, no longer f.
        h.messageAnswers.push_back(wxYES);
        ASSERT_TRUE(h.CloseFrame());
        EXPECT_EQ(h.messages.size(), messages + 1) << "only the question";
        ASSERT_EQ(SetConfigsSince(h, mark), 1u);
        EXPECT_EQ(BoardConfig(h), board);
        const std::string file = testsupport::ReadFile(h.Dir() / "settings.ini");
        // The file holds six significant digits, so 12345.67 is written as 12345.7 while the
        // others come back as given. The line end added to each search keeps a longer number from
        // matching.
        for (const char* line : {"XMaxSpeedMmMin=12345.7", "XMaxAccelMmS2=61.23", "DeadbandV=2.25",
                                 "KpMmSPerV=0.123456", "DivFactor=70.05", "AStepsPerDeg=17.7777"})
            EXPECT_NE(file.find(std::string(line) + "\n"), std::string::npos) << line;
    }
}

// No board is connected here, so the settings file is the evidence. The bad port, address and
// speed each keep their old value without the message an Apply click would show, and do not stop
// the dead band or the input from being saved.
TEST(MyFrameApplyGroups, CloseKeepsTheOldPortOfAHalfTypedOneAndAppliesTheRest) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    // Copied now because it is needed after the frame has closed.
    const std::uint16_t port = f.controllerConfig.port;
    Put(f.portEntry, "20x");
    Put(f.ipEntry, "10.0.0.");
    Put(f.maxSpeedEntry, "0");
    Put(f.thcDeadbandEntry, "3.5");
    // The enable box belongs to the input selected in the list: with selection 2, clearing it ends
    // up in the file as EStopEnabled=0. The selection must therefore come before the box.
    f.inputChoice->SetSelection(2);
    f.inputEnabledCheck->SetValue(false);
    h.messageAnswers.push_back(wxYES);
    ASSERT_TRUE(h.CloseFrame());
    EXPECT_EQ(h.messages.size(), 1u) << "nothing shown but the question";
    const std::string file = testsupport::ReadFile(h.Dir() / "settings.ini");
    EXPECT_NE(file.find("Port=" + std::to_string(port) + "\n"), std::string::npos);
    EXPECT_NE(file.find("IP=127.0.0.1\n"), std::string::npos);
    EXPECT_NE(file.find("XMaxSpeedMmMin=12000\n"), std::string::npos);
    EXPECT_NE(file.find("DeadbandV=3.5\n"), std::string::npos);
    EXPECT_NE(file.find("EStopEnabled=0\n"), std::string::npos);
}

}  // namespace
