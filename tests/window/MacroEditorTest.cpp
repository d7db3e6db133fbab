// The macro editor page: the folders it makes, new names and their files, the list, save, reload
// and delete, the question before unsaved edits go, the syntax check, test runs and their stop,
// and the log's bound.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/UiTexts.h"
#include "tests/support/TestSupport.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/FlatButton.h"

namespace {

namespace fs = std::filesystem;
using framehx::FrameHarness;
using framehx::HarnessOptions;

// Sets the process's umask while it lives: under 0 the modes asked for are the modes made.
class ScopedUmask {
public:
    // umask returns the mask it replaces, which is what the destructor needs to put back.
    explicit ScopedUmask(mode_t mask) : previous_(umask(mask)) {}
    ~ScopedUmask() { umask(previous_); }
    // A copy would restore the old mask when it ended, while the original still relied on the new
    // one.
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

// Gives the permission bits, with the set-id and sticky bits, or 0 when the path cannot be read. A
// missing file therefore fails a comparison with 0755 or 0644 instead of needing a check of its
// own.
unsigned Mode(const fs::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

HarnessOptions EditorShown(bool board) {
    HarnessOptions options = framehx::WithSettings("[UI]\nMacroEditor=1\n");
    options.simulator = board;
    return options;
}

// Searches depth first and returns the first button whose label matches exactly, or null. The
// tests pass Spanish captions, so they depend on the frame being built in that language.
FlatButton* FindButton(wxWindow* root, const wxString& label) {
    for (wxWindow* child : root->GetChildren()) {
        if (auto* button = dynamic_cast<FlatButton*>(child); button && button->GetLabel() == label)
            return button;
        if (FlatButton* found = FindButton(child, label)) return found;
    }
    return nullptr;
}

// Through h-> the tests reach the frame's own members, and through h. the harness around it.
// Answers to dialogs are queued in textAnswers or messageAnswers before the press that asks for
// them, and the questions asked are read back from messages.
class MacroEditor : public testing::Test {
protected:
    explicit MacroEditor(bool board = false) : h(EditorShown(board)) {}

    wxString Log() { return h->macroLog->GetValue(); }
    bool LogHas(const std::string& text) { return Log().Contains(wxString::FromUTF8(text)); }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test's later
    // checks still run.
    void Press(const wxString& label) {
        FlatButton* button = FindButton(h->macroPage, label);
        ASSERT_NE(button, nullptr) << label;
        h.Click(button);
    }
    void New(const std::string& name) {
        h.textAnswers.push_back(wxString::FromUTF8(name));
        Press(wxT("Nuevo"));
    }
    std::vector<std::string> Listed() {
        std::vector<std::string> out;
        for (unsigned i = 0; i < h->macroList->GetCount(); ++i)
            out.push_back(h->macroList->GetString(i).utf8_string());
        return out;
    }
    // Setting the selection from code sends no event in wxWidgets, so the one a user's click would
    // cause is built and processed here. The search is case-sensitive.
    void Select(const std::string& label) {
        const int index = h->macroList->FindString(wxString::FromUTF8(label), true);
        ASSERT_NE(index, wxNOT_FOUND) << label;
        h->macroList->SetSelection(index);
        wxCommandEvent event(wxEVT_LISTBOX, h->macroList->GetId());
        event.SetEventObject(h->macroList);
        event.SetInt(index);
        h->macroList->GetEventHandler()->ProcessEvent(event);
    }
    fs::path Macros() { return h.Dir() / "macros"; }

    ScopedUmask noMask{0};  // before the frame: the page makes its folders while it is built
    // Declared before the harness, so it is in place while the frame is built and still there
    // while it is destroyed.
    framehx::AssertionsFail assertions;
    FrameHarness h;
};

TEST_F(MacroEditor, BuildingThePageMakesPrivateFoldersAndWritesTheFirstLine) {
    // With the umask at 0 this is the mode the page asked for. A request for 0777 that counted on
    // the user's umask to narrow it would show up here.
    EXPECT_EQ(Mode(Macros()), 0755u);
    EXPECT_EQ(Mode(Macros() / "events"), 0755u);
    // Joined with this platform's separator, not one folder with a backslash in its name.
    EXPECT_FALSE(fs::exists(h.Dir() / "macros\\events"));
    // The whole log is compared, so building the page may write nothing besides this line.
    EXPECT_EQ(Log(), wxT("Editor de macros (solo GUI). Carpeta: macros/\n"));
    EXPECT_EQ(h->macroFileLabel->GetLabel(), wxString::FromUTF8("(ningún fichero)"));
    EXPECT_EQ(h->macroEditor->GetLexer(), 15);
}

TEST_F(MacroEditor, NewNamesMakeTheirFilesInTheirPlace) {
    const std::string eventLine =
        "-- (evento: durante un programa en marcha SOLO lectura; en idle puede actuar)\n";
    // One row for each rule of placing a name. A bare onProgramEnd goes into events, and onconnect
    // does too with its spelling corrected to onConnect, while onArcLost stays at the top. A typed
    // folder is kept, and the extension is added in each case.
    struct Case {
        const char* typed;
        const char* file;  // below the macro folder
        bool eventLine;
    };
    for (const Case& c :
         {Case{"onProgramEnd", "events/onProgramEnd.lua", true}, Case{"onArcLost", "onArcLost.lua", false},
          Case{"events/foo", "events/foo.lua", true}, Case{"sub/deeper/bar", "sub/deeper/bar.lua", false},
          Case{"M100", "M100.lua", false}, Case{"onconnect", "events/onConnect.lua", true}}) {
        SCOPED_TRACE(c.typed);
        New(c.typed);
        const fs::path file = Macros() / c.file;
        ASSERT_TRUE(fs::is_regular_file(file));
        const std::string text = testsupport::ReadFile(file);
        // rfind with position 0 can only match at the start, so this asks whether the text begins
        // with the file's own name as a comment.
        EXPECT_EQ(text.rfind("-- " + std::string(c.file) + "\n", 0), 0u) << text;
        // Checked both ways: the line must be there for files in events and absent for the others.
        EXPECT_EQ(text.find(eventLine) != std::string::npos, c.eventLine);
        EXPECT_EQ(Mode(file), 0644u);
        EXPECT_TRUE(LogHas(std::string("Creado: ") + c.file + "\n"));
        // The current file is kept with the macros folder in front, while the label shows the path
        // below that folder.
        EXPECT_EQ(h->macroCurrentFile, wxString::FromUTF8((fs::path("macros") / c.file).string()));
        EXPECT_EQ(h->macroFileLabel->GetLabel(), wxString::FromUTF8(c.file));
    }
    // Folders made on the way to a nested macro get the same mode as the page's own.
    EXPECT_EQ(Mode(Macros() / "sub"), 0755u);
    EXPECT_EQ(Mode(Macros() / "sub" / "deeper"), 0755u);

    // A name that exists is opened as it is, edits on disk kept.
    testsupport::WriteFile(Macros() / "M100.lua", "print(1)\n");
    // The file open at this point is onConnect.lua, so the text seen next must have been read from
    // disk. The template would have begun with a comment line.
    New("M100");
    EXPECT_TRUE(LogHas("Ya existe: M100.lua\n"));
    EXPECT_EQ(h->macroEditor->GetText(), wxT("print(1)\n"));
}

TEST_F(MacroEditor, NamesThatLeaveOrHideAreRefusedAndNothingIsMade) {
    const auto before = Listed();
    // In order: a climb out of the folder, an absolute path, a backslash, a folder with no file
    // name, a climb hidden in the middle and a dot file. Joined to the macro folder, sub/../../up
    // would end beside it, which is where the check for up.lua looks.
    for (const char* typed : {"../escaped", "/tmp/abs", "events\\x", "events/", "sub/../../up", ".hidden"}) {
        SCOPED_TRACE(typed);
        New(typed);
        EXPECT_TRUE(LogHas(std::string("Nombre no válido: ") + typed + "\n"));
    }
    EXPECT_FALSE(fs::exists(h.Dir() / "escaped.lua"));
    EXPECT_FALSE(fs::exists(h.Dir() / "up.lua"));
    EXPECT_FALSE(fs::exists(Macros() / "events" / ".lua"));
    EXPECT_TRUE(h->macroCurrentFile.empty());
    EXPECT_EQ(Listed(), before);
    // Cancel and a blank name do nothing at all.
    const wxString log = Log();
    // An empty optional stands for a cancelled dialog.
    h.textAnswers.push_back(std::nullopt);
    Press(wxT("Nuevo"));
    New("   ");
    EXPECT_EQ(Log(), log);
}

TEST_F(MacroEditor, ListShowsNestedFilesInCodeOrderWithoutHiddenOnes) {
    for (const char* f :
         {"events/onConnect.lua", "M100.lua", "a/b/c.lua", "b.lua", ".hidden.lua", "notes.txt"}) {
        fs::create_directories((Macros() / f).parent_path());
        testsupport::WriteFile(Macros() / f, "");
    }
    // The files were written behind the page's back, so the list has to be read again.
    h->RefreshMacroList();
    // Names are ordered by character code, so the capital M comes before any small letter, and
    // a/b/c.lua sorts by its whole path. The dot file and the text file are left out.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"M100.lua", "a/b/c.lua", "b.lua", "events/onConnect.lua"}));
    Select("a/b/c.lua");
    EXPECT_EQ(h->macroCurrentFile, wxT("macros/a/b/c.lua"));
}

TEST_F(MacroEditor, SaveReloadAndDeleteWithTheirLogLines) {
    // With no file open: Save says so, Reload and Delete do nothing.
    const wxString start = Log();
    Press(wxT("Guardar"));
    EXPECT_EQ(Log(), start + wxT("No hay fichero abierto.\n"));
    Press(wxT("Recargar"));
    Press(wxT("Borrar"));
    // The same text as after Save, so Reload and Delete added nothing to the log.
    EXPECT_EQ(Log(), start + wxT("No hay fichero abierto.\n"));
    EXPECT_TRUE(h.messages.empty());

    New("M101");
    const fs::path file = Macros() / "M101.lua";
    h->macroEditor->SetText(wxT("print('guardado')\n"));
    Press(wxT("Guardar"));
    EXPECT_EQ(testsupport::ReadFile(file), "print('guardado')\n");
    EXPECT_TRUE(LogHas("Guardado: macros/M101.lua\n"));
    // The editor's modified flag must be cleared by a save, since it is what tells unsaved edits
    // from saved text.
    EXPECT_FALSE(h->macroEditor->IsModified());

    h->macroEditor->SetText(wxT("not saved"));
    // Reload drops the edits without asking: the count of one message after the delete below would
    // otherwise be two.
    Press(wxT("Recargar"));
    EXPECT_EQ(h->macroEditor->GetText(), wxT("print('guardado')\n"));
    EXPECT_TRUE(LogHas("Recargado desde disco.\n"));

    // Answering no must leave the file alone; the same press answered with yes then removes it and
    // empties the editor.
    h.messageAnswers.push_back(wxNO);
    Press(wxT("Borrar"));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages.back().message,
              TrFormat(wxT("message.macro_delete_confirm"), wxT("macros/M101.lua")));
    EXPECT_EQ(h.messages.back().caption, Tr(wxT("caption.macro_confirm")));
    EXPECT_TRUE(fs::exists(file));

    h.messageAnswers.push_back(wxYES);
    Press(wxT("Borrar"));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(LogHas("Borrado: macros/M101.lua\n"));
    EXPECT_TRUE(h->macroCurrentFile.empty());
    EXPECT_TRUE(h->macroEditor->GetText().empty());
    EXPECT_EQ(h->macroFileLabel->GetLabel(), wxString::FromUTF8("(ningún fichero)"));
    EXPECT_EQ(Listed().size(), 0u);
}

// A macro for a torch code replaces the console's own switch: new, it switches the torch as the
// console would; a template cut short (a full disk, a write that fails part-way) is not left
// behind in its place, and a macro that appears while the template is written is not replaced.
TEST_F(MacroEditor, ANewTorchMacroSwitchesTheTorchAndNoHalfFileStays) {
    New("M5");
    const std::string text = testsupport::ReadFile(Macros() / "M5.lua");
    // The newline in the search makes sure the call starts a line of its own and is not part of a
    // comment.
    EXPECT_NE(text.find("\nSetTorch(false)"), std::string::npos) << text;
    {
        // 32 bytes are too few for the template, whose first line alone takes 10. The limit ends
        // with the block, so it does not touch the checks that follow.
        const testsupport::ScopedFileSizeLimit full(32);
        New("M3");
    }
    EXPECT_TRUE(LogHas("No se pudo crear: M3.lua\n"));
    EXPECT_FALSE(fs::exists(Macros() / "M3.lua"));
    // Each step is made to fail on its own, because what has to be cleaned up differs with how far
    // the write got.
    for (const WholeFileStep failing : {WholeFileStep::Write, WholeFileStep::Sync, WholeFileStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(failing));
        const testsupport::ScopedWholeFileFault fault(
            [failing](WholeFileStep step) { return step == failing; });
        // The same failure line is already in the log from the attempt before, so only what is
        // added after this point is examined.
        const wxString before = Log();
        New("M3");
        EXPECT_TRUE(Log().Mid(before.length()).StartsWith(wxT("No se pudo crear: M3.lua\n")));
        EXPECT_FALSE(fs::exists(Macros() / "M3.lua"));
    }

    const std::string theirs = "SetTorch(false)  -- de otro programa\n";
    {
        // This hook fails nothing, as it returns false. It uses the rename step as the moment for
        // another program to create M3.lua, when the template is written but not yet in place.
        const testsupport::ScopedWholeFileFault meanwhile([&](WholeFileStep step) {
            if (step == WholeFileStep::Rename) testsupport::WriteFile(Macros() / "M3.lua", theirs);
            return false;
        });
        New("M3");
    }
    EXPECT_TRUE(Log().EndsWith(wxT("No se pudo crear: M3.lua\n")));
    EXPECT_EQ(testsupport::ReadFile(Macros() / "M3.lua"), theirs);
    // The name now exists, so the editor shows the other program's text although the creation is
    // reported as failed.
    EXPECT_EQ(h->macroEditor->GetText(), wxString::FromUTF8(theirs));
    // The full listing would reveal a temporary file left by any of the failed attempts. Directory
    // order is unspecified, hence the sort, which puts capitals before events.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(Macros()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"M3.lua", "M5.lua", "events"}));
}

// A save that fails part-way (a full disk) keeps the macro on disk as it was: an emptied M5 would
// no longer switch the torch off. The edits stay unsaved in the editor.
TEST_F(MacroEditor, ASaveThatFailsPartWayKeepsTheMacroOnDisk) {
    New("M5");
    const fs::path file = Macros() / "M5.lua";
    const std::string before = testsupport::ReadFile(file);
    // More than 4000 bytes against a limit of 1024, so the write is sure to be cut short.
    const wxString edited = wxString::FromUTF8("SetTorch(false)  -- antorcha apagada, sin más\n") +
                            wxString(wxT('-'), 4000) + wxT("\n");
    h->macroEditor->SetText(edited);
    {
        const testsupport::ScopedFileSizeLimit full(1024);
        Press(wxT("Guardar"));
    }
    EXPECT_TRUE(Log().EndsWith(wxT("Error al guardar.\n")));
    EXPECT_EQ(testsupport::ReadFile(file), before);
    // The flag must survive the failed save; without it the page could let the edits go without a
    // question.
    EXPECT_TRUE(h->macroEditor->IsModified());
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(Macros()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"M5.lua", "events"}));

