// Connect and disconnect against the board simulator: the configuration exchange and its
// read-back, the success order, the retry after a LAN discovery over injected loopback adapters,
// the discovery dialog's outcomes, the diagnostics, the disconnect's stop and its order, and the
// lost link. Only loopback is ever used: the harness gives the frame no adapter and no serial
// port unless a case injects loopback ones.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "job/AxisTriples.h"
#include "job/FrameEvents.h"
#include "link/Ipv4Text.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/RoundedChoice.h"
#include "ui/Theme.h"

namespace {

using framehx::DiagLogOn;
using framehx::FrameHarness;
using framehx::HarnessOptions;

constexpr std::uint32_t kLoopback1 = 0x7F000001u;
constexpr std::uint32_t kLoopback2 = 0x7F000002u;
constexpr std::uint32_t kLoopback3 = 0x7F000003u;

// A second board on another loopback address, on the harness board's port.
std::unique_ptr<boardsim::BoardSimulator> BoardAt(std::uint32_t address, std::uint16_t port) {
    boardsim::SimulatorOptions options;
    options.address = address;
    options.port = port;
    auto sim = std::make_unique<boardsim::BoardSimulator>(options);
    EXPECT_TRUE(sim->Start());
    return sim;
}

// The adapter a discovery sweeps 127.0.0.0/24 from (never this machine's own adapters).
void InjectLoopbackAdapter(FrameHarness& h) {
    h->discoverySources.adapters = [] {
        return std::vector<AdapterEntry>{{"lo-test", kLoopback1, 0xFFFFFF00u}};
    };
}

// Connects through the button and waits until the board has the connect's last packet, so a
// later packet mark starts after everything the connect sent.
void ConnectSettled(FrameHarness& h) {
    h.ClickConnect();
    ASSERT_TRUE(h->session.connected.load());
    ASSERT_TRUE(h.Sim().WaitUntil(
        [](const boardsim::BoardModel& m) { return m.Record().CountOf(PacketType::FeedOverride) > 0; }));
}

TEST(MyFrameConnect, ExchangesTheConfigurationThenStartsTheThreads) {
    FrameHarness h;
    DiagLogOn diagLog(h);
    const std::size_t mark = h.PacketMark();
    h.ClickConnect();
    ASSERT_TRUE(h->session.connected.load());
    EXPECT_FALSE(h->session.connecting.load());
    EXPECT_TRUE(h.messages.empty());
    ASSERT_TRUE(h.Sim().WaitUntil(
        [](const boardsim::BoardModel& m) { return m.Record().CountOf(PacketType::FeedOverride) > 0; }));

    // The console's 80 steps per mm differ from the board's own: stored, read back, then reset;
    // the diagnostics before the threads, the feed override after them.
    std::vector<std::string> commands = h.CommandsSince(mark);
    ASSERT_GE(commands.size(), 7u) << testing::PrintToString(commands);
    EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 6),
              (std::vector<std::string>{"GetConfig", "SetConfig", "SaveConfig", "GetConfig",
                                        "ResetController", "DiagRequest"}));
    EXPECT_EQ(commands.back(), "FeedOverride percent=100");
    EXPECT_EQ(h.Sim().WithModel([](boardsim::BoardModel& m) { return m.StoredConfig().xStepsPerMm; }), 80.0f);

    // The board bytes came over; the axis values are the working configuration's.
    EXPECT_EQ(h->controllerConfig.fwMajor, 1);
    EXPECT_EQ(h->controllerConfig.fwMinor, 4);
    EXPECT_EQ(h->controllerConfig.serialLow, 0x5A4C0001u);
    EXPECT_EQ(axisStepsPerMm[0].load(), 80.0f);
    EXPECT_NE(LogSessionHeader().find(" | placa 127.0.0.1 fw 1.4"), std::string::npos) << LogSessionHeader();
    EXPECT_NE(testsupport::ReadFile(h.Dir() / "settings.ini").find("IP=127.0.0.1"), std::string::npos);

    // Statuses reach the tick.
    const std::uint64_t statuses = h->session.StatusesAccepted();
    EXPECT_TRUE(h.PumpUntil([&] { return h->session.StatusesAccepted() > statuses + 2; }));
    EXPECT_NE(diagLog.Text().find("[DIAG]\t\n"), std::string::npos);
}

