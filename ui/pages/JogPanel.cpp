// The jog panel: the column beside the main notebook with the output toggles, the input lamps,
// the jog buttons with the step choice and the override slider, and the cutting parameters.
// Built once by the constructor on the UI thread, before the settings load fills the cutting
// entries. The constructor binds the jog, output and speed buttons and the percent entry; this
// file binds the step choice, "Reset speed", the slider, the card's size event and the cutting
// rows. Their handlers (UI thread) write jogOverridePct, the THC set point of controllerConfig
// (sent on Enter or a step while connected) and the torch offset and pierce time of the mirror.
#include "ui/pages/JogPanel.h"

#include <wx/bmpbuttn.h>
#include <wx/gbsizer.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/DisplayUnits.h"
#include "core/EntryNumbers.h"
#include "core/ResourcePath.h"
#include "core/UiTexts.h"
#include "job/MyFrame.h"
#include "ui/FlatButton.h"
#include "ui/FlatSlider.h"
#include "ui/IconGlyphs.h"
#include "ui/LedIndicator.h"
#include "ui/RoundedCard.h"
#include "ui/RoundedChoice.h"
#include "ui/RoundedEntry.h"
#include "ui/RoundedStaticBox.h"
#include "ui/Theme.h"
#include "ui/logic/CutParamRow.h"
#include "ui/logic/JogGlyphWidth.h"

