// The firmware update command against the board simulator: the refusals while not connected or
// busy, the file choice and confirmation, a cancel during the blocks, a file the transfer refuses,
// and a success on a path that is not ASCII, after which the board restarts and the link is lost
// exactly once.
#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "core/LogChannels.h"
#include "core/UiTexts.h"
#include "job/FrameEvents.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/Banner.h"

namespace {

namespace fs = std::filesystem;
using framehx::DiagLogOn;
using framehx::FrameHarness;

// The tests play the user of the update command: they queue answers for the file, confirmation and
// progress dialogs, press the button, then check what the frame asked for and what the simulated
// board recorded. The answers must be queued before the press, because the dialogs and the
// transfer run inside the click. Refusals are told apart by how far the command got: no file
// request, no progress dialog, or no FwBegin packet on the board.
class FirmwareUpdate : public testing::Test {
protected:
    // An image of `size` bytes at `relative` below the case's folder; its full path.
    wxString Image(const std::string& relative, std::size_t size) {
        const fs::path path = h.Dir() / relative;
        // Needed when `relative` names a subfolder, as in the non-ASCII case; the write would have
        // no folder to go to otherwise.
        fs::create_directories(path.parent_path());
        std::string bytes(size, '\0');
        // The bytes run 3, 10, 17 and so on, wrapping at 256; as 7 is odd, the pattern repeats
        // only after 256 bytes, so the image is not one constant value.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
        testsupport::WriteFile(path, bytes);
        return wxString::FromUTF8(path.string());
    }
    void Press() { h.Click(h->btnUpdateFirmware); }
    // The next press picks the image and confirms it.
    void Choose(const wxString& image) {
        h.fileAnswers.push_back(image);
        h.messageAnswers.push_back(wxYES);
    }
    std::size_t Aborts() { return h.Sim().Record().CountOf(PacketType::FwAbort); }

    // Declared before the harness, so it is built first and destroyed last and spans the frame's
    // whole life.
    framehx::AssertionsFail assertions;
    FrameHarness h;
};

TEST_F(FirmwareUpdate, RefusedWithoutALink) {
    Press();
    EXPECT_TRUE(h.SawMessage(wxT("message.no_connection_generic")));
    // No file request means the link is checked before the user is asked for an image.
    EXPECT_TRUE(h.fileRequests.empty());
}

TEST_F(FirmwareUpdate, RefusedWhileTheMachineIsBusy) {
    ASSERT_TRUE(h.ConnectSession());
    struct Busy {
        const char* name;
        std::function<void(bool)> set;
    };
    MyFrame& f = h.Frame();
    // Each state is raised alone, so every one has to cause the refusal by itself.
    for (const Busy& busy : {
             Busy{"paused", [&](bool on) { f.session.isPaused = on; }},
             Busy{"pause pending", [&](bool on) { f.session.pausePend = on; }},
             Busy{"running", [&](bool on) { f.session.isRunning = on; }},
             Busy{"plan pending", [&](bool on) { f.planPending = on; }},
             Busy{"e-stop latched", [&](bool on) { f.eStopLatched = on; }},
             Busy{"limit Y", [&](bool on) { f.limitY = on; }},
             Busy{"torch on", [&](bool on) { f.torchOn = on; }},
             Busy{"macro thread", [&](bool on) { f.macroThreadActive = on; }},
             Busy{"M-code macro", [&](bool on) { f.session.macroRunning = on; }},
             Busy{"step jog", [&](bool on) { f.stepJogInFlight = on; }},
             Busy{"remote jog", [&](bool on) { f.remoteJogActive = on; }},
             Busy{"MDI line", [&](bool on) { f.mdiActive = on; }},
         }) {
        SCOPED_TRACE(busy.name);
        // Without this the count of one below would include the refusals of earlier rows.
        h.messages.clear();
        busy.set(true);
        Press();
        // Lowered before the checks, since a failing ASSERT leaves the test at once and would keep
        // the state set during teardown.
        busy.set(false);
        ASSERT_EQ(h.messages.size(), 1u);
        EXPECT_EQ(h.messages[0].message, Tr(wxT("message.ota_machine_busy")));
        EXPECT_EQ(h.messages[0].caption, Tr(wxT("caption.update_firmware")));
        // This list is not cleared between rows, so it covers every press so far.
        EXPECT_TRUE(h.fileRequests.empty());
    }
}

TEST_F(FirmwareUpdate, NoFileOrNoConfirmationSendsNothing) {
    ASSERT_TRUE(h.ConnectSession());
    const wxString path = Image("fw.bin", 5000);
    Press();  // the file dialog cancelled
    ASSERT_EQ(h.fileRequests.size(), 1u);
    EXPECT_EQ(h.fileRequests[0].title, Tr(wxT("caption.update_firmware")));
    EXPECT_EQ(h.fileRequests[0].wildcard, wxT("Imagen de firmware (*.bin)|*.bin"));
    EXPECT_EQ(h.fileRequests[0].style, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // A cancelled file dialog ends the command silently, without reaching the confirmation.
    EXPECT_TRUE(h.messages.empty());

    h.fileAnswers.push_back(path);
    h.messageAnswers.push_back(wxNO);
    Press();
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].message, TrFormat(wxT("message.ota_confirm"), path));
    EXPECT_TRUE(h.progressRequests.empty());
    EXPECT_EQ(h.Sim().Record().CountOf(PacketType::FwBegin), 0u);
}

