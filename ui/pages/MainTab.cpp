// The main tab, where the operator works during a job: the program and MDI pages on the left, the
// toolpath preview with its view row on the right, and the read-out strip that the main window
// places under the notebook. Built once from the constructor on the UI thread; the constructor
// binds the buttons, this file only the page-local events.
#include "ui/pages/MainTab.h"

#include <wx/aui/auibook.h>
#include <wx/aui/dockart.h>
#include <wx/bmpbuttn.h>
#include <wx/dcbuffer.h>
#include <wx/gbsizer.h>
#include <wx/graphics.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wrapsizer.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/UiTexts.h"
#include "job/MyFrame.h"
#include "ui/ColoredTabArt.h"
#include "ui/DefaultAttributesMemo.h"
#include "ui/FlatButton.h"
#include "ui/GcodeListBox.h"
#include "ui/IconGlyphs.h"
#include "ui/RoundedCard.h"
#include "ui/Theme.h"
#include "ui/VisibleSplitter.h"
#include "ui/logic/FeedEntryText.h"

namespace {

// Width in pixels asked for the left pane.
constexpr int kSashPosition = 460;
// Applies to both panes, so the sash can stand at 460 only when the splitter is at least 460 + 160
// = 620 pixels wide, plus the sash itself.
constexpr int kMinimumPaneSize = 160;
// The same 40 pixels as the height given to the strip's two buttons, so read-outs and buttons
// match on one line.
constexpr int kDroHeight = 40;

// Fixed pitch, so that the digits keep their places while a value changes.
wxFont DroFont() {
    return wxFont(15, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
}

wxFont ActionFont() {
    return wxFont(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
}

// The toolkit's splitter gives up a sash position it cannot hold at the size it first gets, and
// the frame's first layout is narrower than the program side and the preview's minimum: the
// position is asked for again at each size until it holds, or until the operator moves the sash.
void HoldSashPositionOnceItFits(wxSplitterWindow* splitter, int position) {
    // Both handlers below run long after this function has returned, so the flag lives on the heap
    // and each handler holds a share of it; it goes when the splitter drops its handlers.
    auto settled = std::make_shared<bool>(false);
    splitter->Bind(wxEVT_SIZE, [splitter, position, settled](wxSizeEvent& event) {
        event.Skip();  // the splitter's own size handling places the panes
        // From here on the sash belongs to the operator and to the splitter's gravity; without
        // this check each resize would pull it back to the starting position.
        if (*settled) return;
        // The splitter may adjust the position to respect the minimum pane size, so the value is
        // read back. At a width of 500 the right pane would be left with less than 40 pixels,
        // under its 160, so the sash ends up elsewhere, the flag stays false and the next size
        // event tries again.
        splitter->SetSashPosition(position, false);
        *settled = splitter->GetSashPosition() == position;
    });
    splitter->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, [settled](wxSplitterEvent& event) {
        *settled = true;
        // The toolkit calls the handler bound last first. Without the skip the event would stop
        // here and VisibleSplitter::OnSashMoved, bound earlier in BuildMainTab, would not hear of
        // the move.
        event.Skip();
    });
}

// Takes a text key, not a label: the caption is looked up with Tr.
FlatButton* AccentButton(wxWindow* parent, const wxString& key) {
    auto* button = new FlatButton(parent, wxID_ANY, Tr(key));
    button->SetBackgroundColour(ThemeAccentBlue);
    return button;
}

// A white card holding one control centred vertically between two stretch spacers.
RoundedCard* EntryCard(wxWindow* parent, int radius) {
    // The card comes back empty. The caller makes the control as a child of it and then passes
    // both to CentreInCard, which sets the sizer.
    return new RoundedCard(parent, ThemeWhite, ThemeBorder, radius, 1);
}

// The control keeps its natural height and takes the card's width less sideBorder on each side;
// the two spacers share what is left. In a card 36 pixels high a control of 20 gets 8 above and 8
// below.
void CentreInCard(RoundedCard* card, wxWindow* control, int sideBorder) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddStretchSpacer();
    sizer->Add(control, 0, wxEXPAND | wxLEFT | wxRIGHT, sideBorder);
    sizer->AddStretchSpacer();
    card->SetSizer(sizer);
}

// The counterpart for lists: the control takes the whole card except a margin of 6 pixels, which
// keeps its square corners inside the card's rounded ones.
void FillCard(RoundedCard* card, wxWindow* control) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(control, 1, wxEXPAND | wxALL, 6);
    card->SetSizer(sizer);
}