namespace {

constexpr int kJogPercentEntryId = 501;
const wxColour kJogSliderFill(22, 163, 74);

// The fixed data of one jog button: its window id, caption, glyph, face colour and cell in the jog
// grid. The caption is a narrow literal and is converted from UTF-8 when the button is made.
struct JogButtonPlace {
    int id;
    const char* caption;
    std::int32_t kind;
    wxColour face;
    int row;
    int column;
};

wxFont PlainFont(int points) {
    return wxFont(points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
}

wxBitmapButton* GlyphButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap) {
    return new wxBitmapButton(parent, id, bitmap, wxDefaultPosition, wxDefaultSize,
                              wxBORDER_NONE | wxBU_AUTODRAW, wxDefaultValidator, wxT("button"));
}

// A section of the card with the title pill; `fill` also becomes its background when valid.
RoundedStaticBox* Section(wxWindow* card, const wxString& title, const wxColour& fill) {
    auto* box = new RoundedStaticBox(card, title);
    box->titlePill = true;
    box->Refresh();
    if (fill.IsOk()) {
        box->SetFillColour(fill);
        box->SetBackgroundColour(fill);
    } else {
        box->SetBackgroundColour(ThemeWhite);
    }
    return box;
}

FlatButton* OutputButton(wxWindow* section, const wxString& label) {
    auto* button = new FlatButton(section, wxID_ANY, label);
    button->SetBackgroundColour(ThemeToggleRing);
    button->SetFont(PlainFont(10));
    button->SetRing(ThemeAccentBlue, 4.0);
    button->SetIndicator(true);
    return button;
}

// The step starts from the text in the entry, not from the getter, so a typed value counts even
// when it was not stored. The setter is called here directly, so storing does not depend on
// whether the text update raises an event; the after-set comes last because it may send what the
// setter stored.
void StepCutParamRow(const CutParamRow& row, RoundedEntry* entry, double delta) {
    const double value = SteppedCutParamValue(row, entry->GetLabel(), delta);
    entry->SetTextAndUpdate(FormatCutParamValue(row, value));
    row.setter(value);
    if (row.afterSet) row.afterSet();
}

// One labelled row: "-", the entry, "+". Typing stores every text that reads; Enter and the step
// buttons store and then run the row's after-set.
void AddCutParamRow(const CutParamRow& row, const wxString& label, RoundedEntry*& entryOut, wxWindow* section,
                    std::vector<UnitLabel>& unitLabels, wxFlexGridSizer* grid) {
    wxString text = label;
    if (row.IsLength()) text.Replace(wxT("%s"), UnitName());
    auto* caption =
        new wxStaticText(section, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, wxT("staticText"));
    // Keeps the label with its "%s" beside the caption, because the text shown has already lost
    // the place where a unit name goes.
    if (row.IsLength()) unitLabels.push_back({caption, label});
    grid->Add(caption, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);

    auto* entry = new RoundedEntry(section, wxID_ANY, FormatCutParamValue(row, row.getter()), wxSize(46, 30));
    // The caller's pointer is filled for later use; the handlers below capture the local pointer
    // instead, so they do not depend on the caller's variable.
    entryOut = entry;
    // The row is captured by value: the caller's rows are locals of BuildJogPanel and are gone
    // when the first key is typed. Typing leaves out the after-set, so a half-typed THC value is
    // not sent to the board.
    entry->Bind(wxEVT_TEXT, [row, entry](wxCommandEvent& event) {
        if (const std::optional<double> value = ParseCutParamText(row, entry->GetLabel())) row.setter(*value);
        event.Skip();
    });
    entry->Bind(wxEVT_TEXT_ENTER, [row, entry](wxCommandEvent&) {
        // The text is parsed again and not taken from the last keystroke; when it does not read,
        // Enter neither stores nor runs the after-set, so nothing is sent.
        const std::optional<double> value = ParseCutParamText(row, entry->GetLabel());
        if (!value) return;
        row.setter(*value);
        if (row.afterSet) row.afterSet();
    });

    auto stepButton = [section](const wxString& sign) {
        auto* button = new FlatButton(section, wxID_ANY, sign);
        button->SetBackgroundColour(ThemeAccentBlue);
        button->SetMinSize(wxSize(36, 28));
        button->SetFont(wxFont(16, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
        return button;
    };
    FlatButton* minus = stepButton(wxT("-"));
    FlatButton* plus = stepButton(wxT("+"));
    // Both buttons share one step function and differ only in the sign of the delta. Entry and
    // buttons are children of the same section, which keeps the captured pointer valid while a
    // button can be pressed.
    minus->Bind(wxEVT_BUTTON, [row, entry](wxCommandEvent&) { StepCutParamRow(row, entry, -1.0); });
    plus->Bind(wxEVT_BUTTON, [row, entry](wxCommandEvent&) { StepCutParamRow(row, entry, +1.0); });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(minus, 0, wxALIGN_CENTER_VERTICAL);
    buttons->Add(entry, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 3);
    buttons->Add(plus, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(buttons, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
}

}  // namespace

// Gives an empty bitmap when the picture is missing or does not load, which leaves the caller with
// a button without a picture. Otherwise the pixels take the accent colour and are flattened onto
// the given background, so that colour must match what lies behind the icon.
wxBitmap LoadTintedIcon(const wxString& name, const wxColour& background) {
    const wxString path = FindResourcePath(name);
    if (path.empty()) return wxBitmap();
    wxImage image;
    {
        // The inner block ends the silence right after the load, so later log messages appear
        // again.
        const wxLogNull quiet;  // an unreadable picture only leaves the button without one
        if (!image.LoadFile(path, wxBITMAP_TYPE_ANY)) return wxBitmap();
    }
    // Widened before the multiplication, so a large picture cannot overflow int.
    const std::size_t pixels =
        static_cast<std::size_t>(image.GetWidth()) * static_cast<std::size_t>(image.GetHeight());
    unsigned char* rgb = image.GetData();
    // The picture's own colours are replaced in full; its shape survives only in the alpha
    // channel. A picture without alpha comes out as a plain block of the accent colour.
    if (ThemeAccentBlue.IsOk()) {
        for (std::size_t i = 0; i < pixels; ++i) {
            rgb[3 * i] = ThemeAccentBlue.Red();
            rgb[3 * i + 1] = ThemeAccentBlue.Green();
            rgb[3 * i + 2] = ThemeAccentBlue.Blue();
        }
    }
    if (image.HasAlpha()) {
        const unsigned char* alpha = image.GetAlpha();
        const int back[3] = {background.Red(), background.Green(), background.Blue()};
        for (std::size_t i = 0; i < pixels; ++i) {
            // Mixes by alpha: a colour part of 200 over a background of 100 with alpha 51 gives
            // (200 * 51 + 100 * 204) / 255 = 120. Alpha 255 keeps the icon's colour, 0 gives the
            // background.
            const int a = alpha[i];
            for (std::size_t c = 0; c < 3; ++c)
                rgb[3 * i + c] = static_cast<unsigned char>((rgb[3 * i + c] * a + back[c] * (255 - a)) / 255);
        }
        // The colours already contain the background; alpha left in place would blend them a
        // second time when drawn.
        image.ClearAlpha();
    }
    return wxBitmap(image);
}

// Stacks four sections in one column of the card: outputs, inputs, jog controls and cutting
// parameters, in rows 0 to 3. jogPanelColour and jogOverridePct are read while building, so they
// must be set before the call. The windows belong to their parents and the sizers to the windows
// or sizers that take them.
void MyFrame::BuildJogPanel(wxGridBagSizer* sizer) {
    jogCard = new RoundedCard(this, ThemeWhite, ThemeAccentBlue, 10.0, 3.0);
    auto* cardGrid = new wxGridBagSizer(3, 5);
    cardGrid->SetFlexibleDirection(wxBOTH);

    // The default colour is not valid, so Section falls back to white here.
    RoundedStaticBox* outputs = Section(jogCard, wxT("Outputs"), wxColour());
    wxBoxSizer* outputsSizer = outputs->CreateContentSizer(wxVERTICAL);
    auto* outputsGrid = new wxGridBagSizer(2, 5);
    outputsGrid->SetFlexibleDirection(wxBOTH);
    outputsSizer->Add(outputsGrid, 1, wxEXPAND);
    btnTorch = OutputButton(outputs, wxT("Torch"));
    btnThc = OutputButton(outputs, wxT("THC"));
    btnOut3 = OutputButton(outputs, wxT("Aux Out"));
    int outputRow = 0;
    for (FlatButton* button : {btnTorch, btnThc, btnOut3})
        outputsGrid->Add(button, wxGBPosition(outputRow++, 0), wxGBSpan(1, 1), wxALL | wxEXPAND, 2);
    outputsGrid->AddGrowableCol(0);
    // THC is on at start: its lamp blinks until the status or the connect says otherwise.
    btnThc->SetIndicatorColour(ThemeIndicatorOrange);
    btnThc->SetBlinking(true);
    cardGrid->Add(outputs, wxGBPosition(0, 0), wxGBSpan(1, 1), wxALL | wxEXPAND, 2);

    RoundedStaticBox* inputs = Section(jogCard, wxT("Inputs"), ThemeSectionFill);
    wxBoxSizer* inputsSizer = inputs->CreateContentSizer(wxHORIZONTAL);
    ledEStop = new LedIndicator(inputs, wxT("eStop"));
    ledLimits = new LedIndicator(inputs, wxT("Limits"));
    ledProbe = new LedIndicator(inputs, wxT("Probe"));
    for (LedIndicator* led : {ledEStop, ledLimits, ledProbe})
        inputsSizer->Add(led, 1, wxALL | wxALIGN_CENTER_VERTICAL, 6);
    cardGrid->Add(inputs, wxGBPosition(1, 0), wxGBSpan(1, 1), wxALL | wxEXPAND, 2);

    RoundedStaticBox* jog = Section(jogCard, Tr(wxT("jog.controls")), jogPanelColour);
    wxBoxSizer* jogSizer = jog->CreateContentSizer(wxVERTICAL);
    auto* jogGrid = new wxGridBagSizer(2, 2);
    jogGrid->SetFlexibleDirection(wxBOTH);
    // The Z buttons get a face of their own, so they stand apart from X and Y in the same grid.
    const wxColour zFace(13, 148, 136);
    // X and Y form a cross around cell (1, 1), which stays free for the step choice; A takes the
    // left corners and Z the right ones. The order counts: entry i describes jogButtons[i], so the
    // table needs at least as many entries as that array, and moving a line changes which button
    // an index means.
    const JogButtonPlace places[] = {
        {116, "X+", kIconArrowRight, ThemeAccentBlue, 1, 2},
        {117, "X-", kIconArrowLeft, ThemeAccentBlue, 1, 0},
        {118, "Y+", kIconArrowUp, ThemeAccentBlue, 0, 1},
        {119, "Y-", kIconArrowDown, ThemeAccentBlue, 2, 1},
        {120, "Z+", kIconArrowUp, zFace, 0, 2},
        {121, "Z-", kIconArrowDown, zFace, 2, 2},
        {122, "A+", kIconArrowUp, ThemeTextMuted, 0, 0},
        {123, "A-", kIconArrowDown, ThemeTextMuted, 2, 0},
    };
    // OnJogPanelResized takes an empty list as a sign that the buttons are not built yet.
    jogButtonGlyphs.clear();
    // The first bitmaps are drawn at the minimum width; the size handler redraws them once the
    // card has a real size.
    jogGlyphWidth = kJogGlyphMinWidth;
    for (std::size_t i = 0; i < jogButtons.size(); ++i) {
        const JogButtonPlace& place = places[i];
        const wxString caption = wxString::FromUTF8(place.caption);
        jogButtons[i] = GlyphButton(
            jog, place.id, DrawIconBitmap(jogPanelColour, place.face, place.kind, jogGlyphWidth, caption));
        jogGrid->Add(jogButtons[i], wxGBPosition(place.row, place.column), wxGBSpan(1, 1), wxALL | wxEXPAND,
                     2);
        // Saves what a redraw needs, since the table of places ends with this function.
        jogButtonGlyphs.push_back({jogButtons[i], place.face, place.kind, caption});
    }

    jogStepChoice = new RoundedChoice(jog, wxID_ANY, wxSize(64, 26));
    for (const wchar_t* step : {L"Cont", L"x1", L"x10", L"x100"}) jogStepChoice->Append(step);
    // "Cont" is the choice at start. The entries are told apart by position, so a new one in
    // between shifts the indexes after it.
    jogStepChoice->SetSelection(0);
    jogStepChoice->Refresh();
    jogGrid->Add(jogStepChoice, wxGBPosition(1, 1), wxGBSpan(1, 1), wxALL | wxALIGN_CENTER, 2);
    jogStepChoice->Bind(wxEVT_COMBOBOX, &MyFrame::OnJogModeChoice, this);

    btnJogSpeedDown = GlyphButton(jog, wxID_ANY, LoadTintedIcon(wxT("minus.png"), jogPanelColour));
    btnJogSpeedDown->SetBackgroundColour(*wxWHITE);
    jogPctEntry =
        new wxTextCtrl(jog, kJogPercentEntryId, wxT("100%"), wxDefaultPosition, wxSize(60, -1),
                       wxTE_PROCESS_ENTER | wxTE_CENTRE | wxBORDER_SIMPLE, wxDefaultValidator, wxT("text"));
    jogPctEntry->SetFont(PlainFont(14));
    btnJogSpeedUp = GlyphButton(jog, wxID_ANY, LoadTintedIcon(wxT("plus.png"), jogPanelColour));
    btnJogSpeedUp->SetBackgroundColour(*wxWHITE);
    jogGrid->Add(btnJogSpeedDown, wxGBPosition(4, 0), wxGBSpan(1, 1), wxALL | wxEXPAND, 3);
    jogGrid->Add(jogPctEntry, wxGBPosition(4, 1), wxGBSpan(1, 1), wxALL | wxALIGN_CENTER, 3);
    jogGrid->Add(btnJogSpeedUp, wxGBPosition(4, 2), wxGBSpan(1, 1), wxALL | wxEXPAND, 3);
    auto* resetSpeed = new FlatButton(jog, wxID_ANY, wxT("Reset speed"));
    resetSpeed->SetFont(PlainFont(14));
    resetSpeed->SetSecondary();
    jogGrid->Add(resetSpeed, wxGBPosition(5, 0), wxGBSpan(1, 3), wxEXPAND | wxTOP, 1);
    // Bound although the button is hidden below; the handler still serves an event sent to it by
    // code.
    resetSpeed->Bind(wxEVT_BUTTON, &MyFrame::OnJogSpeedReset, this);
    // The slider sets the jog override; the speed buttons and the entry stay for the remote's
    // speed keys and Enter, out of sight and taking no room.
    for (wxWindow* hidden : {static_cast<wxWindow*>(btnJogSpeedDown), static_cast<wxWindow*>(jogPctEntry),
                             static_cast<wxWindow*>(btnJogSpeedUp), static_cast<wxWindow*>(resetSpeed)}) {
        // Detach takes the window out of the sizer without destroying it. It remains a child of
        // the jog section, so its member pointer and its bindings stay valid.
        jogGrid->Detach(hidden);
        hidden->Hide();
    }
    jogSizer->Add(jogGrid, 1, wxALL | wxEXPAND, 5);

    // The override runs from 10 to 100 percent, starting at the value the frame already holds.
    jogOverrideSlider = new FlatSlider(jog, wxID_ANY, jogOverridePct, 10, 100, wxT("Jog Override"));
    jogOverrideSlider->SetStep(10);
    jogOverrideSlider->SetValue(jogOverrideSlider->GetValue());  // snapped to the step
    jogOverrideSlider->SetFillColour(kJogSliderFill);
    jogOverrideSlider->Refresh();
    jogSizer->Add(jogOverrideSlider, 0, wxALL | wxEXPAND, 5);
    jogOverrideSlider->Bind(wxEVT_SLIDER, &MyFrame::OnJogOverrideChanged, this);
    // Bound once the slider and the glyph list exist, as the handler needs both.
    jogCard->Bind(wxEVT_SIZE, &MyFrame::OnJogPanelResized, this);
    cardGrid->Add(jog, wxGBPosition(2, 0), wxGBSpan(1, 1), wxALL | wxEXPAND, 2);

    RoundedStaticBox* cutting = Section(jogCard, wxT("Cutting parameters"), ThemeSectionFill);
    wxBoxSizer* cuttingSizer = cutting->CreateContentSizer(wxVERTICAL);
    auto* cuttingGrid = new wxFlexGridSizer(0, 2, 5, 8);
    cuttingGrid->AddGrowableCol(1, 1);
    // Only the THC set point goes to the board from here; the offset and the pierce time are
    // read by the job and the macros.
    const CutParamRow thc{.getter = [this] { return GetThcSetPoint(); },
                          .setter = [this](double v) { SetThcSetPoint(v); },
                          .afterSet = [this] { ApplyThcSetPoint(); },
                          .step = 0.2,
                          .min = 0,
                          .max = 300,
                          .decimals = -1,
                          .format = "%.1f"};
    // An empty afterSet is allowed: Enter and the step buttons test it before the call. This row
    // and the pierce row therefore only store their value.
    const CutParamRow offset{.getter = [this] { return GetCutOffset(); },
                             .setter = [this](double v) { SetCutOffset(v); },
                             .afterSet = {},
                             .step = 0.1,
                             .min = 0,
                             .max = 100,
                             .decimals = 1};
    const CutParamRow pierce{.getter = [this] { return GetPierceTimeMs(); },
                             .setter = [this](double v) { SetPierceTimeMs(v); },
                             .afterSet = {},
                             .step = 100,
                             .min = 0,
                             .max = 100000,
                             .decimals = -1,
                             .format = "%.0f"};
    // Each call reads the row's getter for the first text and fills the entry pointer passed in,
    // which the width code below relies on.
    AddCutParamRow(thc, wxT("THC Set point (V):"), thcSetPointEntry, cutting, unitLabels, cuttingGrid);
    AddCutParamRow(offset, wxT("Offset (%s):"), cutOffsetEntry, cutting, unitLabels, cuttingGrid);
    AddCutParamRow(pierce, wxT("Pierce time (ms):"), pierceTimeEntry, cutting, unitLabels, cuttingGrid);
    // The entries line up, each as wide as the largest value the step buttons reach in any row.
    wxString widest;
    // Compares drawn widths, not character counts, and measures all texts through the same entry
    // so that they are comparable. The empty start text lets the first wider one win.
    for (const CutParamRow* row : {&thc, &offset, &pierce}) {
        const wxString text = FormatCutParamValue(*row, row->max);
        if (pierceTimeEntry->NeededWidth(text) > pierceTimeEntry->NeededWidth(widest)) widest = text;
    }
    for (RoundedEntry* entry : {thcSetPointEntry, cutOffsetEntry, pierceTimeEntry})
        entry->SetWidestText(widest);
    cuttingSizer->Add(cuttingGrid, 1, wxALL | wxEXPAND, 5);
    cardGrid->Add(cutting, wxGBPosition(3, 0), wxGBSpan(1, 1), wxALL | wxEXPAND, 2);

    auto* cardSizer = new wxBoxSizer(wxVERTICAL);
    cardSizer->Add(cardGrid, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    // The card takes ownership of the sizer and, through it, of the nested ones.
    jogCard->SetSizer(cardSizer);
    sizer->Add(jogCard, wxGBPosition(0, 1), wxGBSpan(1, 1), wxALL | wxEXPAND, 2);
}

// The step choice is not copied to a member here; the control itself holds it, and only the banner
// is brought up to date.
void MyFrame::OnJogModeChoice(wxCommandEvent&) {
    UpdateJogModeBanner();
}

void MyFrame::OnJogSpeedReset(wxCommandEvent&) {
    // Set before the call: ShowJogOverride takes no argument, so the new value has to be in the
    // member first.
    jogOverridePct = 100;
    ShowJogOverride();
}

// Carries the slider's value to the member, then to the hidden entry, so the three agree; at 70
// the entry reads "70%". ChangeValue raises no text event, unlike SetValue, so this update does
// not come back as if it had been typed.
void MyFrame::OnJogOverrideChanged(wxCommandEvent&) {
    jogOverridePct = jogOverrideSlider->GetValue();
    if (jogPctEntry) jogPctEntry->ChangeValue(wxString::Format("%d%%", jogOverridePct));
}

// Fits the button pictures to the card: lay out, derive a glyph width from the slider's width,
// redraw, lay out again. The layouts resize the card's children, and size events do not travel up
// to the parent, so they do not start this handler again.
void MyFrame::OnJogPanelResized(wxSizeEvent& event) {
    event.Skip();  // the toolkit's own size handling runs too
    // Size events can arrive while the panel is still incomplete; there is nothing to measure or
    // redraw then.
    if (!jogOverrideSlider || jogButtonGlyphs.empty()) return;
    // The card lays its children out for the new size first: until then the slider still has
    // the width of the previous size.
    jogCard->Layout();
    const std::optional<int> width = JogGlyphWidthFor(jogOverrideSlider->GetSize().x, jogGlyphWidth);
    // No value means the present width stays, which spares redrawing every button on each small
    // change of size.
    if (!width) return;
    jogGlyphWidth = *width;
    for (const JogButtonGlyph& glyph : jogButtonGlyphs) {
        if (!glyph.button) continue;
        // Draws the glyph anew from its saved colour, kind and caption, as scaling the old bitmap
        // would blur it.
        glyph.button->SetBitmap(
            DrawIconBitmap(jogPanelColour, glyph.face, glyph.kind, jogGlyphWidth, glyph.caption));
        glyph.button->SetBitmapPosition(wxLEFT);
    }
    // The new bitmaps may change the buttons' best sizes, so the children are placed once more.
    jogCard->Layout();
}

double MyFrame::GetThcSetPoint() const {
    return controllerConfig.thcSetpointV;
}

// Zero, negative values and those ToConfigFloat gives no result for are dropped, and the former
// set point stays. Storing does not send: ApplyThcSetPoint must follow for the board to learn of
// it.
void MyFrame::SetThcSetPoint(double volts) {
    if (volts <= 0) return;
    if (const std::optional<float> value = ToConfigFloat(volts)) controllerConfig.thcSetpointV = *value;
}

// Sends the whole controllerConfig, not the set point alone, so other changes waiting in it go out
// too. While disconnected nothing is sent and the value just stays in the configuration.
void MyFrame::ApplyThcSetPoint() {
    if (session.connected.load()) session.client.SendSetConfig(controllerConfig);
}

double MyFrame::GetCutOffset() const {
    return settings.torchOffsetMm;
}

// Stores the number as it comes, in mm; a limit has to be applied before the call.
void MyFrame::SetCutOffset(double mm) {
    settings.torchOffsetMm = mm;
}

// The number passes unscaled both here and in the setter: 500 in the entry is held as 500 in
// torchTimeS. Scaling only one of the two would change the value on every step.
double MyFrame::GetPierceTimeMs() const {
    return settings.torchTimeS;
}

void MyFrame::SetPierceTimeMs(double ms) {
    settings.torchTimeS = ms;
}
