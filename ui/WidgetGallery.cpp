/*
 * Creates a panel of sample widgets with fixed texts, colours and states. BuildWidgetGallery makes
 * the root panel and a card inside it, then calls one helper per row; each helper creates its
 * widgets as descendants of the card, stores the pointers in the shared WidgetGallery and returns
 * a sizer or window for the caller to place. The card must therefore exist before any helper runs.
 * Windows belong to their parent windows and nested sizers to the sizer they are added to, so the
 * struct's pointers own nothing and are valid only while the panel lives.
 */
#include "ui/WidgetGallery.h"

#include <wx/aui/auibook.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

#include <memory>
#include <vector>

#include "ui/Banner.h"
#include "ui/ColoredTabArt.h"
#include "ui/FlatButton.h"
#include "ui/FlatSlider.h"
#include "ui/GcodeListBox.h"
#include "ui/IconGlyphs.h"
#include "ui/LedIndicator.h"
#include "ui/PendantOutline.h"
#include "ui/RoundedCard.h"
#include "ui/RoundedChoice.h"
#include "ui/RoundedEntry.h"
#include "ui/RoundedStaticBox.h"
#include "ui/TabColorTag.h"
#include "ui/Theme.h"
#include "ui/VisibleSplitter.h"

namespace {

wxSizer* ButtonsRow(WidgetGallery& g, wxWindow* parent) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    g.button = new FlatButton(parent, wxID_ANY, "Run");
    g.button->SetBackgroundColour(ThemeRunGreen);
    g.button->SetSubLabel("F1");
    g.button->SetRing(ThemeAccentBlue, 4.0);
    g.button->SetIndicator(true);
    g.button->SetIndicatorColour(ThemeIndicatorOrange);
    g.button->SetBlinking(true);
    // The minimum sizes fix the row's extent, since the buttons are added with proportion 0: with
    // 6 pixels around each, the widths are 172 + 122 + 122 = 416 and the height is 56 + 12 = 68.
    g.button->SetMinSize(wxSize(160, 56));
    g.secondaryButton = new FlatButton(parent, wxID_ANY, "Open");
    g.secondaryButton->SetSecondary();
    g.secondaryButton->SetMinSize(wxSize(110, 56));
    g.disabledButton = new FlatButton(parent, wxID_ANY, "Pause");
    g.disabledButton->SetBackgroundColour(ThemePauseGold);
    g.disabledButton->Disable();
    g.disabledButton->SetMinSize(wxSize(110, 56));
    row->Add(g.button, 0, wxALL, 6);
    row->Add(g.secondaryButton, 0, wxALL, 6);
    row->Add(g.disabledButton, 0, wxALL, 6);
    return row;
}

wxSizer* InputsRow(WidgetGallery& g, wxWindow* parent) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    g.slider = new FlatSlider(parent, wxID_ANY, 70, 10, 100, "Feed");
    g.entry = new RoundedEntry(parent, wxID_ANY, "1500");
    g.entry->SetBackgroundColour(ThemeConsoleBackground);
    g.choice = new RoundedChoice(parent, wxID_ANY);
    g.choice->Append("0.1 mm");
    g.choice->Append("1 mm");
    g.choice->Append("10 mm");
    g.choice->SetSelection(1);
    // Vertical centring keeps the three on one middle line even where their heights differ.
    row->Add(g.slider, 0, wxALL | wxALIGN_CENTER_VERTICAL, 6);
    row->Add(g.entry, 0, wxALL | wxALIGN_CENTER_VERTICAL, 6);
    row->Add(g.choice, 0, wxALL | wxALIGN_CENTER_VERTICAL, 6);
    return row;
}

wxSizer* LampsAndBitmapsRow(WidgetGallery& g, wxWindow* parent) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    g.ledOn = new LedIndicator(parent, "eStop");
    g.ledOn->SetState(true, ThemeAlertRed);
    // No SetState call here: this lamp shows the state it is constructed with, beside the lit one.
    g.ledOff = new LedIndicator(parent, "Probe");
    g.jogIcon =
        new wxStaticBitmap(parent, wxID_ANY, DrawIconBitmap(ThemeSectionFill, ThemeAccentBlue, 4, 66, "X+"));
    g.arrowIcon =
        new wxStaticBitmap(parent, wxID_ANY, DrawIconBitmap(ThemeSectionFill, ThemeAccentBlue, 1, 66, ""));
    // Like the two icons, the pill is a bitmap drawn once here and held by a plain wxStaticBitmap,
    // so a later change of theme colours would not reach it.
    g.pill = new wxStaticBitmap(parent, wxID_ANY, MakeTextPill("X"));
    row->Add(g.ledOn, 0, wxALL | wxALIGN_CENTER_VERTICAL, 6);
    row->Add(g.ledOff, 0, wxALL | wxALIGN_CENTER_VERTICAL, 6);
    row->Add(g.jogIcon, 0, wxALL | wxALIGN_CENTER_VERTICAL, 6);
    row->Add(g.arrowIcon, 0, wxALL | wxALIGN_CENTER_VERTICAL, 6);
    row->Add(g.pill, 0, wxALL | wxALIGN_CENTER_VERTICAL, 6);
    return row;
}