// Call it only from the panel's paint handler, since it opens a paint DC. The panel needs the
// paint background style, which BuildDroPanel sets and the buffered DC requires.
void PaintDroPanel(wxWindow* panel) {
    wxAutoBufferedPaintDC dc(panel);
    // White is the strip's colour and stays visible in the corners outside the rounded rectangle.
    // As the system does not erase this panel first, every pixel has to be drawn here.
    dc.SetBackground(wxBrush(ThemeWhite));
    dc.Clear();
    const wxSize size = panel->GetClientSize();
    // Without a graphics context the panel simply stays white. The context is destroyed at the end
    // of this block, before the DC it draws on, so its output is in the buffer when the DC copies
    // that to the screen.
    if (std::unique_ptr<wxGraphicsContext> gc{wxGraphicsContext::Create(dc)}) {
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(ThemeConsoleBackground));
        gc->DrawRoundedRectangle(0, 0, size.x, size.y, 9);
    }
}

// One axis read-out on the strip: a dark rounded panel around a dark text control.
wxPanel* BuildDroPanel(wxWindow* strip, const wxFont& font, wxTextCtrl*& entryOut) {
    // The panel and its text control belong to their parent windows, so the caller must delete
    // neither the result nor entryOut.
    auto* panel =
        new wxPanel(strip, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    panel->SetBackgroundStyle(wxBG_STYLE_PAINT);
    panel->SetMinSize(wxSize(120, kDroHeight));
    // Shows a placeholder until a value is written. Without wxTE_PROCESS_ENTER the control would
    // not send the Enter event that BuildMainTab binds to take a typed coordinate.
    auto* entry =
        new wxTextCtrl(panel, wxID_ANY, wxT("0000.00"), wxDefaultPosition, wxDefaultSize,
                       wxBORDER_NONE | wxTE_PROCESS_ENTER | wxTE_CENTRE, wxDefaultValidator, wxT("text"));
    entry->SetFont(font);
    entry->SetBackgroundColour(ThemeConsoleBackground);
    entry->SetForegroundColour(ThemeConsoleText);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddStretchSpacer();
    sizer->Add(entry, 0, wxEXPAND);
    sizer->AddStretchSpacer();
    panel->SetSizer(sizer);
    // The captured pointer cannot outlive its target: the handler is bound to the panel itself and
    // goes with it.
    panel->Bind(wxEVT_PAINT, [panel](wxPaintEvent&) { PaintDroPanel(panel); });
    entryOut = entry;
    return panel;
}

// The ring is the accent blue around a different fill, unlike AccentButton, whose whole face is
// accent blue.
FlatButton* ToggleButton(wxWindow* parent, const wxString& label, const wxFont& font) {
    auto* button = new FlatButton(parent, wxID_ANY, label, wxDefaultPosition, wxSize(60, 40));
    button->SetBackgroundColour(ThemeToggleRing);
    button->SetRing(ThemeAccentBlue, 4);
    button->SetFont(font);
    return button;
}

}  // namespace

// Passes the entry's text, its memory and both percentages to RescaleFeedText and writes back what
// it returns. When that gives no text the entry is left untouched, as it is when there is no
// entry. It works through the window's label, so it needs no particular control class.
void RescaleSpeedText(wxWindow* entry, FeedEntryMemory& memory, int oldPercent, int newPercent) {
    if (!entry) return;
    if (const std::optional<wxString> text =
            RescaleFeedText(entry->GetLabel(), memory, oldPercent, newPercent))
        entry->SetLabel(*text);
}

