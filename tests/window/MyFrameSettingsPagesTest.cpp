// The settings pages on the running window: what typing, ticking and choosing commit, the values
// the load shows, the display unit, and the THC tab's step buttons.
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/DisplayUnits.h"
#include "core/LogChannels.h"
#include "core/UiLanguage.h"
#include "core/UiTexts.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/FlatButton.h"
#include "ui/RoundedChoice.h"
#include "ui/RoundedEntry.h"
#include "ui/RoundedStaticBox.h"

namespace {

using framehx::FrameHarness;
using framehx::WithSettings;

// Sets the text as typing does: the entry's text event follows.
void Type(FrameHarness& h, RoundedEntry* entry, const char* text) {
    // A null entry ends this helper alone: a fatal assertion returns from the function it stands
    // in, so the calling test records the failure and runs on.
    ASSERT_NE(entry, nullptr);
    // SetValue sends the text event that the page's handler listens to; ChangeValue would set the
    // same text silently and nothing would be committed.
    entry->GetTextCtrl()->SetValue(wxString::FromUTF8(text));
    h.Pump();
}

// Chooses an item as a click in the popup does. The item counts from 0 and is turned into a menu
// id, so item 2 goes out as kFirstMenuId + 2; the same number then comes back from GetSelection.
void Pick(FrameHarness& h, RoundedChoice* choice, int item) {
    ASSERT_NE(choice, nullptr);
    choice->PickPopupItem(RoundedChoice::kFirstMenuId + item);
    h.Pump();
}

// Setting a wxCheckBox from code sends no event, so the click is built by hand after the box has
// its new state. Both halves are needed: a handler may read the box or the event.
void Tick(FrameHarness& h, wxCheckBox* box, bool value) {
    ASSERT_NE(box, nullptr);
    box->SetValue(value);
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    // The event carries the state as well, so IsChecked() on it agrees with the box.
    click.SetInt(value ? 1 : 0);
    click.SetEventObject(box);
    box->HandleWindowEvent(click);
    h.Pump();
}

// Reads the file anew on each call, so a check placed after an action sees what that action left
// on disk.
std::string SettingsFile(FrameHarness& h) {
    return testsupport::ReadFile(h.Dir() / "settings.ini");
}

// The added newline closes the value: "KeyStop=127" does not match a line "KeyStop=1270". The
// section a line stands in is not looked at.
bool FileHas(FrameHarness& h, const std::string& line) {
    return SettingsFile(h).find(line + "\n") != std::string::npos;
}

// The "-" and "+" buttons of the THC tab, in page order (the gain's pair, then the voltage limit's).
std::vector<FlatButton*> StepButtons(MyFrame& frame) {
    // Walks the siblings of the gain entry. The cast drops labels and entries, and the FlatButton
    // with id 1002 on the same page is left out, so the step buttons remain in the order of the
    // child list.
    std::vector<FlatButton*> buttons;
    for (wxWindow* child : frame.thcKpEntry->GetParent()->GetChildren())
        if (auto* button = dynamic_cast<FlatButton*>(child); button && button->GetId() != 1002)
            buttons.push_back(button);
    return buttons;
}

// The rows run in order on one window. A refused text must leave the value of the row before it,
// so moving or dropping a row changes what the later rows on the same entry expect.
TEST(MyFrameSettingsPages, TypedEntriesCommitEveryTextThatReadsInRange) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    // A mirror value, plain or one that macros read from their own thread.
    struct Field {
        // Neither constructor is explicit, so a table row can give the plain address of a setting
        // whether it is a double or an atomic. One of the two pointers is set, and operator* reads
        // through that one.
        Field(const double* value) : plain(value) {}
        Field(const std::atomic<double>* value) : shared(value) {}
        double operator*() const { return plain ? *plain : shared->load(); }
        const double* plain = nullptr;
        const std::atomic<double>* shared = nullptr;
    };
    // Holds the address of the setting, not its value, so the comparison reads what is there after
    // the typing.
    struct Step {
        RoundedEntry* entry;
        const char* text;
        Field field;
        double expected;
    };
    // The limits differ by entry. Safe Z refuses 0 and negatives, the recut margin takes 0 but not
    // -0.5, and pierce height and torch-off delay take negatives. Trailing letters, "nan",
    // infinities, the overflowing "1e999" and the hexadecimal "0x10" are refused. "1." already
    // commits 1.0, since a user passes through it on the way to "1.5".
    const Step steps[] = {
        {f.safeZEntry, "1.", &f.settings.safeZMm, 1.0},
        {f.safeZEntry, "1.5", &f.settings.safeZMm, 1.5},
        {f.safeZEntry, "0", &f.settings.safeZMm, 1.5},
        {f.safeZEntry, "-2", &f.settings.safeZMm, 1.5},
        {f.safeZEntry, "inf", &f.settings.safeZMm, 1.5},
        {f.safeZEntry, "1.5abc", &f.settings.safeZMm, 1.5},
        {f.pierceHeightEntry, "-7", &f.settings.pierceHeightMm, -7.0},
        {f.pierceHeightEntry, "nan", &f.settings.pierceHeightMm, -7.0},
        {f.recutMarginEntry, "0", &f.settings.recutMarginMm, 0.0},
        {f.recutMarginEntry, "-0.5", &f.settings.recutMarginMm, 0.0},
        {f.junctionDevEntry, "0.05", &f.settings.junctionDeviationMm, 0.05},
        {f.junctionDevEntry, "0", &f.settings.junctionDeviationMm, 0.05},
        {f.jerkEntry, "9000", &f.settings.jerkMaxMmS3, 9000.0},
        {f.jerkEntry, "1e999", &f.settings.jerkMaxMmS3, 9000.0},
        {f.torchOffDelayEntry, "-0.5", &f.settings.torchOffDelayS, -0.5},
        {f.torchOffDelayEntry, "0x10", &f.settings.torchOffDelayS, -0.5},
        {f.torchOffDelayEntry, "infinity", &f.settings.torchOffDelayS, -0.5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        Type(h, s.entry, s.text);
        EXPECT_DOUBLE_EQ(*s.field, s.expected);
        EXPECT_EQ(s.entry->GetLabel(), wxString::FromUTF8(s.text)) << "the entry keeps the typed text";
    }
    // Refusing a text is silent: a message box here would interrupt the operator in the middle of
    // typing a number.
    EXPECT_TRUE(h.messages.empty());
    // The planner takes the new junction deviation and jerk at once.
    EXPECT_DOUBLE_EQ(f.CurrentPlannerLimits().junctionDev, 0.05);
    EXPECT_DOUBLE_EQ(f.CurrentPlannerLimits().jerk, 9000.0);
    // This goes through the checkbox handler, unlike the save test further down, which sets the
    // box without an event.
    Tick(h, f.sCurveCheck, true);
    EXPECT_TRUE(f.settings.sCurveEnabled);
    EXPECT_EQ(f.CurrentPlannerLimits().sCurve, 1);
}

TEST(MyFrameSettingsPages, LoadedValuesAreShownInMillimetres) {
    // Keys that this text leaves out, such as the X steps or the jerk, are checked below too, so a
    // changed default shows up here as well.
    FrameHarness h(WithSettings(
        "XMaxSpeedMmMin=12000\nXDirInverted=1\nZStepsPerMm=272\nASlaveOf=0\nAStepsPerDeg=20.5\n"
        "SCurveEnabled=1\nJunctionDeviationMm=0.08\n[Torch]\nOffDelayS=0.25\n[THC]\nDeadbandV=2.25\n"
        "PierceDelayMs=450\nKpMmSPerV=0.3\n[ArcMonitor]\nMaxVarcPct=250\n[Safety]\nLimitsEnabled=0\n"
        "[General]\nLanguage=fr\n[Jogging]\nRemoteType=2\n"));
    MyFrame& f = h.Frame();
    EXPECT_EQ(f.axisChoice->GetSelection(), 0);
    EXPECT_EQ(f.stepsPerMmEntry->GetLabel(), "80.000");
    EXPECT_EQ(f.maxSpeedEntry->GetLabel(), "12000.000");
    EXPECT_TRUE(f.axisInvertedCheck->GetValue());
    EXPECT_EQ(f.ipEntry->GetLabel(), "127.0.0.1");
    // The port belongs to the simulator of this harness, so it is asked for instead of written as
    // a constant.
    EXPECT_EQ(f.portEntry->GetLabel(), wxString::Format("%u", unsigned{h.Sim().Port()}));
    EXPECT_EQ(f.aStepsPerDegEntry->GetLabel(), "20.500");
    EXPECT_EQ(f.aMaxSpeedEntry->GetLabel(), "3600.0");
    // ASlaveOf=0 means that A follows no axis. The slaved case has the value 1, which stands for
    // X.
    EXPECT_FALSE(f.aSlaveCheck->GetValue());
    EXPECT_TRUE(f.sCurveCheck->GetValue());
    EXPECT_EQ(f.junctionDevEntry->GetLabel(), "0.080");
    EXPECT_EQ(f.jerkEntry->GetLabel(), "15000");
    // One decimal is shown, and 0.25 lies exactly between 0.2 and 0.3; the tie goes to the even
    // digit. The dead band does the same with 2.25 and 2.2. The shown text therefore differs from
    // the loaded value, which lets the mirror check below notice a handler that read the entry
    // back.
    EXPECT_EQ(f.torchOffDelayEntry->GetLabel(), "0.2");
    EXPECT_EQ(f.safeZEntry->GetLabel(), "40.0");
    EXPECT_EQ(f.thcDeadbandEntry->GetLabel(), "2.2");
    EXPECT_EQ(f.thcKpEntry->GetLabel(), "0.300");
    EXPECT_EQ(f.thcDelayEntry->GetLabel(), "450");
    EXPECT_EQ(f.thcMaxVarcEntry->GetLabel(), "250");
    EXPECT_EQ(f.inputChoice->GetSelection(), 0);
    EXPECT_FALSE(f.inputEnabledCheck->GetValue());
    EXPECT_TRUE(f.inputInvertedCheck->GetValue());
    EXPECT_EQ(f.languageChoice->GetSelection(), 2);
    EXPECT_EQ(f.unitsChoice->GetSelection(), 0);
    EXPECT_EQ(f.remoteTypeChoice->GetSelection(), 2);
    EXPECT_EQ(f.remoteDeviceLabel->GetLabel(),
              Tr(wxT("settings.remote_device")) + wxT(" ") + Tr(wxT("settings.remote_device_none")));
    EXPECT_EQ(f.serialNumberEntry->GetLabel(), "-");
    EXPECT_FALSE(f.serialNumberEntry->GetTextCtrl()->IsEditable());
    // Filling the entries ran none of their handlers: the mirror holds what was loaded.
    EXPECT_DOUBLE_EQ(f.settings.torchOffDelayS, 0.25);

    // The axis choice shows each axis from the axis values in force.
    Pick(h, f.axisChoice, 2);
    // Item 2 is Z: 272 comes from ZStepsPerMm, and the invert box clears because XDirInverted
    // belongs to X alone.
    EXPECT_EQ(f.stepsPerMmEntry->GetLabel(), "272.000");
    EXPECT_EQ(f.maxSpeedEntry->GetLabel(), "4000.000");
    EXPECT_FALSE(f.axisInvertedCheck->GetValue());
    // The handler is called directly with an event whose string is empty. Z's values must stay,
    // not be blanked or replaced by those of another axis.
    wxCommandEvent nameless(wxEVT_COMBOBOX, f.axisChoice->GetId());
    f.OnAxisChoice(nameless);
    EXPECT_EQ(f.stepsPerMmEntry->GetLabel(), "272.000") << "an event without an axis name changes nothing";
}

TEST(MyFrameSettingsPages, InchDisplayShowsAndReadsInches) {
    FrameHarness h(WithSettings("ZStepsPerMm=272\n[General]\nUnits=in\n"));
    MyFrame& f = h.Frame();
    // Lengths are divided by 25.4: 40 mm gives 1.5748, shown as 1.575. Small values get more
    // decimals, or the junction deviation of 0.08 mm (0.00315 in) would lose most of its digits.
    EXPECT_EQ(f.safeZEntry->GetLabel(), "1.575");
    EXPECT_EQ(f.junctionDevEntry->GetLabel(), "0.00315");
    EXPECT_EQ(f.jerkEntry->GetLabel(), "590.55");
    EXPECT_EQ(f.thcKpEntry->GetLabel(), "0.01181");
    // Steps per unit go the other way and are multiplied, as an inch holds more steps than a
    // millimetre: 80 x 25.4 = 2032. The speed below is divided again, 12000 / 25.4 = 472.441.
    EXPECT_EQ(f.stepsPerMmEntry->GetLabel(), "2032.000");
    EXPECT_EQ(f.maxSpeedEntry->GetLabel(), "472.441");
    Pick(h, f.axisChoice, 2);
    // 272 x 25.4 = 6908.8, so a change of axis converts as the first load does.
    EXPECT_EQ(f.stepsPerMmEntry->GetLabel(), "6908.800");
    EXPECT_EQ(f.unitsChoice->GetSelection(), 1);
    std::vector<wxString> labels;
    // The whole list is compared at once, so a label that is missing, added or out of order fails
    // as well as a wrong text.
    for (const UnitLabel& label : f.unitLabels) labels.push_back(label.control->GetLabel());
    const std::vector<wxString> expected = {wxT("Steps/in"),
                                            wxT("Junction dev. (in)"),
                                            wxT("Jerk (in/s3)"),
                                            wxT("Safe Z (in)"),
                                            wxT("Pierce height (in)"),
                                            wxT("Recut margen (in)"),
                                            wxString::FromUTF8("Velocidad de corrección (in/s/V)"),
                                            wxT("Offset (in):"),
                                            wxT("in/min")};
    EXPECT_EQ(labels, expected);

    // Typing is converted back before it is stored: 2 x 25.4 = 50.8. The settings stay in
    // millimetres whatever the display shows.
    Type(h, f.safeZEntry, "2");
    EXPECT_DOUBLE_EQ(f.settings.safeZMm, 50.8);
}

TEST(MyFrameSettingsPages, UnitsAndLanguageWaitForTheNextStart) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    const wxString applyText = Tr(wxT("button.apply"));