TEST(MyFrameConnect, TheBoardStoresOnlyWhatDiffersBeyondTheTolerance) {
    FrameHarness h;
    h.ClickConnect();
    ASSERT_TRUE(h->session.connected.load());
    struct Case {
        const char* name;
        float setpointChange;
        bool saves;
    };
    const Case cases[] = {
        {"identical", 0.0f, false}, {"by 0.00005 V", 0.00005f, false}, {"by 0.001 V", 0.001f, true}};
    for (const Case& c : cases) {
        h.ClickConnect();  // disconnects
        ASSERT_FALSE(h->session.connected.load());
        h->controllerConfig.thcSetpointV += c.setpointChange;
        const std::size_t mark = h.PacketMark();
        h.ClickConnect();
        ASSERT_TRUE(h->session.connected.load()) << c.name;
        const auto commands = h.CommandsSince(mark);
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "SetConfig"), 1) << c.name;
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "SaveConfig"), c.saves ? 1 : 0) << c.name;
    }
}

TEST(MyFrameConnect, ALostSetConfigFailsTheConnectWithAMessage) {
    FrameHarness h;
    h.Sim().AddFault(PacketType::SetConfig, boardsim::Fault{boardsim::FaultKind::Drop, 0, 1});
    const std::size_t mark = h.PacketMark();
    h.ClickConnect();
    EXPECT_FALSE(h->session.connected.load());
    EXPECT_FALSE(h->session.connecting.load());
    EXPECT_FALSE(h->session.client.IsOpen());
    EXPECT_TRUE(h.SawMessage(wxT("message.config_not_confirmed")));
    const auto commands = h.CommandsSince(mark);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "ResetController"), 0);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "DiagRequest"), 0);
    // The board goes on with its own scaling, and nothing started polling it.
    EXPECT_EQ(h.Sim().WithModel([](boardsim::BoardModel& m) { return m.CurrentConfig().xStepsPerMm; }),
              272.0f);
    const std::size_t end = h.PacketMark();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(h.PacketMark(), end);
    // The next try goes through.
    h.ClickConnect();
    EXPECT_TRUE(h->session.connected.load());
}

// A board whose GetConfig reply carries only the first 52 bytes of its block: the read-back
// confirms what the reply carried (the zeros after it are not the board's), and a lost SetConfig
// still shows in those bytes.
TEST(MyFrameConnect, ABoardWithAShortConfigReplyIsConfirmedByWhatItCarries) {
    FrameHarness h;
    h.Sim().WithModel([](boardsim::BoardModel& m) {
        m.SetGetConfigBehaviour({boardsim::GetConfigMode::Short, 52});
    });
    const std::size_t mark = h.PacketMark();
    h.ClickConnect();
    ASSERT_TRUE(h->session.connected.load());
    EXPECT_TRUE(h.messages.empty());
    const auto commands = h.CommandsSince(mark);
    ASSERT_GE(commands.size(), 5u) << testing::PrintToString(commands);
    EXPECT_EQ(
        std::vector<std::string>(commands.begin(), commands.begin() + 5),
        (std::vector<std::string>{"GetConfig", "SetConfig", "SaveConfig", "GetConfig", "ResetController"}));
    EXPECT_EQ(h.Sim().WithModel([](boardsim::BoardModel& m) { return m.StoredConfig().xStepsPerMm; }), 80.0f);
    EXPECT_EQ(h->controllerConfig.fwMajor, 0);  // beyond what the reply carried

    h.ClickConnect();  // disconnects
    ASSERT_FALSE(h->session.connected.load());
    h->controllerConfig.xStepsPerMm = 90;
    h.Sim().AddFault(PacketType::SetConfig, boardsim::Fault{boardsim::FaultKind::Drop, 0, 1});
    h.ClickConnect();
    EXPECT_FALSE(h->session.connected.load());
    EXPECT_TRUE(h.SawMessage(wxT("message.config_not_confirmed")));
}

