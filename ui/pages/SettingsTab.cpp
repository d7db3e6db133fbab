// The settings tab of the main notebook: every operator setting, on three scrolling pages
// (General, Remotes, Firmware). Built once by the constructor on the UI thread, before the THC
// tab; the first values are the constructor's defaults and RefreshSettingsControls overwrites
// them once the settings are loaded. The page-local handlers are bound here; the axis and input
// choices and the four Apply buttons (997, 998, 1001, 999) are bound by the constructor.
#include <wx/aui/auibook.h>
#include <wx/aui/dockart.h>
#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <functional>

#include "core/DisplayUnits.h"
#include "core/SettingsFile.h"
#include "core/UiTexts.h"
#include "job/MyFrame.h"
#include "job/logic/SettingsGroups.h"
#include "link/Ipv4Text.h"
#include "ui/ColoredTabArt.h"
#include "ui/DefaultAttributesMemo.h"
#include "ui/FlatButton.h"
#include "ui/PendantOutline.h"
#include "ui/RoundedCard.h"
#include "ui/RoundedChoice.h"
#include "ui/RoundedEntry.h"
#include "ui/RoundedStaticBox.h"
#include "ui/ScrollBarsShown.h"
#include "ui/TabColorTag.h"
#include "ui/Theme.h"
#include "ui/logic/SettingsEntries.h"

namespace {

constexpr int kCentreV = wxALIGN_CENTER_VERTICAL;

// The pages scroll both ways: at the window's default size the General page is wider than the
// window, and every control must stay within reach.
wxScrolledWindow* MakeSettingsPage(wxWindow* book) {
    auto* page = new wxScrolledWindow(book, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxVSCROLL | wxHSCROLL | wxTAB_TRAVERSAL, wxT("panel"));
    // Both directions need a step above zero: a wxScrolledWindow does not scroll in a direction
    // whose rate is 0.
    page->SetScrollRate(15, 15);
    // The General page is wider than the window at its default size.
    KeepScrollBarsShown(page);
    page->SetBackgroundColour(ThemeWhite);
    SetTabColour(page);
    return page;
}

// One card per page. The section boxes are created as its children, so they are laid out by the
// sizer that assemble gives it.
RoundedCard* MakeSettingsCard(wxWindow* page) {
    return new RoundedCard(page, ThemeSectionFill, ThemeBorder, 10, 1);
}

// The parent window owns the label, as it does the controls of the helpers below; the caller still
// has to add it to a sizer.
wxStaticText* Label(wxWindow* parent, const wxString& text) {
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, wxT("staticText"));
}

// The size is a starting point: a caller that expects longer texts follows up with SetWidestText.
RoundedEntry* Entry(wxWindow* parent, const wxSize& size, const wxString& value = wxString()) {
    auto* entry = new RoundedEntry(parent, wxID_ANY, value, size);
    entry->SetBackgroundColour(ThemeWhite);
    return entry;
}

// The order of the items is part of the contract, since handlers work with the selected index.
// Nothing is selected here.
RoundedChoice* Choice(wxWindow* parent, wxWindowID id, const wxSize& size,
                      std::initializer_list<wxString> items) {
    auto* choice = new RoundedChoice(parent, id, size);
    for (const wxString& item : items) choice->Append(item);
    choice->SetBackgroundColour(ThemeWhite);
    return choice;
}

// The id is the number of the settings group the button applies, and the constructor's bindings
// rely on it.
FlatButton* ApplyButton(wxWindow* parent, wxWindowID id) {
    auto* button = new FlatButton(parent, id, Tr(wxT("button.apply")));
    button->SetBackgroundColour(ThemeAccentBlue);
    return button;
}

// Works on a copy, so the caller can still register the untouched format in unitLabels for
// RefreshUnitFields. A text without %s comes back unchanged.
wxString WithUnit(const wxString& format) {
    wxString text = format;
    text.Replace(wxT("%s"), UnitName());
    return text;
}

// Setting the value of a wxCheckBox from code emits no event, so the starting state runs no
// handler.
wxCheckBox* CheckBox(wxWindow* parent, const wxString& label, bool value) {
    auto* box = new wxCheckBox(parent, wxID_ANY, label);
    box->SetValue(value);
    return box;
}

