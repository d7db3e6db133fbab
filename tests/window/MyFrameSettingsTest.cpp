// The main window's settings store end to end: load warnings, the pending unit, export and
// import with their dialogs answered by hooks.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/DisplayUnits.h"
#include "core/LogChannels.h"
#include "core/ResourcePath.h"
#include "core/UiLanguage.h"
#include "core/UiTexts.h"
#include "core/window/ConfigFileDialog.h"
#include "core/window/UiTextControls.h"
#include "job/CncRemote.h"
#include "job/MyFrame.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FakeInputDevices.h"

namespace {

using testsupport::ReadFile;
using testsupport::ScopedChdir;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

// One message box as the hook received it, kept so that a test can check its text, caption and
// icon after the call has returned.
struct Box {
    wxString message, caption;
    long style;
};

// Runs the window in an empty temporary directory, where the relative name "settings.ini"
// resolves. Hooks answer the message boxes and file dialogs and record them, so no test waits for
// a user. A test writes its files first and then calls MakeFrame, as the constructor loads the
// settings.
class MyFrameSettings : public ::testing::Test {
protected:
    void SetUp() override {
        // No input device of this machine (one it cannot read, or none at all, would add a warning).
        SetRemoteDeviceLayerHook([] { return fakeinput::WorldWithAnIdleKeyboard()->MakeLayer(); });
        SetMessageBoxHook([this](const wxString& message, const wxString& caption, long style, wxWindow*) {
            boxes.push_back({message, caption, style});
            return wxOK;
        });
        // dialogAnswer is read when the dialog is asked for, so a test may set or change it after
        // the window exists.
        SetConfigFileDialogHook([this](ConfigFileDialogKind kind) {
            dialogs.push_back(kind);
            return dialogAnswer;
        });
        // The language and the unit are globals that a load changes, so they are reset both here
        // and in TearDown; otherwise one test's settings would reach the next.
        UiLanguage = 0;
        DisplayInches = false;
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        // The message and file hooks capture this fixture, so they must be emptied before it goes
        // away.
        SetRemoteDeviceLayerHook({});
        SetConfigFileDialogHook({});
        SetMessageBoxHook({});
        UiLanguage = 0;
        DisplayInches = false;
        UiTexts.clear();
    }
    // Call it once per test: TearDown destroys the window held in the member, and a second call
    // would overwrite that pointer.
    MyFrame* MakeFrame() {
        frame = new MyFrame(wxT("test"), wxPoint(0, 0), wxSize(400, 300));
        return frame;
    }