TEST(MyFrameConnect, TheExchangeTakesTheBoardsAddressWhenOursIsUnset) {
    FrameHarness h;
    ASSERT_TRUE(h->session.client.Open("127.0.0.1", h.Sim().Port()));
    h->controllerConfig.ipAddress = 0;
    EXPECT_EQ(h->SyncControllerConfig(), MyFrame::ConfigSync::Synced);
    EXPECT_EQ(h->controllerConfig.ipAddress, kLoopback1);
    EXPECT_EQ(h->controllerConfig.port, h.Sim().Port());
    ASSERT_TRUE(h->SaveSettings());
    EXPECT_NE(testsupport::ReadFile(h.Dir() / "settings.ini").find("IP=127.0.0.1"), std::string::npos);
    h->session.client.Close();
}

struct RetryCase {
    const char* name;
    std::string settingsAddress;
    bool silentBoard;  // the configured board does not answer GetConfig
};

class MyFrameConnectRetry : public testing::TestWithParam<RetryCase> {};

// The board is found on 127.0.0.2 by the discovery and the connect tries once more there.
TEST_P(MyFrameConnectRetry, FindsTheBoardOnTheLanAndConnectsThere) {
    const RetryCase& c = GetParam();
    HarnessOptions options;
    options.settingsAddress = c.settingsAddress;
    FrameHarness h(options);
    if (c.silentBoard)
        h.Sim().WithModel(
            [](boardsim::BoardModel& m) { m.SetGetConfigBehaviour({boardsim::GetConfigMode::Silent}); });
    const auto lanBoard = BoardAt(kLoopback2, h.Sim().Port());
    InjectLoopbackAdapter(h);
    h.messageAnswers.push_back(wxYES);  // "message.connect_found"

    h.ClickConnect();
    ASSERT_TRUE(h->session.connected.load());
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].caption, Tr(wxT("caption.discover_lan")));
    EXPECT_EQ(h.messages[0].message, TrFormat(wxT("message.connect_found"), c.settingsAddress,
                                              std::string("127.0.0.2"), unsigned{h.Sim().Port()}));
    EXPECT_EQ(h->controllerConfig.ipAddress, kLoopback2);
    EXPECT_EQ(h->session.client.BoardIp(), kLoopback2);
    EXPECT_GT(lanBoard->Record().CountOf(PacketType::GetConfig), 0u);
    // The successful connect saved the address it used; the report names the board.
    EXPECT_NE(testsupport::ReadFile(h.Dir() / "settings.ini").find("IP=127.0.0.2"), std::string::npos);
    const std::string report = testsupport::ReadFile(h.Dir() / "discover_log.txt");
    EXPECT_NE(report.find("[iface] lo-test  127.0.0.1 / 255.255.255.0"), std::string::npos) << report;
    EXPECT_NE(report.find("controladoras=1"), std::string::npos) << report;
    h.ClickConnect();
}

INSTANTIATE_TEST_SUITE_P(Boards, MyFrameConnectRetry,
                         testing::Values(RetryCase{"UnsetAddress", "0.0.0.0", false},
                                         RetryCase{"SilentBoard", "127.0.0.1", true}),
                         [](const testing::TestParamInfo<RetryCase>& param) {
                             return std::string(param.param.name);
                         });

