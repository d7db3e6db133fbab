// The THC tab of the main notebook: the torch-height status (written by the THC view on every
// status) and the THC parameters of the configuration block with the arc monitor's voltage limit,
// applied by the page's Apply button (group 1002). Built once by the constructor on the UI thread,
// after the settings tab; the entries get the defaults here and the loaded values from
// RefreshSettingsControls. The step buttons only change the text: nothing is stored or sent
// before Apply. The page's texts are fixed Spanish texts, except the Apply button's.
#include <wx/aui/auibook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <vector>

#include "core/DisplayUnits.h"
#include "core/UiTexts.h"
#include "job/MyFrame.h"
#include "job/logic/SettingsGroups.h"
#include "ui/FlatButton.h"
#include "ui/RoundedCard.h"
#include "ui/RoundedEntry.h"
#include "ui/RoundedStaticBox.h"
#include "ui/TabColorTag.h"
#include "ui/Theme.h"
#include "ui/logic/ThcStep.h"

namespace {

const wxColour kEvenRowText(31, 42, 55);
const wxColour kOddRowText(7, 42, 84);

void StepThcEntry(RoundedEntry* entry, const ThcStepRule& rule, int direction) {
    entry->SetTextAndUpdate(SteppedThcText(entry->GetLabel(), rule, direction));
}

// The rows of the settings grid: two rows of four cells on each line, alternating text colours.
class ThcRows {
public:
    ThcRows(wxWindow* parent, wxFlexGridSizer* grid, std::vector<UnitLabel>& unitLabels)
        : parent_(parent), grid_(grid), unitLabels_(unitLabels) {}

    RoundedEntry* AddEntryRow(const wxString& label) {
        const wxColour colour = NextColour();
        grid_->Add(RowLabel(label, colour), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 5);
        grid_->Add(0, 0);
        RoundedEntry* entry = RowEntry(colour);
        grid_->Add(entry, 0, wxALIGN_CENTER_VERTICAL);
        grid_->Add(0, 0);
        return entry;
    }

    // `label` is shown as it is, or, for a length, with the unit name for its "%s" (and the label
    // follows the unit with the other unit labels).
    RoundedEntry* AddStepRow(const wxString& label, const ThcStepRule& rule) {
        const wxColour colour = NextColour();
        wxString text = label;
        if (rule.length) text.Replace(wxT("%s"), UnitName());
        wxStaticText* labelText = RowLabel(text, colour);
        if (rule.length) unitLabels_.push_back({labelText, label});
        grid_->Add(labelText, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 5);
        auto* minus = StepButton(wxT("-"));
        auto* plus = StepButton(wxT("+"));
        RoundedEntry* entry = RowEntry(colour);
        grid_->Add(minus, 0, wxALIGN_CENTER_VERTICAL);
        grid_->Add(entry, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 3);
        grid_->Add(plus, 0, wxALIGN_CENTER_VERTICAL);
        minus->Bind(wxEVT_BUTTON, [entry, rule](wxCommandEvent&) { StepThcEntry(entry, rule, -1); });
        plus->Bind(wxEVT_BUTTON, [entry, rule](wxCommandEvent&) { StepThcEntry(entry, rule, +1); });
        return entry;
    }

private:
    wxColour NextColour() { return row_++ % 2 == 0 ? kEvenRowText : kOddRowText; }

    wxStaticText* RowLabel(const wxString& text, const wxColour& colour) {
        auto* label =
            new wxStaticText(parent_, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, wxT("staticText"));
        label->SetForegroundColour(colour);
        return label;
    }

    RoundedEntry* RowEntry(const wxColour& colour) {
        auto* entry = new RoundedEntry(parent_, wxID_ANY, wxEmptyString, wxSize(74, 30));
        entry->GetTextCtrl()->SetForegroundColour(colour);
        entry->GetTextCtrl()->Refresh();
        return entry;
    }

    FlatButton* StepButton(const wxString& label) {
        auto* button = new FlatButton(parent_, wxID_ANY, label);
        button->SetSecondary();
        button->SetMinSize(wxSize(28, 30));
        return button;
    }

    wxWindow* parent_;
    wxFlexGridSizer* grid_;
    std::vector<UnitLabel>& unitLabels_;
    int row_ = 0;
};

}  // namespace

