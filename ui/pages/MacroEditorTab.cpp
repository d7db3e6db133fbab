// The macro editor page (UI thread), built the first time it is shown: the macro folders made,
// the tool bar, the splitter with the file list and the Lua editor, the macro log below; the page
// added to the notebook, the list filled and the log's first line written. What the controls do
// lives in macros/window/MyFrameMacroEditor.cpp.
#include <wx/aui/auibook.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include "job/MyFrame.h"
#include "macros/MacroFileNames.h"
#include "macros/MacroFiles.h"
#include "ui/FlatButton.h"
#include "ui/RoundedCard.h"
#include "ui/Theme.h"

namespace {

// The card comes back without a sizer; each user below makes its control as a child of the card
// and then sets a sizer holding that control.
RoundedCard* WhiteCard(wxWindow* parent, double radius) {
    return new RoundedCard(parent, ThemeWhite, ThemeBorder, radius, 1);
}

}  // namespace

// Nothing here guards against a second call, which would build a second page and point the members
// at its controls, so the caller checks that the page does not exist yet. The order of the steps
// matters: the list and the log must exist before the last two calls fill them, and mainNotebook
// must exist before the page is made as its child.
void MyFrame::BuildMacroEditorTab() {
    // 1. The folders. One that cannot be made shows as an empty list; New then reports its own
    // failure.
    EnsureMacroFolders(macroFolder);

    // 2. The controls.
    macroPage = new wxPanel(mainNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTAB_TRAVERSAL | wxBORDER_NONE);
    macroPage->SetBackgroundColour(ThemePageBackground);
    RoundedCard* card = new RoundedCard(macroPage, ThemeWhite, ThemeBorder, 10, 1);
    auto* content = new wxBoxSizer(wxVERTICAL);
    auto* toolBar = new wxBoxSizer(wxHORIZONTAL);
    content->Add(toolBar, 0, wxEXPAND, 0);
    // Each call appends to the tool bar, so the order of the calls below is the order of the
    // buttons from left to right.
    const auto button = [&](const wxString& label) {
        auto* b = new FlatButton(card, wxID_ANY, label);
        toolBar->Add(b, 0, wxALL, 3);
        return b;
    };
    FlatButton* btnNew = button(wxT("Nuevo"));
    FlatButton* btnSave = button(wxT("Guardar"));
    FlatButton* btnReload = button(wxT("Recargar"));
    FlatButton* btnDelete = button(wxT("Borrar"));
    // The gap sets the four file buttons apart from those that check, run and stop a macro.
    toolBar->AddSpacer(24);
    FlatButton* btnCheck = button(wxT("Comprobar sintaxis"));
    FlatButton* btnTest = button(wxT("Probar"));
    FlatButton* btnStop = button(wxT("Detener"));
    // Five buttons get the light look in one go; the two left out, which start and stop a run, get
    // a strong colour of their own instead.
    for (FlatButton* light : {btnNew, btnSave, btnReload, btnDelete, btnCheck}) light->SetSecondary();
    btnTest->SetBackgroundColour(ThemeAccentBlue);
    btnStop->SetBackgroundColour(ThemeAlertRed);

    auto* splitter = new wxSplitterWindow(card, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE,
                                          wxT("splitter"));
    // With the default minimum of zero the toolkit lets a pane be dragged down to nothing, which
    // removes it from the split. With 120 neither the list nor the editor can be lost that way.
    splitter->SetMinimumPaneSize(120);
    splitter->SetBackgroundColour(ThemeWhite);
    content->Add(splitter, 1, wxEXPAND | wxALL, 3);

    // Both panes, this card and the panel on the right, must be children of the splitter, or it
    // could not place them.
    RoundedCard* listCard = WhiteCard(splitter, 8);
    macroList = new wxListBox(listCard, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxBORDER_NONE,
                              wxDefaultValidator, wxT("listBox"));
    macroList->SetBackgroundColour(*wxWHITE);
    auto* listSizer = new wxBoxSizer(wxVERTICAL);
    listSizer->Add(macroList, 1, wxEXPAND | wxALL, 3);
    listCard->SetSizer(listSizer);

    auto* right =
        new wxPanel(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    right->SetBackgroundColour(ThemeWhite);
    auto* rightSizer = new wxBoxSizer(wxVERTICAL);
    macroFileLabel = new wxStaticText(right, wxID_ANY, MacroNoFileLabel());
    rightSizer->Add(macroFileLabel, 0, wxALL, 4);
    RoundedCard* editorCard = WhiteCard(right, 8);
    macroEditor = new wxStyledTextCtrl(editorCard, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                                       wxT("stcwindow"));
    // The editor styles and wraps from idle events, which go only to windows that ask for them.
    macroEditor->SetExtraStyle(macroEditor->GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    // Works on the macroEditor member, so it can only come after the editor has been created;
    // called earlier it would return without doing anything.
    SetupMacroEditorStyles();
    auto* editorSizer = new wxBoxSizer(wxVERTICAL);
    editorSizer->Add(macroEditor, 1, wxEXPAND | wxALL, 3);
    editorCard->SetSizer(editorSizer);
    rightSizer->Add(editorCard, 1, wxEXPAND | wxALL, 2);
    right->SetSizer(rightSizer);
    // The list starts 220 pixels wide. With gravity 0 a change of the window's width goes to the
    // right pane alone: a splitter widened from 800 to 1000 pixels keeps the list at 220 and gives
    // the editor the other 200.
    splitter->SplitVertically(listCard, right, 220);
    splitter->SetSashGravity(0);

    RoundedCard* logCard = WhiteCard(card, 8);
    // The log is added below with proportion 0 and the splitter with 1, so the log keeps its
    // minimum height of 110 and the splitter takes the rest. The -1 leaves the width to the sizer.
    logCard->SetMinSize(wxSize(-1, 110));
    // Read-only stops typing, not text written by the program, so lines can still be appended.
    // Long lines are not wrapped but scrolled sideways.
    macroLog = new wxTextCtrl(logCard, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                              wxTE_MULTILINE | wxTE_READONLY | wxBORDER_NONE | wxHSCROLL | wxTE_DONTWRAP,
                              wxDefaultValidator, wxT("text"));
    macroLog->SetBackgroundColour(*wxWHITE);
    auto* logSizer = new wxBoxSizer(wxVERTICAL);
    logSizer->Add(macroLog, 1, wxEXPAND | wxALL, 3);
    logCard->SetSizer(logSizer);
    content->Add(logCard, 0, wxEXPAND | wxALL, 3);

    auto* cardSizer = new wxBoxSizer(wxVERTICAL);
    cardSizer->Add(content, 1, wxEXPAND | wxALL, 8);
    card->SetSizer(cardSizer);
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    pageSizer->Add(card, 1, wxEXPAND | wxALL, 8);
    macroPage->SetSizer(pageSizer);

    // 3. The handlers.
    btnNew->Bind(wxEVT_BUTTON, &MyFrame::OnMacroNew, this);
    btnSave->Bind(wxEVT_BUTTON, &MyFrame::OnMacroSave, this);
    btnReload->Bind(wxEVT_BUTTON, &MyFrame::OnMacroReload, this);
    btnDelete->Bind(wxEVT_BUTTON, &MyFrame::OnMacroDelete, this);
    btnCheck->Bind(wxEVT_BUTTON, &MyFrame::OnMacroCheckSyntax, this);
    btnTest->Bind(wxEVT_BUTTON, &MyFrame::OnMacroTest, this);
    btnStop->Bind(wxEVT_BUTTON, &MyFrame::OnMacroStop, this);
    // Fires when the operator picks a row; the toolkit sends no such event for a selection set
    // from code.
    macroList->Bind(wxEVT_LISTBOX, &MyFrame::OnMacroListSelected, this);

    // 4. to 6. Into the notebook, the list filled, the first line.
    AddNotebookPage(macroPage, wxT("Macros"));
    // Both calls use controls made above, so they stay at the end.
    RefreshMacroList();
    AppendMacroLog(wxT("Editor de macros (solo GUI). Carpeta: macros/\n"));
}

// Sets up fonts, Lua colouring, line numbers and tabs on the existing editor. The default style
// comes first, because the clearing step overwrites whatever was set on the other styles before
// it.
void MyFrame::SetupMacroEditorStyles() {
    if (!macroEditor) return;
    macroEditor->StyleSetFont(wxSTC_STYLE_DEFAULT, wxFont(wxFontInfo(11).Family(wxFONTFAMILY_TELETYPE)));
    // Copies the default style, with the font just set, into every other style. A colour set
    // before this line would be lost, and a font set after it would reach the default style only.
    macroEditor->StyleClearAll();
    // The style numbers used below are those of the Lua lexer; with another lexer the same numbers
    // would colour other things.
    macroEditor->SetLexer(wxSTC_LEX_LUA);
    macroEditor->SetKeyWords(
        0, wxT("and break do else elseif end false for function goto if in local nil not or "
               "repeat return then true until while"));
    macroEditor->SetMarginType(0, wxSTC_MARGIN_NUMBER);
    // A fixed width in pixels: it does not grow with the number of lines.
    macroEditor->SetMarginWidth(0, 44);
    const wxColour comment(0, 128, 0);
    const wxColour text(163, 21, 21);
    for (int style : {1, 2, 3}) macroEditor->StyleSetForeground(style, comment);
    macroEditor->StyleSetForeground(4, wxColour(128, 0, 128));
    macroEditor->StyleSetForeground(5, wxColour(0, 0, 200));
    macroEditor->StyleSetBold(5, true);
    for (int style : {6, 8, 7}) macroEditor->StyleSetForeground(style, text);
    macroEditor->StyleSetForeground(10, wxColour(0, 0, 0));
    macroEditor->SetTabWidth(2);
    // The Tab key inserts spaces up to the next multiple of two, so from column 3 it adds one
    // space and from column 4 two. Tab characters already in a file stay as they are and show two
    // columns wide.
    macroEditor->SetUseTabs(false);
}