TEST_F(FirmwareUpdate, CancelDuringTheBlocksAbortsOnceAndSaysSo) {
    ASSERT_TRUE(h.ConnectSession());
    DiagLogOn diagLog(h);
    Choose(Image("fw.bin", 20000));
    // Answering false at the first progress step is the user's cancel, while the transfer is under
    // way.
    h.progressAnswer = [](int) { return false; };
    Press();
    EXPECT_EQ(Aborts(), 1u);
    ASSERT_EQ(h.progressRequests.size(), 1u);
    EXPECT_EQ(h.progressRequests[0].title, Tr(wxT("caption.update_firmware")));
    EXPECT_EQ(h.progressRequests[0].message, Tr(wxT("message.ota_sending")));
    // The bar ends at 100 even though the transfer was cut short.
    EXPECT_EQ(h.progressValues.back(), 100);
    EXPECT_EQ(h.progressClosed, 1);
    EXPECT_TRUE(h.SawMessageText(TrFormat(wxT("message.ota_failed"), wxT("actualizacion cancelada"))));
    EXPECT_NE(diagLog.Text().find("[OTA]\tactualizacion FALLIDA: actualizacion cancelada"),
              std::string::npos);
}

TEST_F(FirmwareUpdate, AFileTheTransferRefusesIsShownWithItsReason) {
    ASSERT_TRUE(h.ConnectSession());
    // 3000 bytes is refused for its size, while the 20000 used in the other transfers is accepted.
    Choose(Image("small.bin", 3000));
    Press();
    EXPECT_TRUE(h.SawMessageText(
        TrFormat(wxT("message.ota_failed"),
                 wxT("el fichero no parece una imagen de firmware valida (tamano fuera de rango)"))));
    // The refusal comes after the confirmation but before the board is told of an update.
    EXPECT_EQ(h.Sim().Record().CountOf(PacketType::FwBegin), 0u);
}

TEST_F(FirmwareUpdate, SuccessOnAPathThatIsNotAsciiThenTheRestartLosesTheLinkOnce) {
    ASSERT_TRUE(h.ConnectSession());
    DiagLogOn diagLog(h);
    Choose(Image("imágenes/fw_ñ.bin", 20000));
    // The UI thread stays in the transfer while several statuses arrive: they must come out as
    // one tick, not as a pile.
    bool held = false;
    h.progressAnswer = [&](int) {
        // Only the first progress step waits; later ones let the transfer go on at once.
        if (held) return true;
        held = true;
        const std::uint64_t from = h->session.StatusesFed();
        // Waits for five more statuses, for at most 2000 sleeps of 10 ms, about 20 seconds.
        // Sleeping here keeps the UI thread from handling events, so the notifications of those
        // statuses have to wait.
        for (int i = 0; i < 2000 && h->session.StatusesFed() < from + 5; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return true;
    };
    int ticks = 0;
    int losses = 0;
    h->Bind(EVT_CONTROLLER_NOTIFY, [&](wxCommandEvent& e) {
        (e.GetInt() == StatusReceived ? ticks : losses) += 1;
        // Skip passes the event on, so the frame's own handling still runs.
        e.Skip();
    });
    Press();
    EXPECT_TRUE(h.SawMessage(wxT("message.ota_ok")));
    ASSERT_NE(h->bannerText, nullptr);
    EXPECT_EQ(h->bannerText->GetLabel(), Tr(wxT("banner.ota_rebooting")));
    EXPECT_EQ(h.progressClosed, 1);
    EXPECT_NE(diagLog.Text().find("[OTA]\timagen aceptada y verificada por el controlador; reiniciando"),
              std::string::npos);
    // Delivers the notifications held back during the transfer before the ticks are counted.
    h.Pump();
    EXPECT_LE(ticks, 2);

    ASSERT_TRUE(h.PumpUntil([&] { return !h->session.connected.load(); }));
    // Pumps once more after the link drops, so a second loss notification still in the queue would
    // be counted too.
    h.Pump();
    EXPECT_EQ(losses, 1);
    int lossMessages = 0;
    for (const framehx::MessageBox& box : h.messages)
        lossMessages += box.message == Tr(wxT("message.controller_connection_lost"));
    EXPECT_EQ(lossMessages, 1);
}

}  // namespace