    // Item 1 is inches. The choice goes to the file at once, while DisplayInches, which the
    // running window converts by, keeps its value.
    Pick(h, f.unitsChoice, 1);
    EXPECT_TRUE(h.SawMessage(wxT("dialog.units_saved.message")));
    EXPECT_EQ(h.messages.size(), 1u);
    EXPECT_TRUE(FileHas(h, "Units=in"));
    EXPECT_FALSE(DisplayInches);
    Pick(h, f.unitsChoice, 0);
    EXPECT_EQ(h.messages.size(), 1u) << "back to the unit in force: no message";
    EXPECT_TRUE(FileHas(h, "Units=mm"));
    // Choosing the running unit empties the pending value instead of storing false in it, so later
    // saves follow the unit in force again.
    EXPECT_FALSE(f.pendingInches.has_value());

    h.messages.clear();
    Pick(h, f.languageChoice, 1);
    EXPECT_TRUE(h.SawMessage(wxT("dialog.language_saved.message")));
    EXPECT_TRUE(FileHas(h, "Language=es"));
    EXPECT_EQ(UiLanguage, 0) << "the running language stays";
    EXPECT_EQ(Tr(wxT("button.apply")), applyText);
    // The count starts from the clear() above: Spanish gave the first message and French gives the
    // second.
    Pick(h, f.languageChoice, 2);
    EXPECT_EQ(h.messages.size(), 2u) << "another language than the running one: the message again";
    EXPECT_TRUE(FileHas(h, "Language=fr"));
    Pick(h, f.languageChoice, 0);
    EXPECT_EQ(h.messages.size(), 2u) << "the running language: no message";
    EXPECT_TRUE(FileHas(h, "Language=en"));
    // Leaves Spanish pending, so that the close has a choice to keep that differs from the running
    // language.
    Pick(h, f.languageChoice, 1);
    // A later save (here the close) still writes the pending choice.
    h.messageAnswers.push_back(wxYES);
    // The answer is queued first because the close asks its question inside this call. Afterwards
    // the test looks at the file and no longer at the frame.
    ASSERT_TRUE(h.CloseFrame());
    EXPECT_TRUE(FileHas(h, "Language=es"));
}