    // With room again it is saved, keeping the macro's permissions.
    Press(wxT("Guardar"));
    EXPECT_TRUE(LogHas("Guardado: macros/M5.lua\n"));
    // The accented letter takes two bytes in UTF-8, so the comparison is made on the encoded bytes
    // and not on characters.
    EXPECT_EQ(testsupport::ReadFile(file), edited.utf8_string());
    EXPECT_EQ(Mode(file), 0644u);
    EXPECT_FALSE(h->macroEditor->IsModified());
}

TEST_F(MacroEditor, SwitchingFilesAsksBeforeUnsavedEditsGo) {
    New("M1");
    New("M2");
    // The edit belongs to M2, the file made last and therefore the open one.
    h->macroEditor->SetText(wxT("-- edited"));
    h.messageAnswers.push_back(wxNO);
    Select("M1.lua");
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages.back().message, Tr(wxT("message.macro_unsaved_edits")));
    EXPECT_EQ(h->macroCurrentFile, wxT("macros/M2.lua"));
    EXPECT_EQ(h->macroEditor->GetText(), wxT("-- edited"));
    // Select has already moved the highlight to M1, so after a no the page must move it back to
    // match the file still open.
    EXPECT_EQ(h->macroList->GetStringSelection(), wxT("M2.lua"));

    h.messageAnswers.push_back(wxYES);
    Select("M1.lua");
    EXPECT_EQ(h->macroCurrentFile, wxT("macros/M1.lua"));
    // Nothing unsaved: no question.
    Select("M2.lua");
    // Two is the total so far, so the last switch asked nothing. It also shows that loading M1
    // into the editor did not count as an edit.
    EXPECT_EQ(h.messages.size(), 2u);
    EXPECT_EQ(h->macroCurrentFile, wxT("macros/M2.lua"));
}