    TempDir dir_;
    // Declared after dir_, whose path it needs. Members are destroyed in reverse order, so the old
    // working directory is back before the temporary one is removed.
    ScopedChdir cd_{dir_.Path()};
    testsupport::WarningCapture log_;
    std::vector<Box> boxes;
    std::vector<ConfigFileDialogKind> dialogs;
    std::optional<wxString> dialogAnswer;
    MyFrame* frame = nullptr;
};

TEST_F(MyFrameSettings, ManyInvalidValuesWarnOnceAndWriteNothing) {
    // Six values are bad: safe Z, jerk, Z steps, torch offset, THC setpoint and port. Language and
    // units are good and must still be taken.
    const std::string text =
        "[General]\nLanguage=es\nUnits=in\n[Motion]\nXStepsPerMm=80\nYStepsPerMm=80\nSafeZMm=x\n"
        "JerkMaxMmS3=0\nZStepsPerMm=-1\n[Torch]\nOffsetMm=nan\n[THC]\nSetpointV=0\n[Connectivity]\nPort=0\n";
    WriteFile("settings.ini", text);
    MyFrame* f = MakeFrame();
    ASSERT_EQ(log_.warnings.size(), 1u);
    EXPECT_EQ(log_.warnings[0], Tr(wxT("log.settings_invalid_defaults")));
    EXPECT_EQ(UiLanguage, 1);
    EXPECT_TRUE(DisplayInches);
    // A bad value falls back to its own default; it does not make the load give up on the rest.
    EXPECT_DOUBLE_EQ(f->settings.safeZMm, 40);
    EXPECT_EQ(f->controllerConfig.port, kDefaultBoardPort);
    // Byte for byte the same: loading must not replace the operator's text by the defaults now in
    // use.
    EXPECT_EQ(ReadFile("settings.ini"), text);
    // The start-up backup copied the file (it has positive X and Y steps).
    EXPECT_EQ(ReadFile("settings.ini.bak"), text);
    EXPECT_FALSE(fs::exists("settings.ini.tmp"));
}

// The window reads the language and loads the shipped texts before the settings, so the load's
// warning reaches the operator as a text, not as its key.
TEST_F(MyFrameSettings, TextsOfTheChosenLanguageAreLoadedBeforeTheSettings) {
    WriteFile("settings.ini",
              "[General]\nLanguage=es\n[Motion]\nXStepsPerMm=80\nYStepsPerMm=80\nSafeZMm=0\n");
    // The Spanish file is read into a separate table, so the expected text does not depend on what
    // the window loads into UiTexts.
    UiTextTable spanish;
    LoadIniInto(FindResourcePath(wxT("ui_es.ini")), spanish);
    const wxString expected = spanish[wxT("log.settings_invalid_defaults")];
    // Without this an absent text would leave nothing to compare the warning with.
    ASSERT_FALSE(expected.empty());
    MakeFrame();
    ASSERT_EQ(log_.warnings.size(), 1u);
    EXPECT_EQ(log_.warnings[0], expected);
    EXPECT_EQ(UiLanguage, 1);
}

TEST_F(MyFrameSettings, NoFileNoWarningNothingCreated) {
    MyFrame* f = MakeFrame();
    EXPECT_TRUE(log_.warnings.empty());
    EXPECT_EQ(f->controllerConfig, DefaultControllerConfig());
    // Covers settings.ini, its backup and its temporary file at once: starting and loading alone
    // write nothing.
    EXPECT_TRUE(fs::is_empty(dir_.Path()));
}

TEST_F(MyFrameSettings, BindingsPointIntoTheWindow) {
    MyFrame* f = MakeFrame();
    const JogKeyBindingList bindings = f->JogKeyBindings();
    // Addresses are compared, not values: a key learned through a binding has to land in this
    // window's settings, which a pointer into a copy would miss.
    EXPECT_EQ(bindings[0].boundKey, &f->settings.jogKeys.keyXPlus);
    EXPECT_EQ(bindings[25].captureButton, &f->captureButtons[25]);
    EXPECT_EQ(bindings[10].heldFlag, &f->settings.jogKeys.stepModeHeld);
    EXPECT_EQ(*bindings[12].boundKey, 329);
}

TEST_F(MyFrameSettings, PendingUnitIsSavedButNotApplied) {
    MyFrame* f = MakeFrame();
    f->pendingInches = true;
    // The save prefers the pending unit and, once that is reset, writes the one in force, which is
    // why the second save gives mm.
    ASSERT_TRUE(f->SaveSettings());
    EXPECT_FALSE(DisplayInches);
    EXPECT_NE(ReadFile("settings.ini").find("Units=in\n"), std::string::npos);
    f->pendingInches.reset();
    ASSERT_TRUE(f->SaveSettings());
    EXPECT_NE(ReadFile("settings.ini").find("Units=mm\n"), std::string::npos);
}

TEST_F(MyFrameSettings, ExportReportsAFailedSave) {
    WriteFile("settings.ini", "[Motion]\nXStepsPerMm=80\nYStepsPerMm=80\n");
    MyFrame* f = MakeFrame();
    // Drops warnings from the start, so the count below belongs to the failed save.
    log_.warnings.clear();
    // A directory with the name of the temporary file keeps the save from writing there. The
    // export saves first and must stop at this failure, before it asks for a target.
    fs::create_directory("settings.ini.tmp");
    dialogAnswer = wxString((dir_ / "out.ini").string());
    f->ExportConfig();
    EXPECT_TRUE(dialogs.empty()) << "no file is offered for a stale export";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, Tr(wxT("message.config_export_failed")));
    EXPECT_EQ(boxes[0].caption, Tr(wxT("caption.config_backup")));
    EXPECT_EQ(boxes[0].style, wxOK | wxICON_ERROR);
    EXPECT_EQ(log_.warnings.size(), 1u);
    EXPECT_FALSE(fs::exists("out.ini"));