TEST(MyFrameSettingsPages, RemoteTypeBringsItsKeysAndIsSaved) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    // Choosing a type replaces the jog keys in the settings and saves them in the same step, so
    // the mirror and the file are both checked.
    Pick(h, f.remoteTypeChoice, 2);
    EXPECT_EQ(f.settings.remoteType, 2);
    EXPECT_EQ(f.settings.jogKeys.keyStop, 127);
    EXPECT_EQ(f.settings.jogKeys.keyZeroX, 340);
    EXPECT_TRUE(FileHas(h, "RemoteType=2"));
    EXPECT_TRUE(FileHas(h, "KeyStop=127"));
    Pick(h, f.remoteTypeChoice, 0);
    EXPECT_EQ(f.settings.jogKeys.keyStop, 0xE101);
    EXPECT_EQ(f.settings.jogKeys.keyAPlus, 313) << "the pendant has no A keys";
    // The file holds key codes in decimal: 0xE101 is 57601.
    EXPECT_TRUE(FileHas(h, "KeyStop=57601"));
    EXPECT_TRUE(h.messages.empty());
}

TEST(MyFrameSettingsPages, SlaveBoxSwitchesTheAxisAControls) {
    FrameHarness h;  // the A axis slaves to X by default
    MyFrame& f = h.Frame();
    // Reads the states anew on each call. The slave box and its Apply button are left out because
    // they must stay usable while A is slaved; otherwise A could not be released again.
    const auto enabledOthers = [&] {
        std::vector<bool> states;
        for (wxWindow* child : f.axisABox->GetChildren())
            if (child != f.aSlaveCheck && child != f.btnApplyAxisA) states.push_back(child->IsEnabled());
        return states;
    };
    // Three labels, three entries and the invert box.
    ASSERT_EQ(enabledOthers().size(), 7u);
    EXPECT_EQ(enabledOthers(), std::vector<bool>(7, false));
    // Slaving also reaches outside the box: zeroing A and typing into its position display are
    // blocked too.
    EXPECT_FALSE(f.btnZeroA->IsEnabled());
    EXPECT_FALSE(f.droEntryA->IsEditable());
    Tick(h, f.aSlaveCheck, false);
    EXPECT_EQ(enabledOthers(), std::vector<bool>(7, true));
    Tick(h, f.aSlaveCheck, true);
    EXPECT_EQ(enabledOthers(), std::vector<bool>(7, false));
    EXPECT_TRUE(f.aSlaveCheck->IsEnabled());
    EXPECT_TRUE(f.btnApplyAxisA->IsEnabled());
    EXPECT_EQ(f.controllerConfig.aSlaveOf, 1) << "the box alone stores nothing";
}

