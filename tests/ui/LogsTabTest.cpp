// The Logs page in the main window: its place in front of the About page when it is switched off
// and on, the channel check boxes, and the viewer on files of the sizes that matter.
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "core/LogChannels.h"
#include "core/SettingsFile.h"
#include "core/UiTexts.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/FlatButton.h"

namespace {

using framehx::FrameHarness;
using framehx::HarnessOptions;
using framehx::PageCaptions;

// No board is needed here.
HarnessOptions NoBoard(const std::string& extraSettings) {
    HarnessOptions options = framehx::WithSettings(extraSettings);
    // Set after WithSettings, so this overrides whatever the returned options say about the
    // simulator.
    options.simulator = false;
    return options;
}

// The channels are process-wide: every case leaves them off.
class LogsTabTest : public testing::Test {
protected:
    // Runs after a test body's own frame is gone, but before the frame that LogViewerTest holds as
    // a member is destroyed. A channel left on here would show up as a ticked box in the next
    // case.
    void TearDown() override {
        for (LogChannel* channel : {&DiagLog, &ArcLog, &PauseLog, &MandoLog}) channel->SetOption(false);
    }
    // Calls the handler directly with a made-up event, so only the event's int carries the wanted
    // state and no check box is ticked. Pumping afterwards lets pending events run before the
    // captions are read.
    void ToggleLogsTab(FrameHarness& h, bool show) {
        wxCommandEvent event(wxEVT_CHECKBOX, wxID_ANY);
        event.SetInt(show ? 1 : 0);
        h->OnLogsTabToggled(event);
        h.Pump();
    }
};

TEST_F(LogsTabTest, SwitchedOffAndOnTheSamePageReturnsInFrontOfAbout) {
    framehx::AssertionsFail assertions;
    // LogsTab is not set here, so the frame starts without the page; MacroEditor adds the Macros
    // tab that Logs must follow.
    FrameHarness h(NoBoard("[UI]\nMacroEditor=1\n"));
    const std::vector<wxString> without = {Tr(wxT("tab.main")), Tr(wxT("tab.settings")), wxT("THC"),
                                           wxT("Macros"), Tr(wxT("tab.about"))};
    const std::vector<wxString> with = {Tr(wxT("tab.main")), Tr(wxT("tab.settings")),
                                        wxT("THC"),          wxT("Macros"),
                                        wxT("Logs"),         Tr(wxT("tab.about"))};
    ASSERT_EQ(PageCaptions(h->mainNotebook), without);
    // The panel is built on first showing, so it is still null here.
    EXPECT_EQ(h->logsPanel, nullptr);

    ToggleLogsTab(h, true);
    EXPECT_EQ(PageCaptions(h->mainNotebook), with);
    EXPECT_TRUE(ReadLogsTabEnabled());
    EXPECT_EQ(h->mainNotebook->GetSelection(), 0) << "an added page is not selected";
    // The pointer and the two control states set below are compared after hiding and showing,
    // which tells a kept page from one built again with defaults.
    wxPanel* const page = h->logsPanel;
    h.Check(h->chkArcLog, true);
    h->logViewerChoice->SetSelection(2);

    ToggleLogsTab(h, false);
    EXPECT_EQ(PageCaptions(h->mainNotebook), without);
    EXPECT_FALSE(ReadLogsTabEnabled());
    // An assertion that stops the case, because the next check dereferences page.
    ASSERT_EQ(h->logsPanel, page) << "a hidden page is kept";
    EXPECT_FALSE(page->IsShown());
    ToggleLogsTab(h, false);  // hiding a hidden page changes nothing
    EXPECT_EQ(PageCaptions(h->mainNotebook), without);

    ToggleLogsTab(h, true);
    EXPECT_EQ(PageCaptions(h->mainNotebook), with);
    // Counted from 0: main, settings, THC, Macros, then Logs at 4, with About pushed to 5.
    EXPECT_EQ(h->mainNotebook->GetPage(4), page);
    EXPECT_TRUE(h->chkArcLog->GetValue());
    EXPECT_EQ(h->logViewerChoice->GetSelection(), 2);
    // Hiding the page leaves the channel running; only its check box or SetOption changes it here.
    EXPECT_TRUE(ArcLog.IsEnabled());
}

TEST_F(LogsTabTest, WithoutTheAboutPageAPageIsAppended) {
    FrameHarness h(NoBoard(""));
    wxAuiNotebook* notebook = h->mainNotebook;
    // RemovePage takes the tab out without destroying its window, so aboutPage still points to a
    // live panel that the notebook no longer lists. That is the case where no index to insert
    // before can be found.
    ASSERT_TRUE(notebook->RemovePage(static_cast<size_t>(notebook->GetPageIndex(h->aboutPage))));
    auto* extra = new wxPanel(notebook);
    EXPECT_TRUE(h->AddNotebookPage(extra, wxT("Extra")));
    EXPECT_EQ(notebook->GetPage(notebook->GetPageCount() - 1), extra);
    EXPECT_EQ(notebook->GetSelection(), 0);
    // A null page is refused with false instead of being added.
    EXPECT_FALSE(h->AddNotebookPage(nullptr, wxT("Nada")));
}

TEST_F(LogsTabTest, CheckBoxesShowTheChannelsAndSwitchThem) {
    // Just one channel starts on, so the first loop can tell a box that reads its channel from one
    // that is always off.
    FrameHarness h(NoBoard("[UI]\nLogsTab=1\n[Debug]\nPauseLog=1\n"));
    struct Row {
        wxCheckBox* box;
        LogChannel& channel;
        const char* label;
    };
    const Row rows[] = {
        {h->chkDiagLog, DiagLog, "Log sesion"},
        {h->chkArcLog, ArcLog, "Log THC/Arc"},
        {h->chkPauseLog, PauseLog, "Log Pausa/Cancel"},
        {h->chkMandoLog, MandoLog, "Log Mando"},
    };
    for (const Row& row : rows) {
        ASSERT_NE(row.box, nullptr) << row.label;
        EXPECT_EQ(row.box->GetLabel(), wxString::FromUTF8(row.label));
        // Compares addresses, so true is expected in the PauseLog row and false in the other
        // three.
        EXPECT_EQ(row.box->GetValue(), &row.channel == &PauseLog)
            << row.label << ": the channel's state at build";
    }
    for (const Row& row : rows) {
        h.Check(row.box, true);
        EXPECT_TRUE(row.channel.IsEnabled()) << row.label;
        EXPECT_TRUE(std::filesystem::exists(h.Dir() / row.channel.FileName()))
            << row.label << ": opened at once";
        h.Check(row.box, false);
        EXPECT_FALSE(row.channel.IsEnabled()) << row.label;
    }
    // Only the pause log's state is kept for the next start.
    EXPECT_FALSE(ReadSettingsFlag(wxT("/Debug/PauseLog")));
    // The loop's last untick replaced the initial PauseLog=1 with off; ticking again shows that
    // the setting is written in both directions.
    h.Check(h->chkPauseLog, true);
    EXPECT_TRUE(ReadSettingsFlag(wxT("/Debug/PauseLog")));
}

class LogViewerTest : public LogsTabTest {
protected:
    void Load(int choice) {
        // Selecting from code sends no choice event, so the click is what loads the file. In these
        // tests 0 is the session log and 3 the Mando log.
        h->logViewerChoice->SetSelection(choice);
        h.Click(FindLoadButton());
    }
    // "Cargar", beside the file choice.
    wxWindow* FindLoadButton() {
        for (wxWindow* child : h->logViewerChoice->GetParent()->GetChildren())
            if (auto* button = dynamic_cast<FlatButton*>(child);
                button && button->GetLabel() == wxT("Cargar"))
                return button;
        // Null when no such button exists; the missing-file case asserts against that before
        // anything is clicked.
        return nullptr;
    }
    FrameHarness h{NoBoard("[UI]\nLogsTab=1\n")};
};

TEST_F(LogViewerTest, AMissingFileGivesTheHintAndAnEmptyView) {
    ASSERT_NE(FindLoadButton(), nullptr);
    // Old text that must disappear, so an empty view proves clearing and not just a fresh control.
    h->logViewerText->ChangeValue(wxT("previo"));
    Load(3);
    EXPECT_TRUE(h->logViewerText->GetValue().empty());
    EXPECT_EQ(h->logViewerInfo->GetLabel(),
              wxT("(no existe todavia: activa el checkbox y reproduce el problema)"));
}

// 5 MiB cut by the tail inside an "ó": the view starts at a whole line, still UTF-8, at its end.
TEST_F(LogViewerTest, ALongFileShowsItsTailFromAWholeLine) {
    const std::size_t length = 5 * 1048576;
    const std::size_t seek = length - 2 * 1048576;
    // The cut falls at byte 3145728. With 3145727 letters before it, the first byte of the "ó"
    // lies just before the cut and the second just after, so the tail opens on half a character
    // and the rest of that line must be dropped.
    std::string bytes(seek - 1, 'a');
    bytes += "\xC3\xB3 partida\n";
    // Long lines: the text control lays out each line, and a view of short ones takes seconds.
    const std::string line = "[PAUSE]\tpausa \xC3\xB3 " + std::string(1000, '-') + "\n";
    while (bytes.size() + line.size() <= length) bytes += line;
    // Each line has 1018 bytes, so 2060 fit and 62 dots fill up to exactly 5 MiB. Any other length
    // would move the cut away from the split character.
    bytes += std::string(length - bytes.size(), '.');
    testsupport::WriteFile(h.Dir() / "Zelka_DiagLog.txt", bytes);

    Load(0);
    EXPECT_EQ(h->logViewerInfo->GetLabel(),
              wxT("Zelka_DiagLog.txt -- 5.0 MB, mostrando el ultimo tramo (~2 MB)"));
    const wxString shown = h->logViewerText->GetValue();
    EXPECT_TRUE(shown.StartsWith(wxString::FromUTF8(line))) << shown.Left(30).utf8_string();
    EXPECT_EQ(h->logViewerText->GetInsertionPoint(), h->logViewerText->GetLastPosition());
}

// A short file is shown whole, labelled in KB, and "Cargar" shows it anew each time.
TEST_F(LogViewerTest, AShortFileIsShownWholeInKilobytes) {
    std::string bytes = "[MANDO]\t0ms\ttecla \xC3\xB3\n";
    // 1536 bytes are 1.5 KB at 1024 each; one is held back for the newline, and the "ó" counts as
    // two.
    bytes += std::string(1536 - bytes.size() - 1, 'x') + "\n";
    testsupport::WriteFile(h.Dir() / "Zelka_MandoLog.txt", bytes);
    Load(3);
    EXPECT_EQ(h->logViewerInfo->GetLabel(), wxT("Zelka_MandoLog.txt -- 1.5 KB"));
    EXPECT_EQ(h->logViewerText->GetValue(), wxString::FromUTF8(bytes));

    testsupport::WriteFile(h.Dir() / "Zelka_MandoLog.txt", "[MANDO]\t5ms\totra\n");
    EXPECT_EQ(h->logViewerText->GetValue(), wxString::FromUTF8(bytes)) << "a snapshot until Cargar";
    Load(3);
    EXPECT_EQ(h->logViewerText->GetValue(), wxT("[MANDO]\t5ms\totra\n"));
}

}  // namespace
