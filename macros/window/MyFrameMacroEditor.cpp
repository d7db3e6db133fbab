// The macro editor page's behaviour (UI thread): shown or hidden by its setting (a hidden page is
// kept with its list, open file, unsaved edits and log), the file list, opening a file and the
// tool bar's commands. Every result is a line in the macro log; only deleting a file, a test run
// while connected and dropping unsaved edits are asked first. Names typed for a new file are
// decided by ResolveNewMacroName and its first text by NewMacroTemplate, paths are joined by the
// toolkit, the list comes from ScanMacroFolder, and a new file appears, or a save replaces the
// file, only once its text is whole on disk (CreateFileWhole, WriteFileWhole).
#include <wx/aui/auibook.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <string_view>

#include "core/SettingsFile.h"
#include "core/UiTexts.h"
#include "core/window/DialogSeams.h"
#include "core/window/UiTextControls.h"
#include "job/MyFrame.h"
#include "macros/MacroFileNames.h"
#include "macros/MacroFolderScan.h"
#include "macros/NewMacroTemplate.h"
#include "platform/WholeFileWrite.h"

namespace {

wxString ListedPath(wxListBox* list, unsigned index) {
    auto* data = static_cast<wxStringClientData*>(list->GetClientObject(index));
    return data ? data->GetData() : wxString();
}

}  // namespace

wxString MacroNoFileLabel() {
    return wxString::FromUTF8("(ningún fichero)");
}

void MyFrame::ShowMacroEditorTab(bool show) {
    const bool inNotebook = macroPage && mainNotebook->GetPageIndex(macroPage) != wxNOT_FOUND;
    if (!show) {
        if (inNotebook) mainNotebook->RemovePage(mainNotebook->GetPageIndex(macroPage));
        return;
    }
    if (!macroPage) {
        BuildMacroEditorTab();
        return;
    }
    if (!inNotebook) AddNotebookPage(macroPage, wxT("Macros"));
}

// The settings page's "Editor macros" box: the page at once, and the setting for the next start.
void MyFrame::OnMacroEditorToggled(wxCommandEvent& event) {
    ShowMacroEditorTab(event.IsChecked());
    WriteSettingsFlag(wxT("/UI/MacroEditor"), event.IsChecked());
}

void MyFrame::AppendMacroLog(const wxString& text) {
    if (!macroLog) return;
    macroLog->AppendText(text);
    // The count includes the empty line after the last line break.
    const int lines = macroLog->GetNumberOfLines() - 1;
    if (lines > kMacroLogMaxLines) macroLog->Remove(0, macroLog->XYToPosition(0, lines - kMacroLogMaxLines));
}

void MyFrame::RefreshMacroList() {
    if (!macroList) return;
    macroList->Clear();
    const MacroFolderListing listing = ScanMacroFolder(std::filesystem::path(macroFolder.utf8_string()));
    for (const MacroFileEntry& file : listing.files)
        macroList->Append(wxString::FromUTF8(file.relative),
                          new wxStringClientData(wxString::FromUTF8(file.full)));
    if (listing.depthBoundHit)
        AppendMacroLog(
            wxString::Format(wxString::FromUTF8("Lista incompleta: carpetas a más de %d niveles sin leer\n"),
                             kMacroScanMaxDepth));
    if (listing.countBoundHit)
        AppendMacroLog(
            wxString::Format(wxString::FromUTF8("Lista incompleta: solo los primeros %d ficheros\n"),
                             static_cast<int>(kMacroScanMaxFiles)));
}

bool MyFrame::OpenMacroFile(const wxString& fullPath) {
    if (!macroEditor) return false;
    bool loaded = false;
    {
        const wxLogNull quiet;  // the failure is the macro log's line, not a toolkit dialog
        loaded = wxFileName::FileExists(fullPath) && macroEditor->LoadFile(fullPath);
    }
    if (!loaded) {
        AppendMacroLog(wxString::Format(wxT("No se pudo abrir: %s\n"), fullPath));
        return false;
    }
    macroCurrentFile = fullPath;
    wxFileName relative(fullPath);
    relative.MakeRelativeTo(macroFolder);
    macroFileLabel->SetLabel(relative.GetFullPath());
    macroEditor->EmptyUndoBuffer();
    macroEditor->SetSavePoint();
    return true;
}

bool MyFrame::ConfirmDiscardMacroEdits() {
    if (!macroEditor || !macroEditor->IsModified()) return true;
    return ShowMessageKey(this, wxT("message.macro_unsaved_edits"), wxT("caption.macro_unsaved"),
                          wxYES_NO | wxICON_WARNING) == wxYES;
}

void MyFrame::OnMacroListSelected(wxCommandEvent&) {
    const int selection = macroList->GetSelection();
    if (selection == wxNOT_FOUND) return;
    if (!ConfirmDiscardMacroEdits()) {
        // The list goes back to the file whose edits stay.
        macroList->SetSelection(wxNOT_FOUND);
        for (unsigned i = 0; i < macroList->GetCount(); ++i)
            if (ListedPath(macroList, i) == macroCurrentFile) macroList->SetSelection(static_cast<int>(i));
        return;
    }
    OpenMacroFile(ListedPath(macroList, static_cast<unsigned>(selection)));
}