class MyFrameDiscovery : public testing::Test {
protected:
    void SetUp() override {
        // The configured board never answers: every connect goes to the discovery.
        h.Sim().WithModel(
            [](boardsim::BoardModel& m) { m.SetGetConfigBehaviour({boardsim::GetConfigMode::Silent}); });
    }
    FrameHarness h;
};

TEST_F(MyFrameDiscovery, SeveralBoardsOfferAChoiceThatMayBeCancelled) {
    const auto second = BoardAt(kLoopback2, h.Sim().Port());
    const auto third = BoardAt(kLoopback3, h.Sim().Port());
    InjectLoopbackAdapter(h);
    const ControllerConfig before = h->controllerConfig;
    h.ClickConnect();
    EXPECT_FALSE(h->session.connected.load());
    ASSERT_EQ(h.choiceRequests.size(), 1u);
    const SingleChoiceRequest& request = h.choiceRequests[0];
    EXPECT_EQ(request.message, Tr(wxT("message.discover_many")));
    EXPECT_EQ(request.caption, Tr(wxT("caption.discover_lan")));
    const wxString port = wxString::Format(wxT("%u"), unsigned{h.Sim().Port()});
    std::vector<wxString> items = request.items;
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<wxString>{wxT("127.0.0.2 : ") + port, wxT("127.0.0.3 : ") + port}));
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(h->controllerConfig, before);

    // The second item, whichever board answered second.
    h.choiceAnswers.push_back(1);
    h.messageAnswers.push_back(wxYES);
    h.ClickConnect();
    ASSERT_TRUE(h->session.connected.load());
    ASSERT_EQ(h.choiceRequests.size(), 2u);
    const wxString chosen = h.choiceRequests[1].items[1].BeforeFirst(wxT(' '));
    EXPECT_EQ(wxString::FromAscii(IpToText(h->session.client.BoardIp()).c_str()), chosen);
    EXPECT_EQ(IpToText(h->controllerConfig.ipAddress), chosen.utf8_string());
    h.ClickConnect();
}

TEST_F(MyFrameDiscovery, NoBoardReportsTheAdaptersAndOffersTheUsbProbe) {
    const ControllerConfig before = h->controllerConfig;
    // Declined: nothing changes, the report is written.
    h.ClickConnect();
    EXPECT_FALSE(h->session.connected.load());
    ASSERT_EQ(h.messages.size(), 1u);
    const std::string reportPath = (h.Dir() / "discover_log.txt").string();
    const wxString expected = TrFormat(wxT("message.discover_none"), std::string("    - (ninguno)\n"),
                                       std::string("192.168.1.177"), 2055u) +
                              wxT("\n") + TrFormat(wxT("message.discover_log"), reportPath) + wxT("\n\n") +
                              Tr(wxT("message.connect_try_usb"));
    EXPECT_EQ(h.messages[0].message, expected);
    EXPECT_EQ(h.messages[0].style & (wxYES_NO | wxICON_WARNING), wxYES_NO | wxICON_WARNING);
    EXPECT_NE(testsupport::ReadFile(reportPath)
                  .find("[fin] tarjetas usadas=0  paquetes recibidos=0  controladoras=0"),
              std::string::npos);
    EXPECT_EQ(h->controllerConfig, before);

    // Accepted, and the probe finds nothing: its own message.
    h.messages.clear();
    h.messageAnswers.push_back(wxYES);
    h.ClickConnect();
    EXPECT_FALSE(h->session.connected.load());
    ASSERT_EQ(h.messages.size(), 2u);
    EXPECT_EQ(h.messages[1].message, wxT("no serial port in the test"));
    EXPECT_EQ(h.messages[1].caption, Tr(wxT("caption.detect_ip")));

    // Accepted, and the board tells its address over USB.
    const auto usbBoard = BoardAt(kLoopback2, h.Sim().Port());
    const std::uint16_t port = h.Sim().Port();
    h->discoverySources.usbProbe = [port](std::string& ip, std::uint16_t& boardPort, std::string& name,
                                          std::string&) {
        ip = "127.0.0.2";
        boardPort = port;
        name = "ttyUSB0";
        return true;
    };
    h.messages.clear();
    h.messageAnswers = {wxYES, wxYES};
    h.ClickConnect();
    ASSERT_TRUE(h->session.connected.load());
    ASSERT_EQ(h.messages.size(), 2u);
    EXPECT_EQ(h.messages[1].message, TrFormat(wxT("message.connect_found"), std::string("127.0.0.1"),
                                              std::string("127.0.0.2"), unsigned{port}));
    EXPECT_EQ(h.messages[1].caption, Tr(wxT("caption.detect_ip")));
    EXPECT_EQ(h->session.client.BoardIp(), kLoopback2);
    h.ClickConnect();
}