// Every keystroke whose text reads as a length in the row's range commits it.
void OnNumberRowEntered(RoundedEntry* entry, LengthRange range, const std::function<void(double)>& setter) {
    // The setter gets millimetres. When the text does not read or lies outside the range the
    // setter is not called, so the last accepted value stays while the operator is still typing.
    if (const std::optional<double> mm = ReadLengthEntry(entry->GetLabel(), range)) setter(*mm);
}

// Takes the key of a text, not the text itself: the translation happens here.
FlatButton* BackupButton(wxWindow* parent, const wxString& key) {
    auto* button = new FlatButton(parent, wxID_ANY, Tr(key), wxDefaultPosition, wxSize(120, 30));
    button->SetBackgroundColour(ThemeAccentBlue);
    button->SetForegroundColour(*wxWHITE);
    return button;
}

}  // namespace

// Creates the book and its pages first, then each section with its controls, and then the sizers
// that join sections, cards and pages. Handlers are bound near the end and the finished panel is
// added to the main notebook last. It needs mainNotebook and the default values of settings and
// controllerConfig. It must run once: every run appends its labels to unitLabels and overwrites
// the control pointers that the handlers use.
void MyFrame::BuildSettingsTab() {
    settingsPanel = new wxPanel(mainNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTAB_TRAVERSAL | wxBORDER_NONE, wxT("panel"));
    settingsPanel->SetBackgroundColour(ThemeWhite);
    SetTabColour(settingsPanel);

    auto* settingsBook = new DefaultAttributesMemo<wxAuiNotebook>(
        settingsPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_NB_TOP | wxBORDER_NONE);
    // Without this metric at 0 the book would draw a border around its pages.
    settingsBook->GetAuiManager().GetArtProvider()->SetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE, 0);
    // The notebook takes ownership of the art provider, so nothing here deletes it.
    settingsBook->SetArtProvider(new ColoredTabArt(ThemeWhite, 12, 0));
    settingsBook->SetBackgroundColour(ThemeWhite);

    // The pages are children of the book from the start, but become tabs with the AddPage calls
    // further down, once their content is complete.
    wxScrolledWindow* generalPage = MakeSettingsPage(settingsBook);
    wxScrolledWindow* remotesPage = MakeSettingsPage(settingsBook);
    wxScrolledWindow* firmwarePage = MakeSettingsPage(settingsBook);
    RoundedCard* generalCard = MakeSettingsCard(generalPage);
    RoundedCard* firmwareCard = MakeSettingsCard(firmwarePage);
    RoundedCard* remotesCard = MakeSettingsCard(remotesPage);
    // The Remotes and Firmware pages stack their sections in one column; the General page uses a
    // grid with two columns instead.
    auto* firmwareSections = new wxBoxSizer(wxVERTICAL);
    auto* remotesSections = new wxBoxSizer(wxVERTICAL);

    auto* generalGrid = new wxGridBagSizer(5, 5);
    generalGrid->SetFlexibleDirection(wxBOTH);
    generalGrid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    auto* leftColumn = new wxBoxSizer(wxVERTICAL);
    auto* rightColumn = new wxBoxSizer(wxVERTICAL);

    // ---- General
    {
        // The controls of a section are children of its box, while their layout goes into the
        // sizer the box hands out. The other sections follow the same pattern.
        RoundedStaticBox* box = MakeSectionBox(generalCard, Tr(wxT("settings.general")));
        wxBoxSizer* section = box->CreateContentSizer(wxVERTICAL);
        auto* row1 = new wxBoxSizer(wxHORIZONTAL);
        row1->Add(Label(box, Tr(wxT("settings.working_units"))), 0, wxALL | kCentreV, 5);
        // OnUnitsChanged takes index 1 as inches, so the order must stay.
        unitsChoice = Choice(box, wxID_ANY, wxSize(95, 30), {wxT("mm"), Tr(wxT("units.inches"))});
        row1->Add(unitsChoice, 0, wxALL | kCentreV, 5);
        row1->Add(Label(box, wxT("Torch Off delay (s)")), 0, wxLEFT | kCentreV, 18);
        // The starting text is rounded to one decimal, but the rounding does not reach the
        // setting, because the handler that reads the entry is bound after construction.
        torchOffDelayEntry = new RoundedEntry(
            box, wxID_ANY, wxString::Format("%.1f", settings.torchOffDelayS.load()), wxSize(52, 30));
        row1->Add(torchOffDelayEntry, 0, wxALL | kCentreV, 5);
        // This flag and the macro editor's are fetched by their own read functions while the tab
        // is built, not taken from the settings mirror.
        logsTabCheck = CheckBox(box, wxT("Tab Logs"), ReadLogsTabEnabled());
        row1->Add(logsTabCheck, 0, wxLEFT | kCentreV, 18);
        macroEditorCheck = CheckBox(box, wxT("Editor macros"), ReadSettingsFlag(wxT("/UI/MacroEditor")));
        row1->Add(macroEditorCheck, 0, wxLEFT | kCentreV, 12);
        // The spacer takes the spare width and pushes the language choice to the right edge. It
        // works because the row is added to the section with wxEXPAND.
        row1->AddStretchSpacer(1);
        row1->Add(Label(box, Tr(wxT("settings.application_language"))), 0, wxALL | kCentreV, 5);
        // The positions 0, 1 and 2 are the values OnLanguageChanged stores, so a new language goes
        // at the end and needs a change there too. The names are not translated, so each language
        // reads the same whichever one is running. FromUTF8 keeps the accented letters independent
        // of the compiler's source character set.
        languageChoice =
            Choice(box, wxID_ANY, wxSize(110, 30),
                   {wxT("English"), wxString::FromUTF8("Español"), wxString::FromUTF8("Français")});
        row1->Add(languageChoice, 0, wxALL | kCentreV, 5);
        section->Add(row1, 0, wxEXPAND);

        auto* row2 = new wxBoxSizer(wxHORIZONTAL);
        row2->Add(Label(box, Tr(wxT("settings.config_backup"))), 0, wxALL | kCentreV, 5);
        FlatButton* exportButton = BackupButton(box, wxT("button.export_config"));
        FlatButton* importButton = BackupButton(box, wxT("button.import_config"));
        row2->Add(exportButton, 0, wxALL | kCentreV, 5);
        row2->Add(importButton, 0, wxALL | kCentreV, 5);
        // The lambdas hold the frame's pointer. The buttons are its descendants and are destroyed
        // with it, so the pointer stays valid for as long as they can send events.
        exportButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ExportConfig(); });
        importButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ImportConfig(); });
        section->Add(row2, 0, wxEXPAND);

        auto* holder = new wxBoxSizer(wxHORIZONTAL);
        holder->Add(box, 1, wxEXPAND);
        // Row 0 spans both grid columns; the left and right columns go below it in row 1.
        generalGrid->Add(holder, wxGBPosition(0, 0), wxGBSpan(1, 2), wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    }

    // ---- connectivity
    {
        RoundedStaticBox* box = MakeSectionBox(generalCard, Tr(wxT("settings.connectivity")));
        wxBoxSizer* section = box->CreateContentSizer(wxVERTICAL);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(Label(box, Tr(wxT("settings.controller_ip"))), 0, wxLEFT | kCentreV, 5);
        // The address is stored as a number and shown as dotted text. Editing it changes nothing
        // by itself: the group waits for its Apply button.
        ipEntry = Entry(box, wxSize(108, 30), wxString::FromUTF8(IpToText(controllerConfig.ipAddress)));
        // The entries' sizes suit narrower fonts than this platform's: each grows until its widest
        // text shows whole (in inches a length carries two more decimals).
        ipEntry->SetWidestText(wxT("000.000.000.000"));
        row->Add(ipEntry, 0, wxALL, 5);
        row->Add(Label(box, Tr(wxT("settings.port"))), 0, wxLEFT | kCentreV, 5);
        // The braces widen the port to the unsigned that %u expects and would refuse to compile if
        // the conversion could lose digits.
        portEntry = Entry(box, wxSize(60, 30), wxString::Format("%u", unsigned{controllerConfig.port}));
        // The highest port number there is, so every valid port fits.
        portEntry->SetWidestText(wxT("65535"));
        row->Add(portEntry, 0, wxALL, 5);
        row->AddStretchSpacer(1);
        btnApplyConnectivity = ApplyButton(box, kGroupConnectivity);
        row->Add(btnApplyConnectivity, 0, wxALL, 5);
        section->Add(row, 0, wxEXPAND);
        leftColumn->Add(box, 0, wxEXPAND | wxALL, 5);
    }

    // ---- axis settings
    {
        RoundedStaticBox* box = MakeSectionBox(generalCard, Tr(wxT("settings.axis_settings")));
        wxBoxSizer* section = box->CreateContentSizer(wxHORIZONTAL);
        auto* grid = new wxGridBagSizer(5, 5);
        // Row 0 of this grid holds the captions and row 1 the controls below them. The lambda adds
        // to the grid of this block, and the A axis section has its own.
        const auto cell = [&](wxWindow* control, int row, int column) {
            grid->Add(control, wxGBPosition(row, column), wxGBSpan(1, 1), wxALL | kCentreV, 5);
        };
        // Index 0 is X. The entries and the direction check box start with its values;
        // OnAxisChoice replaces them when another axis is picked.
        const AxisLimits x = AxisLimitsOf(controllerConfig, 0);
        cell(Label(box, Tr(wxT("settings.axis"))), 0, 0);
        // OnAxisChoice compares the chosen text with these letters, so they must not be translated
        // or decorated.
        axisChoice = Choice(box, wxID_ANY, wxSize(85, 30), {wxT("X"), wxT("Y"), wxT("Z")});
        cell(axisChoice, 1, 0);
        // In inch display the entry holds steps per inch: the label must say so.
        auto* stepsLabel = Label(box, WithUnit(Tr(wxT("settings.pulses_per_mm"))));
        // Registers the format with its %s still in place, not the finished text;
        // RefreshUnitFields could not change the unit otherwise.
        unitLabels.push_back({stepsLabel, Tr(wxT("settings.pulses_per_mm"))});
        cell(stepsLabel, 0, 1);
        // The first text is the plain value per millimetre. Later texts go through
        // FormatAxisLimits in OnAxisChoice.
        stepsPerMmEntry = Entry(box, wxSize(70, 30), wxString::Format("%.3f", double{x.stepsPerMm}));
        stepsPerMmEntry->SetWidestText(wxT("00000.000"));
        cell(stepsPerMmEntry, 1, 1);
        cell(Label(box, Tr(wxT("settings.max_speed"))), 0, 2);
        maxSpeedEntry = Entry(box, wxSize(85, 30), wxString::Format("%.1f", double{x.maxSpeedMmMin}));
        maxSpeedEntry->SetWidestText(wxT("00000.000"));
        cell(maxSpeedEntry, 1, 2);
        cell(Label(box, Tr(wxT("settings.max_accel"))), 0, 3);
        maxAccelEntry = Entry(box, wxSize(70, 30), wxString::Format("%.1f", double{x.maxAccelMmS2}));
        maxAccelEntry->SetWidestText(wxT("0000.000"));
        cell(maxAccelEntry, 1, 3);
        // Reads the X flag directly, to match the X values in the entries. It sits in row 1
        // without a caption above it, since the box carries its own.
        axisInvertedCheck =
            CheckBox(box, wxGetTranslation(wxT("Inverted")), controllerConfig.xDirInverted != 0);
        cell(axisInvertedCheck, 1, 4);
        section->Add(grid, 0, kCentreV);
        section->AddStretchSpacer(1);
        btnApplyAxes = ApplyButton(box, kGroupAxes);
        section->Add(btnApplyAxes, 0, wxALL | kCentreV, 5);
        leftColumn->Add(box, 0, wxEXPAND | wxALL, 5);
    }

    // ---- A axis
    {
        // Kept as a member because EnableAxisAControls walks its children: a control meant to be
        // greyed with the axis must have this box as its direct parent.
        axisABox = MakeSectionBox(generalCard, wxT("Eje A"));
        wxBoxSizer* section = axisABox->CreateContentSizer(wxHORIZONTAL);
        auto* grid = new wxGridBagSizer(4, 6);
        const auto cell = [&](wxWindow* control, int row, int column) {
            grid->Add(control, wxGBPosition(row, column), wxGBSpan(1, 1), wxALL | kCentreV, 4);
        };
        // The captions start at column 1, because column 0 belongs to the slave check box. They
        // are in degrees, so they are not registered in unitLabels and stay the same in inch
        // display.
        cell(Label(axisABox, wxT("Pasos/deg:")), 0, 1);
        cell(Label(axisABox, wxT("deg/min:")), 0, 2);
        cell(Label(axisABox, wxT("deg/s2:")), 0, 3);
        // Any value other than 0 in aSlaveOf counts as slaved.
        aSlaveCheck = CheckBox(axisABox, wxT("Esclavo de X"), controllerConfig.aSlaveOf != 0);
        cell(aSlaveCheck, 1, 0);
        // This entry and the next two start empty, unlike those of the X, Y and Z section, which
        // show the defaults at once.
        aStepsPerDegEntry = Entry(axisABox, wxSize(65, 30));
        aStepsPerDegEntry->SetWidestText(wxT("000.000"));
        cell(aStepsPerDegEntry, 1, 1);
        aMaxSpeedEntry = Entry(axisABox, wxSize(70, 30));
        aMaxSpeedEntry->SetWidestText(wxT("00000.0"));
        cell(aMaxSpeedEntry, 1, 2);
        aMaxAccelEntry = Entry(axisABox, wxSize(65, 30));
        aMaxAccelEntry->SetWidestText(wxT("00000.0"));
        cell(aMaxAccelEntry, 1, 3);
        aDirInvertCheck = CheckBox(axisABox, wxT("Invertir dir."), false);
        cell(aDirInvertCheck, 1, 4);
        section->Add(grid, 0, kCentreV);
        section->AddStretchSpacer(1);
        btnApplyAxisA = ApplyButton(axisABox, kGroupAxisA);
        section->Add(btnApplyAxisA, 0, wxALL | kCentreV, 5);
        leftColumn->Add(axisABox, 0, wxEXPAND | wxALL, 5);
    }

    // ---- inputs
    {
        RoundedStaticBox* box = MakeSectionBox(generalCard, Tr(wxT("settings.inputs")));
        wxBoxSizer* section = box->CreateContentSizer(wxHORIZONTAL);
        auto* grid = new wxGridBagSizer(5, 5);
        // The choice has the same id as the Apply button of its section. They send different event
        // types, so a binding by id must also name the right type. The selected index goes to
        // InputSwitchesOf, which ties the order of the items to it.
        inputChoice = Choice(box, kGroupInputs, wxSize(110, 30),
                             {Tr(wxT("choice.input.limits")), Tr(wxT("choice.input.probe")),
                              Tr(wxT("choice.input.estop")), Tr(wxT("choice.input.arc_ok"))});
        grid->Add(inputChoice, wxGBPosition(0, 0), wxGBSpan(1, 1), wxALL, 5);
        // The two check boxes start with the X limit switches, which belong to the first item of
        // the list; OnInputChoice refills them for the selected input.
        inputEnabledCheck = CheckBox(box, Tr(wxT("settings.enabled")), controllerConfig.xLimitEnabled != 0);
        grid->Add(inputEnabledCheck, wxGBPosition(0, 1), wxGBSpan(1, 1), wxALL, 10);
        inputInvertedCheck =
            CheckBox(box, Tr(wxT("settings.inverted")), controllerConfig.xLimitInverted != 0);
        grid->Add(inputInvertedCheck, wxGBPosition(0, 2), wxGBSpan(1, 1), wxALL, 10);
        section->Add(grid, 0, kCentreV);
        section->AddStretchSpacer(1);
        btnApplyInputs = ApplyButton(box, kGroupInputs);
        section->Add(btnApplyInputs, 0, wxALL | kCentreV, 5);
        rightColumn->Add(box, 0, wxEXPAND | wxALL, 5);
    }

    // ---- motion parameters
    {
        RoundedStaticBox* box = MakeSectionBox(generalCard, Tr(wxT("settings.parameters")));
        wxBoxSizer* section = box->CreateContentSizer(wxHORIZONTAL);
        auto* grid = new wxGridBagSizer(5, 5);
        // Held in a variable because it is used twice: with the unit filled in for the label, and
        // as it stands for unitLabels.
        const wxString junctionFormat = wxT("Junction dev. (%s)");
        auto* junctionLabel = Label(box, WithUnit(junctionFormat));
        unitLabels.push_back({junctionLabel, junctionFormat});
        grid->Add(junctionLabel, wxGBPosition(0, 0), wxGBSpan(1, 1), wxALL | kCentreV, 5);
        junctionDevEntry = Entry(box, wxSize(55, 30), FormatLength(3, settings.junctionDeviationMm));
        // Three decimals in millimetres become five in inches, and this is the longer form.
        junctionDevEntry->SetWidestText(wxT("0.00000"));
        grid->Add(junctionDevEntry, wxGBPosition(0, 1), wxGBSpan(1, 1), wxALL, 5);
        const wxString jerkFormat = wxT("Jerk (%s/s3)");
        // The check box doubles as the caption of the jerk entry beside it, so it carries the unit
        // and is registered in unitLabels like a label.
        sCurveCheck = CheckBox(box, WithUnit(jerkFormat), settings.sCurveEnabled);
        unitLabels.push_back({sCurveCheck, jerkFormat});
        grid->Add(sCurveCheck, wxGBPosition(0, 2), wxGBSpan(1, 1), wxLEFT | wxRIGHT | kCentreV, 6);
        jerkEntry = Entry(box, wxSize(55, 30), FormatLength(0, settings.jerkMaxMmS3));
        // The jerk has no decimals in millimetres and two in inches, so the width allows for both
        // forms.
        jerkEntry->SetWidestText(wxT("00000.00"));
        grid->Add(jerkEntry, wxGBPosition(0, 3), wxGBSpan(1, 1), wxALL, 5);
        section->Add(grid, 1, wxEXPAND);
        rightColumn->Add(box, 0, wxEXPAND | wxALL, 5);
    }

    // ---- Z cut parameters
    {
        RoundedStaticBox* box = MakeSectionBox(generalCard, Tr(wxT("settings.z_cut_params")));
        wxBoxSizer* section = box->CreateContentSizer(wxVERTICAL);
        // Four columns with gaps of 6 and 10 pixels, so each line takes two label and entry pairs.
        // With three number rows, the recut margin goes alone on the second line.
        auto* grid = new wxFlexGridSizer(4, 6, 10);
        // Builds one pair: a label registered for unit changes and an entry that commits through
        // the setter. The member is passed as a reference to the pointer, because the new entry
        // has to be stored in the frame for RefreshUnitFields to find it.
        const auto AddNumberRow = [&](const wxString& format, RoundedEntry*& member, double valueMm,
                                      LengthRange range, std::function<void(double)> setter) {
            auto* label = Label(box, WithUnit(format));
            unitLabels.push_back({label, format});
            grid->Add(label, 0, wxLEFT | kCentreV, 4);
            auto* entry = Entry(box, wxSize(55, 30), FormatLength(1, valueMm));
            // Leaves room for a minus sign, which the pierce height can have, and for the three
            // decimals of the inch form.
            entry->SetWidestText(wxT("-00.000"));
            member = entry;
            // Everything is captured by value: the handler runs long after this lambda has
            // returned, when its parameters no longer exist.
            entry->Bind(wxEVT_TEXT, [entry, range, setter](wxCommandEvent&) {
                OnNumberRowEntered(entry, range, setter);
            });
            grid->Add(entry, 0, wxRIGHT | kCentreV, 8);
        };
        // The setters capture just the frame and write the mirror in millimetres. They do not
        // publish planner limits, unlike the handlers for junction deviation and jerk.
        const auto SetSafeZ = [this](double mm) { settings.safeZMm = mm; };
        const auto SetPierceHeight = [this](double mm) { settings.pierceHeightMm = mm; };
        const auto SetRecutMargin = [this](double mm) { settings.recutMarginMm = mm; };
        // The range is strict: a typed 0 is ignored and the previous height stays in the settings,
        // although the entry shows the 0.
        AddNumberRow(wxT("Safe Z (%s)"), safeZEntry, settings.safeZMm, LengthRange::Positive, SetSafeZ);
        // The pierce height may lie below the work.
        AddNumberRow(wxT("Pierce height (%s)"), pierceHeightEntry, settings.pierceHeightMm, LengthRange::Any,
                     SetPierceHeight);
        // Here 0 is accepted, meaning no margin, while a negative value is ignored.
        AddNumberRow(wxT("Recut margen (%s)"), recutMarginEntry, settings.recutMarginMm,
                     LengthRange::NonNegative, SetRecutMargin);
        section->Add(grid, 0, wxALL, 5);
        touchOffCheck = CheckBox(box, Tr(wxT("settings.probe_enabled")), settings.m3TouchOff);
        section->Add(touchOffCheck, 0, wxLEFT | wxRIGHT | wxBOTTOM, 9);
        rightColumn->Add(box, 0, wxEXPAND | wxALL, 5);
    }

    generalGrid->Add(leftColumn, wxGBPosition(1, 0), wxGBSpan(1, 1), wxEXPAND);
    generalGrid->Add(rightColumn, wxGBPosition(1, 1), wxGBSpan(1, 1), wxEXPAND);
    // Both columns get the same weight, so they share the spare width equally.
    generalGrid->AddGrowableCol(0, 1);
    generalGrid->AddGrowableCol(1, 1);

    // ---- keyboard jog (Remotes page)
    {
        RoundedStaticBox* box = MakeSectionBox(remotesCard, Tr(wxT("settings.keyboard_jog")));
        // White instead of the card's fill, the same colour as the side panel created further
        // down.
        box->SetBackgroundColour(ThemeWhite);
        wxBoxSizer* section = box->CreateContentSizer(wxVERTICAL);
        section->Add(Label(box, Tr(wxT("settings.keyboard_jog_hint"))), 0, wxLEFT | wxTOP, 8);
        section->AddSpacer(4);
        auto* typeRow = new wxBoxSizer(wxHORIZONTAL);
        typeRow->Add(Label(box, Tr(wxT("settings.remote_type"))), 0, wxRIGHT | kCentreV, 8);
        remoteTypeChoice = new RoundedChoice(box, wxID_ANY, wxSize(190, 30));
        // The position in this list is the value of settings.remoteType: 0 for the pendant, 1 for
        // the generic keyboard, 2 for the CNC remote. OnRemoteTypeChanged stores the index as it
        // is and BuildRemotesPage picks the layout by it, so the items must not be reordered.
        remoteTypeChoice->Append(wxT("XHC WHB02"));
        remoteTypeChoice->Append(Tr(wxT("settings.remote_generic_kbd")));
        remoteTypeChoice->Append(wxT("CNC remote"));
        // Done before the handler is bound, so showing the starting type cannot run
        // OnRemoteTypeChanged, which would reassign keys and save the settings.
        remoteTypeChoice->SetSelection(settings.remoteType);
        typeRow->Add(remoteTypeChoice, 0, kCentreV);
        section->Add(typeRow, 0, wxLEFT | wxTOP | wxBOTTOM, 10);
        auto* deviceRow = new wxBoxSizer(wxHORIZONTAL);
        remoteDeviceLabel = Label(box, wxEmptyString);
        deviceRow->Add(remoteDeviceLabel, 0, wxRIGHT | kCentreV, 10);
        section->Add(deviceRow, 0, wxLEFT | wxBOTTOM, 10);
        // The label was created empty and must exist by now; this call gives it its first text.
        UpdateRemoteDeviceLabel();
        auto* outlineRow = new wxBoxSizer(wxHORIZONTAL);
        pendantOutline = new PendantOutline(box);
        outlineRow->Add(pendantOutline, 0, wxRIGHT, 12);
        // A second holder beside the outline. BuildRemotesPage empties and hides it, yet returns
        // at once if it is null, so it has to be created all the same.
        remotesPanel = new wxPanel(box, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxTAB_TRAVERSAL | wxBORDER_NONE, wxT("panel"));
        remotesPanel->SetBackgroundColour(ThemeWhite);
        outlineRow->Add(remotesPanel, 0);
        section->Add(outlineRow, 0, wxALL, 10);
        remotesSections->Add(box, 0, wxEXPAND | wxALL, 5);
        remoteTypeChoice->Bind(wxEVT_CHOICE, &MyFrame::OnRemoteTypeChanged, this);
        // Needs both the outline and the side panel, so it comes after them. The page has no sizer
        // of its own at this point; its final size comes from the layout and FitInside calls at
        // the end.
        BuildRemotesPage();
    }

    // ---- firmware identity and update (Firmware page)
    {
        RoundedStaticBox* box = MakeSectionBox(firmwareCard, Tr(wxT("settings.fw_identity")));
        wxBoxSizer* section = box->CreateContentSizer(wxVERTICAL);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(Label(box, Tr(wxT("settings.serial_number"))), 0, wxLEFT | kCentreV, 5);
        // The dash stands in until a serial number is shown. The entry is read-only, as is the
        // version beside it, because both are for display.
        serialNumberEntry = Entry(box, wxSize(130, 30), wxT("-"));
        serialNumberEntry->MakeReadOnly();
        row->Add(serialNumberEntry, 0, wxALL, 5);
        row->Add(Label(box, Tr(wxT("settings.firmware"))), 0, wxLEFT | kCentreV, 16);
        firmwareVersionEntry = Entry(box, wxSize(58, 30), wxT("-"));
        firmwareVersionEntry->MakeReadOnly();
        row->Add(firmwareVersionEntry, 0, wxALL, 5);
        row->AddStretchSpacer(1);
        section->Add(row, 0, wxEXPAND);
        firmwareSections->Add(box, 0, wxEXPAND | wxALL, 5);
    }
    {
        RoundedStaticBox* box = MakeSectionBox(firmwareCard, Tr(wxT("settings.fw_update")));
        wxBoxSizer* section = box->CreateContentSizer(wxVERTICAL);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* help = Label(box, Tr(wxT("settings.fw_update_help")));
        help->SetForegroundColour(ThemeTextMuted);
        // The help text has the stretch factor, so it takes the spare width and the button stays
        // at the right.
        row->Add(help, 1, wxLEFT | wxRIGHT | kCentreV, 5);
        btnUpdateFirmware = new FlatButton(box, wxID_ANY, Tr(wxT("button.update_firmware")));
        btnUpdateFirmware->SetSecondary();
        row->Add(btnUpdateFirmware, 0, wxALL, 5);
        section->Add(row, 0, wxEXPAND | wxTOP, 4);
        firmwareSections->Add(box, 0, wxEXPAND | wxALL, 5);
    }

    // ---- page assembly
    const auto assemble = [](wxScrolledWindow* page, RoundedCard* card, wxSizer* content) {
        // Nests the content in the card and the card in the page, each with its own margin. The
        // card has stretch factor 0 on the vertical axis: it fills the width but is as tall as its
        // content, which lets the page scroll instead of squeezing the sections.
        auto* cardSizer = new wxBoxSizer(wxVERTICAL);
        cardSizer->Add(content, 1, wxEXPAND | wxALL, 8);
        card->SetSizer(cardSizer);
        auto* pageSizer = new wxBoxSizer(wxVERTICAL);
        pageSizer->Add(card, 0, wxEXPAND | wxALL, 8);
        page->SetSizer(pageSizer);
    };
    // Runs after all sections are in their sizers, and each window takes ownership of the sizer it
    // is given.
    assemble(generalPage, generalCard, generalGrid);
    assemble(remotesPage, remotesCard, remotesSections);
    assemble(firmwarePage, firmwareCard, firmwareSections);

    // General is the page selected at the start; the other two are added in the background.
    settingsBook->AddPage(generalPage, wxT("General"), true);
    settingsBook->AddPage(remotesPage, wxT("Remotes"), false);
    settingsBook->AddPage(firmwarePage, wxT("Firmware"), false);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    panelSizer->Add(settingsBook, 1, wxEXPAND);
    settingsPanel->SetSizer(panelSizer);
    // Gives the book its size inside the panel before the pages measure their content.
    settingsPanel->Layout();
    // Takes the scrollable area of each page from its sizer. Without it the scroll bars would not
    // know how far the content reaches.
    for (wxScrolledWindow* page : {generalPage, remotesPage, firmwarePage}) page->FitInside();

    // ---- page-local handlers
    unitsChoice->Bind(wxEVT_CHOICE, &MyFrame::OnUnitsChanged, this);
    // These bindings come after every control has its starting value, so filling the tab triggers
    // none of these handlers. The number rows of the Z section are already bound by AddNumberRow.
    languageChoice->Bind(wxEVT_CHOICE, &MyFrame::OnLanguageChanged, this);
    torchOffDelayEntry->Bind(wxEVT_TEXT, &MyFrame::OnTorchOffDelayEntered, this);
    logsTabCheck->Bind(wxEVT_CHECKBOX, &MyFrame::OnLogsTabToggled, this);
    macroEditorCheck->Bind(wxEVT_CHECKBOX, &MyFrame::OnMacroEditorToggled, this);
    aSlaveCheck->Bind(wxEVT_CHECKBOX, &MyFrame::OnAxisASlaveToggled, this);
    // The entry reports each change of its text, not just Enter, so a value reaches the planner
    // while it is being typed.
    junctionDevEntry->Bind(wxEVT_TEXT, &MyFrame::OnJunctionDevEntered, this);
    sCurveCheck->Bind(wxEVT_CHECKBOX, &MyFrame::OnSCurveToggled, this);
    jerkEntry->Bind(wxEVT_TEXT, &MyFrame::OnJerkEntered, this);
    touchOffCheck->Bind(wxEVT_CHECKBOX, &MyFrame::OnTouchOffToggled, this);
    btnUpdateFirmware->Bind(wxEVT_BUTTON, &MyFrame::OnBtnUpdateFirmware, this);

    // Added complete and without being selected, so the tab that is open stays in front.
    mainNotebook->AddPage(settingsPanel, Tr(wxT("tab.settings")), false);
    mainNotebook->Refresh();
    // Refresh only marks the notebook for repainting; Update paints it now instead of at the next
    // pass of the event loop.
    mainNotebook->Update();
}