TEST_F(MacroEditor, SyntaxCheckReportsTheErrorWithItsLine) {
    h->macroEditor->SetText(wxT("if x then\nprint(1)\n"));
    Press(wxT("Comprobar sintaxis"));
    const wxString log = Log();
    EXPECT_TRUE(log.Contains(wxT("Error de sintaxis: "))) << log;
    EXPECT_TRUE(log.Contains(wxT(":3: 'end' expected"))) << log;
    h->macroEditor->SetText(wxT("if x then\nprint(1)\nend\n"));
    Press(wxT("Comprobar sintaxis"));
    EXPECT_TRUE(Log().EndsWith(wxT("Sintaxis OK.\n")));
}

TEST_F(MacroEditor, TestRunPrintsAndStopEndsALongRun) {
    // No file is open in this test, so what runs is the text in the editor, not something read
    // from disk.
    h->macroEditor->SetText(wxT("print('hola')\n"));
    Press(wxT("Probar"));
    // The run's end reaches the log through the event loop, so the test pumps until it is there.
    EXPECT_TRUE(h.PumpUntil([&] { return LogHas("[Probar OK]\n"); }));
    EXPECT_TRUE(LogHas("[Probar] ejecutando...\nhola\n[Probar OK]\n"));
    EXPECT_TRUE(h.messages.empty());  // not connected: no question

    h->macroEditor->SetText(wxT("while true do end\n"));
    Press(wxT("Probar"));
    // The first run never ends by itself, so this second press is bound to find it active and must
    // be refused.
    Press(wxT("Probar"));
    EXPECT_TRUE(LogHas("Ya hay un macro en ejecución.\n"));
    Press(wxT("Detener"));
    EXPECT_TRUE(LogHas("[Detener] abort solicitado.\n"));
    // A stopped run is reported as an error, in the log and as a warning, not as a normal end.
    EXPECT_TRUE(h.PumpUntil([&] { return LogHas("[Probar ERROR]\n"); }));
    EXPECT_FALSE(h->MacroRunActive());
    const auto& warnings = h.Warnings();
    EXPECT_NE(
        std::find(warnings.begin(), warnings.end(), TrFormat(wxT("message.macro_failed"), wxT("Probar"))),
        warnings.end());

    // A stop made while nothing runs does not stop the next run.
    Press(wxT("Detener"));
    h->macroEditor->SetText(wxT("print('otra')\n"));
    Press(wxT("Probar"));
    // The first run's OK line is still in the log, so the check is on how the log ends and not on
    // whether it holds such a line.
    EXPECT_TRUE(h.PumpUntil([&] { return Log().EndsWith(wxT("otra\n[Probar OK]\n")); }));
}