TEST(MyFrameSettingsPages, InputChoiceAndItsButtonShareTheId) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    // Both controls send id 999, so the event type alone tells a choice from a press. A handler
    // bound by id without regard to type would apply the inputs on a mere choice.
    EXPECT_EQ(f.inputChoice->GetId(), 999);
    EXPECT_EQ(f.btnApplyInputs->GetId(), 999);
    // A copy, not a reference, so the later comparisons cover each compared field of the
    // configuration and not just the input switches.
    const ControllerConfig before = f.controllerConfig;
    Pick(h, f.inputChoice, 1);
    // Choosing shows the probe's switches (both on by default) and applies nothing.
    EXPECT_TRUE(f.inputEnabledCheck->GetValue());
    EXPECT_TRUE(f.inputInvertedCheck->GetValue());
    Pick(h, f.inputChoice, 3);
    EXPECT_TRUE(f.inputEnabledCheck->GetValue());
    EXPECT_FALSE(f.inputInvertedCheck->GetValue());
    EXPECT_EQ(f.controllerConfig, before);
    EXPECT_TRUE(h.messages.empty());
    Tick(h, f.inputInvertedCheck, true);
    EXPECT_EQ(f.controllerConfig, before) << "the box alone stores nothing";
    // Apply stores the boxes for the input chosen at that moment, here item 3, so the tick lands
    // in arcOkInverted.
    h.Click(f.btnApplyInputs);
    EXPECT_EQ(f.controllerConfig.arcOkInverted, 1);
}