TEST_F(MyFrameDiscovery, AReportTheExecutablesFolderCannotTakeGoesToTheWorkingFolder) {
    testsupport::WriteFile(h.Dir() / "not-a-folder", "x");
    h->discoverySources.reportFolder = (h.Dir() / "not-a-folder").string();
    h.ClickConnect();
    ASSERT_EQ(h.messages.size(), 1u);
    const std::string used = (h.Dir() / "discover_log.txt").string();
    EXPECT_NE(h.messages[0].message.Find(TrFormat(wxT("message.discover_log"), used)), wxNOT_FOUND);
    EXPECT_NE(testsupport::ReadFile(used).find("[fin]"), std::string::npos);
}

TEST(MyFrameDiagnostics, AReplyIsLoggedAShortOneIsNot) {
    for (const bool shortReply : {false, true}) {
        FrameHarness h;
        if (shortReply)
            h.Sim().AddFault(PacketType::DiagRequest,
                             boardsim::Fault{boardsim::FaultKind::WrongLength, -1, -1});
        DiagLogOn diagLog(h);
        h.ClickConnect();
        ASSERT_TRUE(h->session.connected.load());
        h.ClickConnect();
        const std::string log = diagLog.Text();
        if (shortReply) {
            EXPECT_EQ(log.find("[DIAG]"), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find("[DIAG]\t\n" + TrFormat(wxT("diag.l_fw"), 1u, 4u, 2u).utf8_string() + "\n"),
                      std::string::npos)
                << log;
            EXPECT_NE(log.find("[DIAG]\tplaca 1.4.2 reset=1 "), std::string::npos) << log;
        }
        EXPECT_TRUE(h.Warnings().empty());
    }
}

TEST(MyFrameConnect, ASecondClickWhileConnectingDoesNothing) {
    FrameHarness h;
    h->session.connecting = true;
    const std::size_t mark = h.PacketMark();
    h.ClickConnect();
    EXPECT_TRUE(h.CommandsSince(mark).empty());
    EXPECT_FALSE(h->session.client.IsOpen());
    h->session.connecting = false;
}

// ---- disconnect

std::vector<MotionSegment> Cut(int count) {
    std::vector<MotionSegment> program;
    for (int i = 0; i < count; ++i) {
        MotionSegment s;
        s.kind = 1;
        s.code = 1;
        s.x0 = i * 5.0;
        s.x1 = (i + 1) * 5.0;
        s.length = 5;
        s.feed = s.vStart = s.vEnd = 20;
        s.sourceIndex = i;
        program.push_back(s);
    }
    return program;
}

void StartJob(FrameHarness& h, std::vector<MotionSegment> program) {
    h->session.InstallProgram(std::move(program));
    h->session.isRunning = true;
    h->session.feedEnable = true;
    h->session.WakeFeeder();
    ASSERT_TRUE(h.PumpUntil([&] { return h.Sim().Record().CountOf(PacketType::SegmentBatch) > 0; }));
}