wxSizer* BannerRow(WidgetGallery& g, wxWindow* parent) {
    g.banner = new RoundedBanner(parent);
    g.banner->SetBackgroundColour(ThemeRunGreen);
    // The -1 leaves the minimum width open: the width comes from proportion 1 in this row and from
    // wxEXPAND where the row is added to the left column. Only the height is held at 48 or more.
    g.banner->SetMinSize(wxSize(-1, 48));
    // FromUTF8 decodes the accented letter from the source bytes whatever the current locale; a
    // plain narrow literal would go through the locale's conversion.
    g.bannerText = new BannerText(g.banner, wxID_ANY, wxString::FromUTF8("Conexión establecida"));
    g.bannerText->SetForegroundColour(*wxWHITE);
    g.bannerText->SetFont(wxFont(wxFontInfo(12).Bold()));
    auto* inner = new wxBoxSizer(wxVERTICAL);
    // Equal stretch spacers above and below keep the text in the vertical middle at any banner
    // height; wxALIGN_CENTER handles the horizontal in this vertical sizer.
    inner->AddStretchSpacer(1);
    inner->Add(g.bannerText, 0, wxALIGN_CENTER);
    inner->AddStretchSpacer(1);
    g.banner->SetSizer(inner);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(g.banner, 1, wxALL | wxEXPAND, 6);
    return row;
}

wxWindow* NotebookWithProgram(WidgetGallery& g, wxWindow* parent) {
    g.notebook = new wxAuiNotebook(parent, wxID_ANY, wxDefaultPosition, wxSize(460, 220), wxAUI_NB_TOP);
    // The notebook takes ownership of the art provider, so it must be a heap object of its own.
    g.notebook->SetArtProvider(new ColoredTabArt(ThemeSectionFill, -1, 10));
    g.notebook->SetBackgroundColour(ThemeSectionFill);

    g.splitter = new VisibleSplitter(g.notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE,
                                     "splitter");
    // VisibleSplitter does not bind its own handlers, so its creator must. Without the first the
    // band is not painted on paint events; the other two refresh the panes during a drag and at
    // its end. The splitter is its own handler object, so the bindings cannot outlive it.
    g.splitter->Bind(wxEVT_PAINT, &VisibleSplitter::OnPaint, g.splitter);
    g.splitter->Bind(wxEVT_SPLITTER_SASH_POS_CHANGING, &VisibleSplitter::OnSashMoved, g.splitter);
    g.splitter->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &VisibleSplitter::OnSashMoved, g.splitter);
    g.program = new GcodeListBox(g.splitter, wxID_ANY);
    std::vector<GcodeBlock> rows;
    // The samples include a tab after the block number and a block with a number alone. Only
    // rawLine is filled; the other fields of each block keep their initial values.
    for (const char* line : {"N10 G0 X0 Y0", "N20\tG1 X50 F1500", "N30 M3", "N40 G1 Y40", "N50"})
        rows.emplace_back().rawLine = line;
    g.program->SetRows(std::make_shared<const ProgramRows>(rows));
    g.program->SetSelection(1);
    auto* right = new wxPanel(g.splitter);
    right->SetBackgroundColour(ThemeWhite);
    // Both panes must already be children of the splitter. The sash starts at 260, which leaves
    // roughly 200 of the notebook's initial 460 to the right pane.
    g.splitter->SplitVertically(g.program, right, 260);
    // With gravity 0 the program list keeps its width when the splitter is resized, and the right
    // pane takes up the whole difference.
    g.splitter->SetSashGravity(0);
    // Only this page gets a tag; the MDI page below is added without one.
    SetTabColour(g.splitter);
    g.notebook->AddPage(g.splitter, "G-code", true);

    auto* mdi = new wxPanel(g.notebook);
    mdi->SetBackgroundColour(ThemeWhite);
    g.notebook->AddPage(mdi, "MDI", false);
    return g.notebook;
}

wxWindow* SectionWithOutline(WidgetGallery& g, wxWindow* parent) {
    g.section = MakeSectionBox(parent, wxString::FromUTF8("Señales"));
    // The box supplies the sizer for its content, so the outline is a child of the box and is
    // added to that sizer, not to one made here.
    wxBoxSizer* content = g.section->CreateContentSizer(wxVERTICAL);
    g.outline = new PendantOutline(g.section);
    g.outline->SetMinSize(wxSize(120, 170));
    content->Add(g.outline, 1, wxALL | wxEXPAND, 4);
    return g.section;
}

}  // namespace

WidgetGallery BuildWidgetGallery(wxWindow* parent) {
    WidgetGallery g;
    g.root = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                         "panel");
    g.root->SetBackgroundColour(ThemePageBackground);
    // The widgets below get the card as parent, not the root, because a window's sizer may only
    // manage that window's own children.
    g.card = new RoundedCard(g.root, ThemeWhite, ThemeBorder, 10, 1);

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(ButtonsRow(g, g.card));
    left->Add(InputsRow(g, g.card));
    left->Add(LampsAndBitmapsRow(g, g.card));
    left->Add(BannerRow(g, g.card), 0, wxEXPAND);
    // The one item with proportion 1, so the notebook takes all the spare height of the column
    // while the rows above keep theirs.
    left->Add(NotebookWithProgram(g, g.card), 1, wxALL | wxEXPAND, 6);

    auto* cardSizer = new wxBoxSizer(wxHORIZONTAL);
    cardSizer->Add(left, 1, wxEXPAND | wxALL, 6);
    // Proportion 0 keeps the section at its minimum width beside the stretching left column;
    // wxEXPAND gives it the card's full height.
    cardSizer->Add(SectionWithOutline(g, g.card), 0, wxEXPAND | wxALL, 12);
    g.card->SetSizer(cardSizer);

    auto* rootSizer = new wxBoxSizer(wxVERTICAL);
    rootSizer->Add(g.card, 1, wxEXPAND | wxALL, 10);
    g.root->SetSizer(rootSizer);
    return g;
}