TEST(MyFrameSettingsPages, TouchOffAndOptionalPages) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    // The diagnostic log is switched on just around the two ticks, so their lines get written to
    // the file read below.
    DiagLog.SetOption(true);
    Tick(h, f.touchOffCheck, false);
    Tick(h, f.touchOffCheck, true);
    DiagLog.SetOption(false);
    EXPECT_TRUE(f.settings.m3TouchOff);
    const std::string log = testsupport::ReadFile(h.Dir() / "Zelka_DiagLog.txt");
    const std::size_t off = log.find("[SETTINGS]\ttouch-off DESACTIVADO: el cero de Z pasa a ser manual");
    const std::size_t on = log.find("[SETTINGS]\ttouch-off ACTIVADO (la M3 palpa en cada perforacion)");
    // Both lines must be found before their order means anything: npos is the largest size_t, so a
    // missing second line would still pass the "less than" check.
    EXPECT_NE(off, std::string::npos);
    EXPECT_NE(on, std::string::npos);
    EXPECT_LT(off, on);

    Tick(h, f.logsTabCheck, true);
    // GetPageIndex gives wxNOT_FOUND for a window that is not a page of the notebook, so this
    // tells whether the tab has really been added.
    EXPECT_NE(f.mainNotebook->GetPageIndex(f.logsPanel), wxNOT_FOUND);
    EXPECT_TRUE(FileHas(h, "LogsTab=1"));
    Tick(h, f.macroEditorCheck, true);
    EXPECT_NE(f.mainNotebook->GetPageIndex(f.macroPage), wxNOT_FOUND);
    Tick(h, f.macroEditorCheck, false);
    EXPECT_EQ(f.mainNotebook->GetPageIndex(f.macroPage), wxNOT_FOUND);
    EXPECT_TRUE(FileHas(h, "MacroEditor=0"));
}