void MyFrame::OnMacroNew(wxCommandEvent&) {
    if (!ConfirmDiscardMacroEdits()) return;
    TextEntryRequest request;
    request.caption = wxT("Nuevo macro");
    request.message = wxString::FromUTF8(
        "Nombre del macro:\n  M-code:  M100.lua\n  Evento:  onConnect  (se guarda en events/ "
        "automáticamente)\n"
        "  o ruta:  events/onConnect.lua");
    const wxString typed = ShowTextEntry(this, request).value_or(wxString());
    const NewMacroName name = ResolveNewMacroName(typed.utf8_string());
    if (name.status == NewMacroNameStatus::Empty) return;
    if (name.status == NewMacroNameStatus::Refused) {
        AppendMacroLog(
            wxString::Format(wxString::FromUTF8("Nombre no válido: %s\n"), typed.Strip(wxString::both)));
        return;
    }

    wxFileName file = wxFileName::DirName(macroFolder);
    for (const std::string& folder : name.folders) file.AppendDir(wxString::FromUTF8(folder));
    file.SetFullName(wxString::FromUTF8(name.fileName));
    if (!wxFileName::DirExists(file.GetPath())) file.Mkdir(kMacroFolderPermissions, wxPATH_MKDIR_FULL);
    const wxString fullPath = file.GetFullPath();
    const std::string relative = NewMacroRelativePath(name);
    const wxString shown = wxString::FromUTF8(relative);

    if (file.FileExists()) {
        AppendMacroLog(wxString::Format(wxT("Ya existe: %s\n"), shown));
    } else if (CreateFileWhole(fullPath.utf8_string(), NewMacroTemplate(name), kMacroFilePermissions)) {
        AppendMacroLog(wxString::Format(wxT("Creado: %s\n"), shown));
    } else {
        // Nothing is left behind (a template cut short by a full disk or a kill would be taken
        // for the code's macro), and a macro that appeared meanwhile is not replaced.
        AppendMacroLog(wxString::Format(wxT("No se pudo crear: %s\n"), shown));
    }
    RefreshMacroList();
    OpenMacroFile(fullPath);
}

void MyFrame::OnMacroSave(wxCommandEvent&) {
    if (macroCurrentFile.empty()) {
        AppendMacroLog(wxT("No hay fichero abierto.\n"));
        return;
    }
    // The control's own save empties the file before it writes: a full disk would leave an empty
    // macro, and an empty M5 "runs" without switching the torch off. The same bytes (the
    // control's encoding) go through a file beside it that replaces the macro once complete.
    const wxString text = macroEditor->GetValue();
    const wxScopedCharBuffer bytes = text.mb_str(*wxConvCurrent);
    const bool encoded = text.empty() || bytes.length() > 0;
    if (!encoded ||
        !WriteFileWhole(macroCurrentFile.utf8_string(), std::string_view(bytes.data(), bytes.length()))) {
        AppendMacroLog(wxT("Error al guardar.\n"));
        return;
    }
    macroEditor->SetSavePoint();
    AppendMacroLog(wxString::Format(wxT("Guardado: %s\n"), macroCurrentFile));
}

void MyFrame::OnMacroReload(wxCommandEvent&) {
    if (macroCurrentFile.empty()) return;
    if (OpenMacroFile(macroCurrentFile)) AppendMacroLog(wxT("Recargado desde disco.\n"));
}

void MyFrame::OnMacroDelete(wxCommandEvent&) {
    if (macroCurrentFile.empty()) return;
    if (ShowMessageText(this, TrFormat(wxT("message.macro_delete_confirm"), macroCurrentFile),
                        Tr(wxT("caption.macro_confirm")), wxYES_NO | wxICON_WARNING) != wxYES)
        return;
    bool removed = false;
    {
        const wxLogNull quiet;
        removed = wxRemoveFile(macroCurrentFile);
    }
    if (!removed) {
        AppendMacroLog(wxT("No se pudo borrar.\n"));
        return;
    }
    AppendMacroLog(wxString::Format(wxT("Borrado: %s\n"), macroCurrentFile));
    macroCurrentFile.clear();
    macroEditor->ClearAll();
    macroEditor->EmptyUndoBuffer();
    macroEditor->SetSavePoint();
    macroFileLabel->SetLabel(MacroNoFileLabel());
    RefreshMacroList();
}

void MyFrame::OnMacroCheckSyntax(wxCommandEvent&) {
    std::string error;
    if (macroEngine.CheckSyntax(macroEditor->GetText().utf8_string(), error))
        AppendMacroLog(wxT("Sintaxis OK.\n"));
    else
        AppendMacroLog(wxT("Error de sintaxis: ") + wxString::FromUTF8(error) + wxT("\n"));
}

void MyFrame::OnMacroTest(wxCommandEvent&) {
    if (MacroRunActive()) {
        AppendMacroLog(wxString::FromUTF8("Ya hay un macro en ejecución.\n"));
        return;
    }
    if (session.connected.load() &&
        ShowMessageKey(this, wxT("message.macro_test_warning"), wxT("caption.macro_test"),
                       wxYES_NO | wxICON_WARNING) != wxYES)
        return;
    const std::string code = macroEditor->GetText().utf8_string();
    AppendMacroLog(wxT("[Probar] ejecutando...\n"));
    LaunchMacroAsync(code, wxT("Probar"));
}

void MyFrame::OnMacroStop(wxCommandEvent&) {
    macroEngine.RequestAbort();
    AppendMacroLog(wxT("[Detener] abort solicitado.\n"));
}