void MyFrame::BuildThcTab() {
    auto* page = new wxScrolledWindow(mainNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxVSCROLL | wxTAB_TRAVERSAL, wxT("panel"));
    page->SetScrollRate(15, 15);
    SetTabColour(page);
    page->SetBackgroundColour(ThemeWhite);
    thcPage = page;

    auto* card = new RoundedCard(page, ThemeSectionFill, ThemeBorder, 10, 1);
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    pageSizer->Add(card, 0, wxALL | wxEXPAND, 6);
    auto* cardMain = new wxBoxSizer(wxVERTICAL);
    auto* cardOuter = new wxBoxSizer(wxVERTICAL);
    cardOuter->Add(cardMain, 1, wxALL | wxEXPAND, 6);
    card->SetSizer(cardOuter);

    RoundedStaticBox* statusBox = MakeSectionBox(card, wxT("Estado"));
    wxBoxSizer* status = statusBox->CreateContentSizer(wxVERTICAL);
    cardMain->Add(statusBox, 0, wxALL | wxEXPAND, 3);
    // Sized by the THC view, not on every new reading (see RefreshThcPanel).
    thcVoltageLabel = new wxStaticText(statusBox, wxID_ANY, wxT("--- V"), wxDefaultPosition, wxDefaultSize,
                                       wxST_NO_AUTORESIZE, wxT("staticText"));
    wxFont voltageFont = thcVoltageLabel->GetFont();
    voltageFont.SetPointSize(voltageFont.GetPointSize() + 6);
    voltageFont.SetWeight(wxFONTWEIGHT_BOLD);
    thcVoltageLabel->SetFont(voltageFont);
    // Sized for the larger font: the toolkit keeps the size of the font it was made in.
    thcVoltageLabel->SetMinSize(thcVoltageLabel->GetTextExtent(thcVoltageLabel->GetLabel()));
    status->Add(thcVoltageLabel, 0, wxLEFT | wxTOP, 6);
    thcVdStatusLabel =
        new wxStaticText(statusBox, wxID_ANY, wxString::FromUTF8("Sin recepción de la placa VD"),
                         wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    status->Add(thcVdStatusLabel, 0, wxLEFT | wxBOTTOM, 6);

    RoundedStaticBox* settingsBox = MakeSectionBox(card, wxT("Ajustes THC"));
    wxBoxSizer* section = settingsBox->CreateContentSizer(wxVERTICAL);
    cardMain->Add(settingsBox, 0, wxALL | wxEXPAND, 3);
    auto* grid = new wxFlexGridSizer(8, 4, 14);
    section->Add(grid, 0, wxALL | wxEXPAND, 4);

    ThcRows rows(settingsBox, grid, unitLabels);
    thcDeadbandEntry = rows.AddEntryRow(wxT("Banda muerta (V)"));
    thcKpEntry =
        rows.AddStepRow(wxString::FromUTF8("Velocidad de corrección (%s/s/V)"), {0.05, 3, 0, 5, true});
    thcDivFactorEntry = rows.AddEntryRow(wxString::FromUTF8("Calibración VD"));
    thcAntiDiveEntry = rows.AddEntryRow(wxT("Anti-dive (% del avance)"));
    thcDelayEntry = rows.AddEntryRow(wxString::FromUTF8("Retardo activación THC (ms)"));
    thcMaxVarcEntry = rows.AddStepRow(wxString::FromUTF8("Varc máx (% setpoint)"), {5, 0, 120, 300, false});

    btnApplyThc = new FlatButton(settingsBox, kGroupThc, Tr(wxT("button.apply")));
    btnApplyThc->SetBackgroundColour(ThemeAccentBlue);
    btnApplyThc->Bind(wxEVT_BUTTON, &MyFrame::OnBtnApplyGroup, this);
    auto* applyRow = new wxBoxSizer(wxHORIZONTAL);
    applyRow->AddStretchSpacer(1);
    applyRow->Add(btnApplyThc, 0, wxALL, 5);
    section->Add(applyRow, 0, wxEXPAND);

    const ThcTexts texts = FormatThcFields(ThcFieldsOf(controllerConfig, settings.maxVarcPct));
    thcDeadbandEntry->SetTextAndUpdate(texts.deadband);
    thcKpEntry->SetTextAndUpdate(texts.kp);
    thcDivFactorEntry->SetTextAndUpdate(texts.divFactor);
    thcAntiDiveEntry->SetTextAndUpdate(texts.antiDive);
    thcDelayEntry->SetTextAndUpdate(texts.delay);
    thcMaxVarcEntry->SetTextAndUpdate(texts.maxVarc);

    page->SetSizer(pageSizer);
    page->FitInside();
    page->Layout();
    AddNotebookPage(thcPage, wxT("THC"));
}