// Fills the frame's control members, so it must run once, after mainNotebook exists and before the
// constructor binds the buttons. The settings and previewBackground are read here and must hold
// their values by then. The page joins the notebook last, when it is complete.
void MyFrame::BuildMainTab() {
    mainTabPage = new wxPanel(mainNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    mainTabPage->SetBackgroundColour(ThemeWhite);
    auto* pageGrid = new wxGridBagSizer(0, 0);

    auto* splitter = new VisibleSplitter(mainTabPage, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxSP_LIVE_UPDATE, wxT("splitter"));
    splitter->SetMinimumPaneSize(kMinimumPaneSize);
    // The splitter is both the source and the receiver of these three events: its own methods draw
    // it and follow the sash during and after a drag.
    splitter->Bind(wxEVT_PAINT, &VisibleSplitter::OnPaint, splitter);
    splitter->Bind(wxEVT_SPLITTER_SASH_POS_CHANGING, &VisibleSplitter::OnSashMoved, splitter);
    splitter->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &VisibleSplitter::OnSashMoved, splitter);

    // Left pane: the program and MDI pages in an inner notebook.
    auto* leftPane =
        new wxPanel(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    leftPane->SetBackgroundColour(ThemeWhite);
    auto* leftCard = new RoundedCard(leftPane, ThemeSectionFill, ThemeBorder, 10, 1);
    programNotebook = new DefaultAttributesMemo<wxAuiNotebook>(
        leftCard, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_NB_DEFAULT_STYLE | wxBORDER_NONE);
    // Removes the border that the notebook's layout manager would draw around the pages, so that
    // they merge with the card.
    programNotebook->GetAuiManager().GetArtProvider()->SetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE, 0);
    // The notebook takes ownership of the art object and deletes it.
    programNotebook->SetArtProvider(new ColoredTabArt(ThemeSectionFill, -1, 10));
    programNotebook->SetBackgroundColour(ThemeSectionFill);
    auto* leftCardSizer = new wxBoxSizer(wxVERTICAL);
    leftCardSizer->Add(programNotebook, 1, wxEXPAND | wxALL, 6);
    leftCard->SetSizer(leftCardSizer);
    auto* leftSizer = new wxBoxSizer(wxVERTICAL);
    leftSizer->Add(leftCard, 1, wxEXPAND | wxALL, 3);
    leftPane->SetSizer(leftSizer);

    // Program page.
    auto* programPage = new wxPanel(programNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxTAB_TRAVERSAL | wxBORDER_NONE);
    programPage->SetBackgroundColour(ThemeSectionFill);
    auto* programGrid = new wxGridBagSizer(6, 5);
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    btnLoadFile = AccentButton(programPage, wxT("button.load_file"));
    btnEditFile = AccentButton(programPage, wxT("button.edit_file"));
    btnCloseFile = AccentButton(programPage, wxT("button.close_file"));
    for (FlatButton* button : {btnLoadFile, btnEditFile, btnCloseFile}) {
        button->SetMinSize(wxSize(-1, 32));
        fileRow->Add(button, 0, wxALL, 4);
    }
    programGrid->Add(fileRow, wxGBPosition(0, 0), wxGBSpan(1, 4), wxEXPAND);

    RoundedCard* fileCard = EntryCard(programPage, 7);
    fileCard->SetMinSize(wxSize(-1, 30));
    fileNameLabel = new wxStaticText(fileCard, wxID_ANY, wxEmptyString);
    fileNameLabel->SetBackgroundColour(ThemeWhite);
    fileNameLabel->SetForegroundColour(ThemeTextDark);
    CentreInCard(fileCard, fileNameLabel, 10);
    programGrid->Add(fileCard, wxGBPosition(1, 0), wxGBSpan(1, 4), wxEXPAND | wxLEFT | wxRIGHT, 5);

    auto* listCard = new RoundedCard(programPage, ThemeTeal, ThemeBorder, 8, 1);
    gcodeList = new GcodeListBox(listCard, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                                 wxT("wxVListBox"));
    gcodeList->SetBackgroundColour(ThemeTeal);
    // The rows set their own text colours; a colour of its own keeps every paint (one a status
    // while a job runs) from asking the toolkit for a list box's default, which builds a native
    // list to read it from.
    gcodeList->SetForegroundColour(*wxWHITE);
    // GetFont returns a copy, so the change has no effect until SetFont hands it back.
    wxFont listFont = gcodeList->GetFont();
    listFont.SetFamily(wxFONTFAMILY_TELETYPE);
    gcodeList->SetFont(listFont);
    FillCard(listCard, gcodeList);
    programGrid->Add(listCard, wxGBPosition(2, 0), wxGBSpan(1, 4), wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    auto* lineRow = new wxBoxSizer(wxHORIZONTAL);
    btnRunFromLine = AccentButton(programPage, wxT("button.run_from_line"));
    wxFont runFromLineFont = btnRunFromLine->GetFont();
    // Relative to the button's own font: a size of 9 points becomes 12.
    runFromLineFont.SetPointSize(runFromLineFont.GetPointSize() + 3);
    btnRunFromLine->SetFont(runFromLineFont);
    lineRow->Add(btnRunFromLine, 1, wxEXPAND | wxRIGHT, 6);
    RoundedCard* lineCard = EntryCard(programPage, 7);
    // The line number keeps this width of 78 pixels, because the card is added with proportion 0;
    // the button beside it takes the rest of the row.
    lineCard->SetMinSize(wxSize(78, 32));
    lineEntry =
        new wxTextCtrl(lineCard, 500, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                       wxBORDER_NONE | wxTE_PROCESS_ENTER | wxTE_RIGHT, wxDefaultValidator, wxT("text"));
    lineEntry->SetBackgroundColour(ThemeWhite);
    CentreInCard(lineCard, lineEntry, 8);
    lineRow->Add(lineCard, 0, wxALIGN_CENTER_VERTICAL);
    programGrid->Add(lineRow, wxGBPosition(3, 0), wxGBSpan(1, 4), wxEXPAND | wxALL, 5);
    // Each item of this grid spans columns 0 to 3, so one growable column is enough to widen them
    // all. Row 2 holds the program list, which therefore gets all the spare height.
    programGrid->AddGrowableCol(3);
    programGrid->AddGrowableRow(2);
    programPage->SetSizer(programGrid);
    programNotebook->AddPage(programPage, Tr(wxT("tab.gcode")), true);

    // MDI page.
    auto* mdiPage = new wxPanel(programNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTAB_TRAVERSAL | wxBORDER_NONE);
    mdiPage->SetBackgroundColour(ThemeSectionFill);
    auto* mdiGrid = new wxGridBagSizer(5, 5);
    RoundedCard* mdiEntryCard = EntryCard(mdiPage, 7);
    mdiEntryCard->SetMinSize(wxSize(-1, 36));
    mdiEntry = new wxTextCtrl(mdiEntryCard, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxBORDER_NONE | wxTE_PROCESS_ENTER, wxDefaultValidator, wxT("text"));
    mdiEntry->SetBackgroundColour(ThemeWhite);
    CentreInCard(mdiEntryCard, mdiEntry, 8);
    mdiGrid->Add(mdiEntryCard, wxGBPosition(0, 0), wxGBSpan(1, 4), wxEXPAND | wxALL, 5);
    auto* historyCard = new RoundedCard(mdiPage, ThemeTeal, ThemeBorder, 8, 1);
    mdiHistory = new wxListBox(historyCard, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                               wxBORDER_NONE, wxDefaultValidator, wxT("listBox"));
    mdiHistory->SetBackgroundColour(ThemeTeal);
    mdiHistory->SetForegroundColour(*wxWHITE);
    FillCard(historyCard, mdiHistory);
    mdiGrid->Add(historyCard, wxGBPosition(1, 0), wxGBSpan(1, 4), wxEXPAND | wxALL, 5);
    btnMdiExecute = AccentButton(mdiPage, wxT("button.execute"));
    mdiGrid->Add(btnMdiExecute, wxGBPosition(2, 0), wxGBSpan(1, 4), wxEXPAND | wxALL, 5);
    // Row 1 is the history, so it takes the spare height. Columns 1 and 2 share the spare width,
    // which the items all receive, since each spans the four columns.
    mdiGrid->AddGrowableRow(1);
    mdiGrid->AddGrowableCol(1);
    mdiGrid->AddGrowableCol(2);
    mdiPage->SetSizer(mdiGrid);
    // Enter in the field and the button below lead to the same handler, so both ways of sending a
    // line behave alike.
    mdiEntry->Bind(wxEVT_TEXT_ENTER, &MyFrame::ExecuteMdiLine, this);
    btnMdiExecute->Bind(wxEVT_BUTTON, &MyFrame::ExecuteMdiLine, this);
    mdiHistory->Bind(wxEVT_LISTBOX, &MyFrame::OnMdiHistorySelect, this);
    mdiHistory->Bind(wxEVT_LISTBOX_DCLICK, &MyFrame::OnMdiHistoryDoubleClick, this);
    programNotebook->AddPage(mdiPage, Tr(wxT("tab.mdi")), false);

    // Right pane: the preview and, under it, the view row.
    auto* rightPane =
        new wxPanel(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    rightPane->SetBackgroundColour(ThemeWhite);
    auto* rightSizer = new wxBoxSizer(wxVERTICAL);
    previewPanel = new wxPanel(rightPane, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    previewPanel->SetBackgroundColour(previewBackground);
    // Its paint covers all of it: no erase first.
    previewPanel->SetBackgroundStyle(wxBG_STYLE_PAINT);
    rightSizer->Add(previewPanel, 1, wxEXPAND | wxALL, 3);
    rightPane->SetSizer(rightSizer);

    // Both panes already exist as children of the splitter. The split has to come before the call
    // two lines down, whose size handler moves the sash of this split.
    splitter->SplitVertically(leftPane, rightPane, kSashPosition);
    // Extra width goes to the preview alone; the program side keeps its width when the window
    // grows.
    splitter->SetSashGravity(0);
    HoldSashPositionOnceItFits(splitter, kSashPosition);

    // The read-out strip.
    droStrip = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    droStrip->SetBackgroundColour(ThemeWhite);
    // One line when it holds every control whole; otherwise the two buttons go, side by side, onto
    // a second line: at the default window size their labels and the lamp are wider than the room
    // the read-outs leave. No extend-last flag: with it the toolkit ignores the buttons' proportion.
    auto* stripSizer = new wxWrapSizer(wxHORIZONTAL, 0);
    const wxFont droFont = DroFont();
    const wxFont actionFont = ActionFont();
    // Points at the frame's members rather than holding their values, so that the loop can create
    // the controls of an axis and store them where the rest of the frame finds them.
    struct AxisWidgets {
        const wchar_t* name;
        wxBitmapButton** button;
        wxTextCtrl** entry;
    };
    const AxisWidgets axes[] = {{L"X", &btnZeroX, &droEntryX},
                                {L"Y", &btnZeroY, &droEntryY},
                                {L"Z", &btnZeroZ, &droEntryZ},
                                {L"A", &btnZeroA, &droEntryA}};
    // Filled in the order of the table above; the layout loop further down relies on that order to
    // pair each panel with its zero button.
    std::vector<wxPanel*> droPanels;
    // Becomes the window id of each zero button: X gets 1, Y 2, Z 3 and A 4. Reordering the table
    // would change these ids and the axis numbers passed to OnDroEntered.
    int axisId = 1;
    for (const AxisWidgets& axis : axes) {
        *axis.button = new wxBitmapButton(droStrip, axisId++, MakeTextPill(axis.name), wxDefaultPosition,
                                          wxSize(kTextPillWidth, kTextPillHeight),
                                          wxBORDER_NONE | wxBU_AUTODRAW, wxDefaultValidator, wxT("button"));
        droPanels.push_back(BuildDroPanel(droStrip, droFont, *axis.entry));
        // Valid only now: BuildDroPanel has just stored the new control through the table's
        // pointer.
        wxTextCtrl* entry = *axis.entry;
        // The id was already advanced when the button was made, hence the -1. For X the button
        // took 1, axisId is now 2 and the axis number is 1, the same as its button's id.
        const int axisNumber = axisId - 1;
        // The entry and the number are captured by value, since both variables end with this pass
        // of the loop while the handler stays bound.
        entry->Bind(wxEVT_TEXT_ENTER, [this, entry, axisNumber](wxCommandEvent&) {
            OnDroEntered(axisNumber, entry->GetValue());
        });
    }

    btnGoToZero =
        new FlatButton(droStrip, wxID_ANY, Tr(wxT("button.goto_zero")), wxDefaultPosition, wxSize(60, 40));
    btnGoToZero->SetBackgroundColour(ThemeAccentBlue);
    btnGoToZero->SetFont(actionFont);
    // The view row sits under the preview, so its buttons belong to the right pane.
    btnRedraw =
        new FlatButton(rightPane, wxID_ANY, Tr(wxT("button.redraw")), wxDefaultPosition, wxSize(60, 40));
    btnRedraw->SetBackgroundColour(ThemeAccentBlue);
    btnRedraw->SetFont(actionFont);
    btnTrace = ToggleButton(rightPane, Tr(wxT("button.find_corner")), actionFont);
    btnTrace->SetIndicator(true);
    btnTrace->SetIndicatorColour(ThemeIndicatorOrange);
    btnRecut = ToggleButton(rightPane, wxT("Recut"), actionFont);
    // Starts greyed out, and nothing in this builder enables it.
    btnRecut->Disable();
    auto* viewRow = new wxBoxSizer(wxHORIZONTAL);
    // Equal proportions let the three buttons share the row. The borders of neighbours add up, so
    // 4 + 4 = 8 pixels separate each pair.
    viewRow->Add(btnRedraw, 1, wxEXPAND | wxRIGHT, 4);
    viewRow->Add(btnTrace, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);
    viewRow->Add(btnRecut, 1, wxEXPAND | wxLEFT, 4);
    // The pane already has this sizer; adding the row after the preview puts it underneath, and
    // its proportion of 0 leaves the spare height to the preview.
    rightSizer->Add(viewRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 3);
    btnArcMonitor = ToggleButton(droStrip, Tr(wxT("button.arc_monitor")), actionFont);
    btnArcMonitor->SetIndicator(true);
    btnArcMonitor->SetIndicatorColour(ThemeIndicatorOrange);
    // Shows the stored choice from the start, so the settings have to be loaded before this page
    // is built.
    btnArcMonitor->SetBlinking(settings.arcMonitorEnabled);

    // Built only after the loop above has created the buttons, because it copies the pointers. The
    // order must match the axes table: index 0 is X in both arrays, index 3 is A.
    wxBitmapButton* zeroButtons[] = {btnZeroX, btnZeroY, btnZeroZ, btnZeroA};
    // Each axis keeps its zero button beside its read-out; the lines keep a small gap.
    for (std::size_t i = 0; i < droPanels.size(); ++i) {
        // The wrapping sizer moves whole items, so a pair inside its own sizer cannot be split
        // between two lines. There are 10 pixels before a zero button and only 4 between it and
        // its read-out, which shows which belong together.
        auto* axis = new wxBoxSizer(wxHORIZONTAL);
        axis->Add(zeroButtons[i], 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
        axis->Add(droPanels[i], 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
        stripSizer->Add(axis, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 2);
    }
    // For the same reason the two buttons form a single item and change lines together. Its
    // proportion of 1 lets them fill what remains of their line, half each apart from the borders.
    auto* actions = new wxBoxSizer(wxHORIZONTAL);
    actions->Add(btnGoToZero, 1, wxEXPAND | wxLEFT, 10);
    actions->Add(btnArcMonitor, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    stripSizer->Add(actions, 1, wxEXPAND | wxTOP | wxBOTTOM, 2);
    droStrip->SetSizer(stripSizer);

    pageGrid->Add(splitter, wxGBPosition(0, 0), wxGBSpan(2, 2), wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2);
    // The splitter is the only item and covers both rows and columns, so one growable column and
    // one growable row make it fill the page. The weights 6 and 8 change nothing while no other
    // column or row grows.
    pageGrid->AddGrowableCol(1, 6);
    pageGrid->AddGrowableRow(0, 8);
    mainTabPage->SetSizer(pageGrid);
    Layout();

    previewPanel->Bind(wxEVT_MOUSEWHEEL, &MyFrame::OnPreviewWheel, this);
    previewPanel->Bind(wxEVT_LEFT_DOWN, &MyFrame::OnPreviewClick, this);
    previewPanel->Bind(wxEVT_RIGHT_DOWN, &MyFrame::OnPreviewPanStart, this);
    previewPanel->Bind(wxEVT_RIGHT_UP, &MyFrame::OnPreviewPanEnd, this);
    // Gets every mouse move over the preview, with or without a button held, so the handler itself
    // has to tell whether a drag is under way.
    previewPanel->Bind(wxEVT_MOTION, &MyFrame::OnPreviewDrag, this);
    // The second press of a double click arrives as this event instead of another button-down, but
    // its release still sends a button-up. OnPreviewPanEnd is thus also called without a pan start
    // just before it and has to cope with that.
    previewPanel->Bind(wxEVT_RIGHT_DCLICK, &MyFrame::OnPreviewResetView, this);

    // The last argument makes this the selected page.
    mainNotebook->AddPage(mainTabPage, Tr(wxT("tab.main")), true);
}