    // With the obstacle gone, the same window and the same answer succeed, so the failure leaves
    // nothing behind that blocks a retry.
    fs::remove("settings.ini.tmp");
    boxes.clear();
    f->ExportConfig();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0], ConfigFileDialogKind::Export);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, Tr(wxT("message.config_exported")));
    EXPECT_EQ(boxes[0].style, wxOK | wxICON_INFORMATION);
    // The exported file is an exact copy of the settings just saved.
    EXPECT_EQ(ReadFile("out.ini"), ReadFile("settings.ini"));
}

TEST_F(MyFrameSettings, AfterAnImportNoSaveOverwritesTheImportedFile) {
    WriteFile("settings.ini", "[Motion]\nXStepsPerMm=80\nYStepsPerMm=80\n");
    MyFrame* f = MakeFrame();
    // The steps differ from those the window loaded, so a save from memory would show up as 80 in
    // place of 123.
    const std::string imported = "[Motion]\nXStepsPerMm=123\nYStepsPerMm=124\n[UI]\nLogsTab=1\n";
    WriteFile("chosen.ini", imported);
    dialogAnswer = wxString((dir_ / "chosen.ini").string());
    f->ImportConfig();
    ASSERT_TRUE(f->configImported);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, Tr(wxT("message.config_imported_restart")));
    EXPECT_EQ(ReadFile("settings.ini"), imported);
    // The configuration from before the import survives in the backup.
    EXPECT_EQ(ReadFile("settings.ini.bak"), "[Motion]\nXStepsPerMm=80\nYStepsPerMm=80\n");

    // A learned key, a connect, a units choice: all later saves leave the imported file alone.
    DiagLog.SetOption(true);
    // Changes in memory that an ordinary save would write out.
    f->settings.jogKeys.keyXPlus = 65;
    f->pendingInches = true;
    // The skipped save still reports success, so callers raise no error; the diagnostic log gets a
    // line instead.
    EXPECT_TRUE(f->SaveSettings());
    DiagLog.SetOption(false);
    EXPECT_EQ(ReadFile("settings.ini"), imported);
    EXPECT_NE(ReadFile("Zelka_DiagLog.txt").find("[SETTINGS]\t"), std::string::npos);

    // An export then hands out the configuration that takes effect at the next start.
    boxes.clear();
    dialogAnswer = wxString((dir_ / "out.ini").string());
    // The export's own save is skipped as well, so the copy comes from the imported file and not
    // from the values in memory.
    f->ExportConfig();
    EXPECT_EQ(ReadFile("out.ini"), imported);
}

TEST_F(MyFrameSettings, RefusedImportKeepsSaving) {
    MyFrame* f = MakeFrame();
    // Zero X steps make the file unusable, and the import refuses it before it touches
    // settings.ini.
    WriteFile("chosen.ini", "[Motion]\nXStepsPerMm=0\nYStepsPerMm=80\n");
    dialogAnswer = wxString((dir_ / "chosen.ini").string());
    f->ImportConfig();
    EXPECT_FALSE(f->configImported);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, Tr(wxT("message.config_import_invalid")));
    EXPECT_EQ(boxes[0].style, wxOK | wxICON_ERROR);
    EXPECT_FALSE(fs::exists("settings.ini"));
    // configImported stays false after a refusal, so saving goes on as before and creates the file
    // that did not exist until now.
    EXPECT_TRUE(f->SaveSettings());
    EXPECT_TRUE(fs::exists("settings.ini"));
}

}  // namespace