// A job is stopped whole while the link is up; without one only what still moves or is on is
// stopped or switched off, and with nothing of that nothing is sent.
TEST(MyFrameDisconnect, WhatRunsOrIsOnIsStoppedBeforeTheLinkGoes) {
    struct Case {
        const char* name;
        std::function<void(FrameHarness&)> before;
        std::vector<std::string> expected;
    };
    const auto click = [](FrameHarness& h, void (MyFrame::*handler)(wxCommandEvent&)) {
        wxCommandEvent event(wxEVT_BUTTON, 0);
        (h.Frame().*handler)(event);
        ASSERT_TRUE(h.WaitTicks(2));
    };
    const auto waitUnpumped = [](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + framehx::kBound;
        while (!done() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done();
    };
    const Case cases[] = {
        {"a job",
         [](FrameHarness& h) { StartJob(h, Cut(400)); },
         {"StopMotion", "SetOut1 out1=0", "SetOut2 out2=0", "SetOut3 out3=0"}},
        {"idle", [](FrameHarness&) {}, {}},
        {"a torch switched on by hand",
         [&](FrameHarness& h) { click(h, &MyFrame::OnBtnTorch); },
         {"SetOut1 out1=0"}},
        {"output 3 on", [&](FrameHarness& h) { click(h, &MyFrame::OnBtnOut3); }, {"SetOut3 out3=0"}},
        // Sent right before the disconnect: no status has shown them yet.
        {"a step jog running",
         [](FrameHarness& h) {
             h->jogStepChoice->SetSelection(3);
             h->SendJogSteps(kAxisX, 1);
             ASSERT_TRUE(h->stepJogInFlight);
         },
         {"StopMotion"}},
        {"a move just sent",
         [](FrameHarness& h) {
             const MachinePosition p = h->GetMachinePosition();
             ASSERT_TRUE(h->MoveToPoint(p.x, p.y, p.z, p.x + 20, p.y, p.z));
         },
         {"StopMotion"}},
        // The last status shows what the window has not followed yet: its tick still waits in the
        // queue behind the click (the waits below do not pump).
        {"a move the last status shows, every record of it confirmed",
         [&](FrameHarness& h) {
             const MachinePosition p = h->GetMachinePosition();
             ASSERT_TRUE(h->MoveToPoint(p.x, p.y, p.z, p.x + 200, p.y, p.z));
             ASSERT_TRUE(waitUnpumped([&] {
                 return h->session.RecordsInFlight() == 0 && h->session.client.CachedStatus().MotionActive();
             }));
             ASSERT_FALSE(h->session.isRunning.load());
         },
         {"StopMotion"}},
        {"a torch the last status shows lit",
         [&](FrameHarness& h) {
             ASSERT_TRUE(h->session.client.SendSetOut1(true));
             ASSERT_TRUE(waitUnpumped([&] { return h->session.client.CachedStatus().TorchOutputOn(); }));
             ASSERT_FALSE(h->torchOn.load());
         },
         {"SetOut1 out1=0"}},
    };
    for (const Case& c : cases) {
        FrameHarness h;
        ConnectSettled(h);
        c.before(h);
        const std::size_t mark = h.PacketMark();
        h.ClickConnect();
        // The moves sent before may land after the mark: they are no command of the disconnect (a
        // job's batch only before its first one: a batch after the stop would be).
        const auto commandsNow = [&] {
            std::vector<std::string> out = h.CommandsSince(mark);
            out.erase(std::remove_if(out.begin(), out.end(),
                                     [](const std::string& s) { return s.rfind("LoadSegment", 0) == 0; }),
                      out.end());
            const auto first = std::find_if(
                out.begin(), out.end(), [](const std::string& s) { return s.rfind("SegmentBatch", 0) != 0; });
            out.erase(out.begin(), first);
            return out;
        };
        h.PumpUntil([&] { return commandsNow().size() >= c.expected.size(); });
        const std::vector<std::string> commands = commandsNow();
        EXPECT_EQ(commands, c.expected) << c.name;
        EXPECT_FALSE(h->session.connected.load());
        EXPECT_FALSE(h->session.isRunning.load());
        EXPECT_FALSE(h->session.feedEnable.load());
        EXPECT_FALSE(h->session.client.IsOpen());
        {
            const std::lock_guard lock(h->session.segMutex);
            EXPECT_TRUE(h->session.segments.empty());
            EXPECT_TRUE(h->session.seqToIndex.empty());
            EXPECT_EQ(h->session.nextIndex, 0u);
        }
        // Both threads are gone: nothing more reaches the board.
        const std::size_t end = h.PacketMark();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(h.PacketMark(), end);
    }
}

// The disconnect gives the Run and Pause buttons their idle look: after a reconnect the status
// gives them back what a click does, even the look they had before the disconnect.
TEST(MyFrameDisconnect, AfterAReconnectTheButtonsShowWhatAClickDoes) {
    FrameHarness h;
    ConnectSettled(h);
    StartJob(h, Cut(400));
    ASSERT_TRUE(h.WaitTicks(2));
    ASSERT_EQ(h->btnPause->GetBackgroundColour(), ThemePauseGold);
    h.ClickConnect();
    ConnectSettled(h);
    StartJob(h, Cut(400));
    ASSERT_TRUE(h.WaitTicks(2));
    EXPECT_TRUE(h->btnPause->IsEnabled());
    EXPECT_EQ(h->btnPause->GetBackgroundColour(), ThemePauseGold);

    // An alarm that stands over the reconnect: a click resets.
    h.Sim().WithModel([](boardsim::BoardModel& m) { m.SetInput(boardsim::SimInput::EStop, true); });
    ASSERT_TRUE(h.PumpUntil([&] { return h->btnRun->GetLabel() == Tr(wxT("button.reset")); }));
    h.ClickConnect();
    EXPECT_EQ(h->btnRun->GetLabel(), Tr(wxT("button.run")));
    ConnectSettled(h);
    ASSERT_TRUE(h.WaitTicks(2));
    EXPECT_EQ(h->btnRun->GetLabel(), Tr(wxT("button.reset")));
    EXPECT_EQ(h->btnRun->GetBackgroundColour(), ThemeWarnAmber);
    h.Sim().WithModel([](boardsim::BoardModel& m) { m.SetInput(boardsim::SimInput::EStop, false); });
    h.ClickConnect();
}

// The feed thread in an M-code macro that never ends by itself (as one waiting for the operator,
// whose answer this thread would have to deliver); everything else as the frame does it.
class MacroWaitingHost : public ISessionHost {
public:
    explicit MacroWaitingHost(MyFrame& frame) : frame_(frame) {}
    bool HandleProgramMcode(int code) override { return frame_.HandleProgramMcode(code); }
    bool RunMcodeMacro(int, bool& failed, std::uint64_t generation) override {
        entered = true;
        std::string output;
        failed = !frame_.macroEngine.Run("while true do end", output, generation);
        return true;
    }
    void MacroFallida(int code) override { frame_.MacroFallida(code); }
    void OnCommandSendAbort() override { frame_.OnCommandSendAbort(); }
    void OnReverseBatchFailed() override { frame_.OnReverseBatchFailed(); }
    AxisMaxSpeeds GetAxisMaxSpeeds() override { return frame_.GetAxisMaxSpeeds(); }
    PlannerConfig GetPlannerLimits() override { return frame_.GetPlannerLimits(); }
    double GetCutFeed() override { return frame_.GetCutFeed(); }
    std::uint64_t MacroAbortGeneration() override { return frame_.MacroAbortGeneration(); }
    // Left empty: the disconnect itself must reach the macro.
    void AbortMcodeMacro() override {}
    std::atomic<bool> entered{false};

private:
    MyFrame& frame_;
};

// Puts the frame back as its session's host, whatever ends the case.
struct HostSwap {
    HostSwap(MyFrame& frame, ISessionHost& host) : frame_(frame) { frame_.session.host = &host; }
    ~HostSwap() {
        frame_.session.Stop();
        frame_.session.host = &frame_;
    }
    HostSwap(const HostSwap&) = delete;
    HostSwap& operator=(const HostSwap&) = delete;
    MyFrame& frame_;
};

TEST(MyFrameDisconnect, AMacroOnTheFeedThreadIsAbortedBeforeTheJoin) {
    for (const bool lost : {false, true}) {
        FrameHarness h;
        MacroWaitingHost host(h.Frame());
        const HostSwap swap(h.Frame(), host);
        h.ClickConnect();
        ASSERT_TRUE(h->session.connected.load());
        std::vector<MotionSegment> program = Cut(2);
        MotionSegment m;
        m.isMcode = 1;
        m.code = 100;
        program.push_back(m);
        StartJob(h, program);
        ASSERT_TRUE(h.PumpUntil([&] { return host.entered.load(); }));

        // Should the disconnect hang in the join, this ends the macro after the bound and the case fails.
        std::atomic<bool> done{false};
        std::atomic<bool> rescued{false};
        std::thread guard([&] {
            const auto end = std::chrono::steady_clock::now() + framehx::kBound;
            while (!done && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!done) {
                rescued = true;
                h->macroEngine.RequestAbort();
            }
        });
        if (lost) {
            h->QueueControllerNotify(ConnectionLost);
            h.Pump();
        } else {
            h.ClickConnect();
        }
        done = true;
        guard.join();
        EXPECT_FALSE(rescued.load()) << "the disconnect waited for the macro";
        EXPECT_FALSE(h->session.connected.load());
        EXPECT_EQ(h.SawMessage(wxT("message.controller_connection_lost")), lost);
    }
}

TEST(MyFrameDisconnect, TwoLossesGiveOneDisconnectAndOneMessage) {
    FrameHarness h;
    h.ClickConnect();
    ASSERT_TRUE(h->session.connected.load());
    h->QueueControllerNotify(ConnectionLost);
    h->QueueControllerNotify(ConnectionLost);
    h.Pump();
    EXPECT_FALSE(h->session.connected.load());
    std::size_t lost = 0;
    for (const auto& box : h.messages) {
        if (box.message == Tr(wxT("message.controller_connection_lost"))) {
            ++lost;
            EXPECT_EQ(box.caption, Tr(wxT("caption.communication_error")));
        }
    }
    EXPECT_EQ(lost, 1u);
}

TEST(MyFrameDisconnect, ABoardGoneMidJobIsReportedNeverResumedAndAReconnectStartsIdle) {
    FrameHarness h;
    h.ClickConnect();
    ASSERT_TRUE(h->session.connected.load());
    StartJob(h, Cut(2000));
    const std::uint16_t port = h.Sim().Port();
    h.Sim().Stop();
    ASSERT_TRUE(h.PumpUntil([&] { return h.SawMessage(wxT("message.controller_connection_lost")); }));
    EXPECT_FALSE(h->session.connected.load());
    EXPECT_FALSE(h->session.isRunning.load());

    // The board comes back: the console does not go back to it on its own.
    const auto back = BoardAt(kLoopback1, port);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    h.Pump();
    EXPECT_EQ(back->Record().Mark(), 0u);
    EXPECT_FALSE(h->session.connected.load());

    h.ClickConnect();
    ASSERT_TRUE(h->session.connected.load());
    const std::uint64_t statuses = h->session.StatusesAccepted();
    ASSERT_TRUE(h.PumpUntil([&] { return h->session.StatusesAccepted() > statuses + 3; }));
    h.Pump();
    EXPECT_FALSE(h->session.isRunning.load());
    EXPECT_EQ(back->Record().CountOf(PacketType::SegmentBatch), 0u);
    h.ClickConnect();
}

}  // namespace