TEST_F(MacroEditor, TheLogKeepsItsLastLines) {
    // In two pieces: the second trims a log that is already full.
    wxString first;
    wxString second;
    // The first piece stops 10 lines short of the bound and the second carries the other 210,
    // which makes 200 lines too many in total.
    for (int i = 0; i < kMacroLogMaxLines + 200; ++i)
        (i < kMacroLogMaxLines - 10 ? first : second) += wxString::Format(wxT("line %d\n"), i);
    h->AppendMacroLog(first);
    h->AppendMacroLog(second);
    // The newline after the last entry counts as one more, empty line, hence the extra one. The
    // lower bound in the next check catches trimming that removes too much.
    EXPECT_LE(h->macroLog->GetNumberOfLines(), kMacroLogMaxLines + 1);
    EXPECT_GE(h->macroLog->GetNumberOfLines(), kMacroLogMaxLines);
    EXPECT_TRUE(Log().EndsWith(wxString::Format(wxT("line %d\n"), kMacroLogMaxLines + 199)));
    EXPECT_FALSE(Log().Contains(wxT("line 199\n")));
}

// The same fixture with the simulated board switched on, for tests that need a session.
class MacroEditorConnected : public MacroEditor {
protected:
    MacroEditorConnected() : MacroEditor(true) {}
};

TEST_F(MacroEditorConnected, TestRunAsksFirstWhileConnected) {
    ASSERT_TRUE(h.ConnectSession());
    h->macroEditor->SetText(wxT("print('conectado')\n"));
    const wxString before = Log();
    h.messageAnswers.push_back(wxNO);
    Press(wxT("Probar"));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages.back().message, Tr(wxT("message.macro_test_warning")));
    EXPECT_EQ(h.messages.back().caption, Tr(wxT("caption.macro_test")));
    // Gives a run started in spite of the no a chance to write to the log before it is compared.
    h.Pump();
    EXPECT_EQ(Log(), before);

    h.messageAnswers.push_back(wxYES);
    Press(wxT("Probar"));
    EXPECT_TRUE(h.PumpUntil([&] { return LogHas("conectado\n[Probar OK]\n"); }));
}

}  // namespace