TEST(MyFrameSettingsPages, SaveTakesTheSCurveBoxOver) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    f.sCurveCheck->SetValue(true);  // no event: only the save sees it
    // The save reads the box itself, then the mirror, the planner limits and the file must agree.
    ASSERT_TRUE(f.SaveSettings());
    EXPECT_TRUE(f.settings.sCurveEnabled);
    EXPECT_EQ(f.CurrentPlannerLimits().sCurve, 1);
    EXPECT_TRUE(FileHas(h, "SCurveEnabled=1"));
}

TEST(MyFrameSettingsPages, ThcStepButtonsMoveTheTextOnly) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    const std::vector<FlatButton*> buttons = StepButtons(f);
    // Stops the test before the fixed indexes below if the page gains or loses a button.
    ASSERT_EQ(buttons.size(), 4u);
    FlatButton* gainMinus = buttons[0];
    FlatButton* gainPlus = buttons[1];
    FlatButton* varcMinus = buttons[2];
    FlatButton* varcPlus = buttons[3];
    struct Press {
        RoundedEntry* entry;
        const char* text;  // nullptr: keep the text of the step before
        FlatButton* button;
        const char* result;
    };
    // The voltage limit moves by 5 within 120 to 300, so 298 + 5 is held at 300. The gain moves by
    // 0.05 up to 5, so 4.990 ends at 5.000. A text without a number counts as 0: "abc" gives 0.050
    // for the gain, and 5 raised to 120 for the limit. "150abc" counts as 150, though typed
    // settings entries refuse such a text.
    const Press presses[] = {
        {f.thcMaxVarcEntry, "298", varcPlus, "300"},    {f.thcMaxVarcEntry, nullptr, varcPlus, "300"},
        {f.thcMaxVarcEntry, "100", varcMinus, "120"},   {f.thcMaxVarcEntry, "abc", varcPlus, "120"},
        {f.thcMaxVarcEntry, "150abc", varcPlus, "155"}, {f.thcKpEntry, "abc", gainPlus, "0.050"},
        {f.thcKpEntry, "0.300", gainMinus, "0.250"},    {f.thcKpEntry, "4.990", gainPlus, "5.000"},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.result);
        if (p.text) p.entry->SetTextAndUpdate(wxString::FromUTF8(p.text));
        h.Click(p.button);
        EXPECT_EQ(p.entry->GetLabel(), p.result);
    }
    // Checked after the last press, so none of the presses above may have stored its result; these
    // entries wait for Apply, unlike those that commit while typing.
    EXPECT_EQ(f.settings.maxVarcPct, 170) << "nothing is stored before Apply";
    EXPECT_FLOAT_EQ(f.controllerConfig.thcKpMmSPerV, 0.3f);
}

}  // namespace
