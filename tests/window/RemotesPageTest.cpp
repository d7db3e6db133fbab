// The Remotes page on the running window: each remote type's buttons and caption cards at their
// cells inside the outline (the three pictures written out here, not taken from the page's own
// tables), the capture-button pointers after every rebuild, and key learning armed by a capture
// button and disarmed by a rebuild.
#include <gtest/gtest.h>
#include <wx/gbsizer.h>
#include <wx/stattext.h>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/UiTexts.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/FlatButton.h"
#include "ui/PendantOutline.h"
#include "ui/RoundedCard.h"
#include "ui/RoundedChoice.h"
#include "ui/Theme.h"

namespace {

using framehx::FrameHarness;
using framehx::WithSettings;

// Checks the page by comparing a live widget tree with a hand-written table. ExpectedLayout gives
// the cells for a type, and ExpectLayout looks each one up in the outline's grid sizer after
// PickRemoteType or a settings load has chosen that type. RowOf turns a settings field into its
// row in the frame's binding table, and that row is also the index into captureButtons. ButtonOf
// goes from a field to the live button for the learning test. A rebuild replaces what these
// lookups return, so the tests fetch a button again after each one.
void PickRemoteType(FrameHarness& h, RoundedChoice* choice, int item) {
    ASSERT_NE(choice, nullptr);
    // The tests pass the remote type as the item, so this relies on the choice listing the types
    // in the order 0, 1, 2.
    choice->PickPopupItem(RoundedChoice::kFirstMenuId + item);
    h.Pump();
}

// Ray casting; points on the path count as inside only by chance, so the corners are tested one
// pixel in.
bool InsidePolygon(const std::vector<wxPoint2DDouble>& polygon, double x, double y) {
    // Each edge crossed to the right of the point flips this, so an odd number of crossings means
    // inside.
    bool inside = false;
    // j trails i by one and starts at the last point, which brings in the closing edge. With an
    // empty polygon size() - 1 wraps, but the body is then not entered.
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const wxPoint2DDouble& a = polygon[i];
        const wxPoint2DDouble& b = polygon[j];
        // The first test holds only when the edge's ends lie on different sides of y, so a
        // horizontal edge is skipped and the division never sees zero. For an edge from (0,0) to
        // (10,10) and y = 4 the crossing is at x = 4: a point at x = 3 flips, one at x = 5 does
        // not.
        if ((a.m_y > y) != (b.m_y > y) && x < (b.m_x - a.m_x) * (y - a.m_y) / (b.m_y - a.m_y) + a.m_x)
            inside = !inside;
    }
    return inside;
}

// The three pictures as the page must show them, written out here cell by cell.
using K = JogKeyFields;

// The binding is a pointer to member, so the table needs no frame; it is resolved against the
// frame's settings.jogKeys when a cell is checked.
struct Cell {
    int row, column;
    std::int32_t JogKeyFields::*binding;  // null: a caption card
    const char* caption;
    wxColour colour;
    int rowSpan = 1;
    int columnSpan = 1;
    bool translated = false;  // the caption is a UI text key
};

// The cell size is the minimum size of every window, spanning ones included. The small captions
// are matched against the caption as written in the table, before any translation.
struct Layout {
    wxSize cell;
    std::vector<Cell> cells;
    std::set<std::string> smallCaptions;  // drawn at 0.85 of the font size
};

Layout ExpectedLayout(std::int32_t type) {
    // Here, not at start-up: the theme's colours may not exist yet then.
    const wxColour kBlue = ThemeAccentBlue;
    const wxColour kGrey = ThemeTextMuted;
    const wxColour kTeal(13, 148, 136);
    const wxColour kTorch(232, 120, 40);
    const wxColour kStop(220, 70, 70);
    const wxColour kSpeed(255, 215, 80);
    const wxColour kTrace(255, 176, 32);
    const wxColour kStep(167, 139, 250);
    const wxColour kCard(214, 218, 224);
    // Five rows of four columns: the two-row "Ok" also covers (4,3) and the two-column go-to-zero
    // button also covers (4,1), so 18 entries fill the 20 cells.
    if (type == 1)
        return {wxSize(64, 44),
                {
                    {0, 0, nullptr, "Num Lock", kCard},
                    {0, 1, &K::keyRunPause, "Run/Pause", kBlue},
                    {0, 2, &K::keyTorch, "Torch", kTorch},
                    {0, 3, nullptr, "<-", kCard},
                    {1, 0, &K::keyAPlus, "A+", kGrey},
                    {1, 1, &K::keyYPlus, "Y+", kBlue},
                    {1, 2, &K::keyZPlus, "Z+", kTeal},
                    {1, 3, &K::keySpeedDown, "J-", kSpeed},
                    {2, 0, &K::keyXMinus, "X-", kBlue},
                    {2, 1, &K::keyStepMode, "Paso", kStep},
                    {2, 2, &K::keyXPlus, "X+", kBlue},
                    {2, 3, &K::keySpeedUp, "J+", kSpeed},
                    {3, 0, &K::keyAMinus, "A-", kGrey},
                    {3, 1, &K::keyYMinus, "Y-", kBlue},
                    {3, 2, &K::keyZMinus, "Z-", kTeal},
                    {3, 3, &K::keyTrace, "Ok", kTrace, 2, 1},
                    {4, 0, &K::keyGoToZero, "button.goto_zero", kBlue, 1, 2, true},
                    {4, 2, &K::keyStop, "Stop", kStop},
                },
                {"Run/Pause"}};
    // The rows get shorter downwards: three cells in rows 0 to 3, two in rows 4 to 7 and one in
    // row 8, 21 windows in all.
    if (type == 2)
        return {wxSize(52, 28),
                {
                    {0, 0, nullptr, "E-Stop", kCard},       {0, 1, &K::keyRunPause, "Start", kBlue},
                    {0, 2, &K::keyTorch, "Torch", kTorch},  {1, 0, &K::keyStop, "Stop", kStop},
                    {1, 1, &K::keyFeedUp, "F+", kSpeed},    {1, 2, &K::keyRecut, "Recut", kBlue},
                    {2, 0, &K::keyTrace, "Trace+", kTrace}, {2, 1, &K::keyFeedDown, "F-", kSpeed},
                    {2, 2, &K::keyStepMode, "Step", kStep}, {3, 0, &K::keyTraceUndo, "Trace-", kTrace},
                    {3, 1, &K::keySpeedUp, "J+", kSpeed},   {3, 2, &K::keyGoToZero, "Origin", kBlue},
                    {4, 0, &K::keyYPlus, "+Y", kBlue},      {4, 1, &K::keySpeedDown, "J-", kSpeed},
                    {5, 0, &K::keyXMinus, "-X", kBlue},     {5, 1, &K::keyXPlus, "+X", kBlue},
                    {6, 0, &K::keyYMinus, "-Y", kBlue},     {6, 1, &K::keyZPlus, "+Z", kTeal},
                    {7, 0, &K::keyAPlus, "+A", kGrey},      {7, 1, &K::keyZMinus, "-Z", kTeal},
                    {8, 0, &K::keyAMinus, "-A", kGrey},
                },
                {"Trace+", "Trace-", "Origin"}};
    // The XHC pendant, also for any other type.
    return {wxSize(52, 28),
            {
                {0, 0, &K::keyStop, "Stop", kStop},     {0, 1, &K::keyRunPause, ">/II", kBlue},
                {0, 2, &K::keyTraceUndo, "NO", kTrace}, {0, 3, &K::keyTrace, "YES", kTrace},
                {0, 4, nullptr, "Reanuda", kCard},      {1, 0, &K::keyGoToZero, "Origen", kBlue},
                {1, 1, &K::keyStepCont, "Cont", kStep}, {1, 2, &K::keyStepFine, "0.1", kStep},
                {1, 3, &K::keyStepCoarse, "1", kStep},  {1, 4, nullptr, "Ref maq", kCard},
                {2, 1, &K::keyXPlus, "X+", kBlue},      {2, 2, &K::keyYPlus, "Y+", kBlue},
                {2, 3, &K::keyZPlus, "Z+", kTeal},      {3, 1, &K::keyXMinus, "X-", kBlue},
                {3, 2, &K::keyYMinus, "Y-", kBlue},     {3, 3, &K::keyZMinus, "Z-", kTeal},
                {4, 1, nullptr, "Rapido", kCard},       {4, 2, nullptr, "Fino", kCard},
                {4, 3, &K::keyTorch, "Torch", kTorch},  {5, 1, &K::keyZeroX, "X=0", kTeal},
                {5, 2, &K::keyZeroY, "Y=0", kTeal},     {5, 3, &K::keyZeroZ, "Z=0", kTeal},
                {6, 1, nullptr, "Paso +", kCard},       {6, 2, nullptr, "S +", kCard},
                {6, 3, &K::keySpeedUp, "F +", kSpeed},  {7, 1, nullptr, "Paso -", kCard},
                {7, 2, nullptr, "S -", kCard},          {7, 3, &K::keySpeedDown, "F -", kSpeed},
                {8, 1, nullptr, "Altura", kCard},       {8, 2, nullptr, "Palpar", kCard},
                {8, 3, nullptr, "Z/2", kCard},
            },
            {}};
}

// The row of the window's binding table that binds this field.
std::optional<std::size_t> RowOf(MyFrame& f, std::int32_t JogKeyFields::*field) {
    const JogKeyBindingList rows = f.JogKeyBindings();
    // Rows are matched by address, so the settings must belong to the same frame that supplied the
    // table.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].boundKey == &(f.settings.jogKeys.*field)) return i;
    return std::nullopt;
}

// The outline holds exactly the type's layout: every cell at its place with its spans, buttons
// in their rows' capture-button fields with caption, colour and size, cards with their caption,
// nothing outside the outline's shape, no pointer to a button of another layout.
void ExpectLayout(MyFrame& f, std::int32_t type) {
    SCOPED_TRACE("remote type " + std::to_string(type));
    PendantOutline* outline = f.pendantOutline;
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->shape, type);
    // The buttons are children of the outline, so the old panel has to stay hidden and empty.
    EXPECT_FALSE(f.remotesPanel->IsShown());
    EXPECT_TRUE(f.remotesPanel->GetChildren().empty());
    ASSERT_NE(outline->GetSizer(), nullptr);
    ASSERT_EQ(outline->GetSizer()->GetItemCount(), 1u);
    // The typed zero selects the overload that takes an index; a plain 0 could also be read as a
    // null window or sizer pointer.
    wxSizerItem* gridItem = outline->GetSizer()->GetItem(std::size_t{0});
    EXPECT_EQ(gridItem->GetBorder(), 14);
    // wxALL is several bits, one per side, so the whole mask is compared; a border missing on one
    // side fails.
    EXPECT_EQ(gridItem->GetFlag() & wxALL, wxALL);
    auto* grid = dynamic_cast<wxGridBagSizer*>(gridItem->GetSizer());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetVGap(), 3);
    EXPECT_EQ(grid->GetHGap(), 3);

    const Layout layout = ExpectedLayout(type);
    // The loop below finds only missing or misplaced cells; this count is what catches extra
    // windows left from an earlier layout.
    EXPECT_EQ(outline->GetChildren().size(), layout.cells.size()) << "one window per cell, nothing left over";
    const wxSize outlineSize = outline->GetClientSize();
    const std::vector<wxPoint2DDouble> shape = PendantOutlinePoints(type, outlineSize.x, outlineSize.y);
    std::array<bool, kJogBindingCount> shown{};
    // Overwritten by each full-size button and compared only after the loop, because a shrunk
    // button can come first in the table, as "Run/Pause" does among the buttons of type 1.
    double plainPoints = 0;
    std::vector<FlatButton*> shrunk;
    for (const Cell& at : layout.cells) {
        const wxString caption = at.translated ? Tr(wxString(at.caption)) : wxString(at.caption);
        SCOPED_TRACE(caption.ToStdString());
        // The lookup also returns an item that merely spans over this cell, so the position check
        // below makes sure the item starts here.
        wxGBSizerItem* item = grid->FindItemAtPosition(wxGBPosition(at.row, at.column));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetPos(), wxGBPosition(at.row, at.column));
        EXPECT_EQ(item->GetSpan(), wxGBSpan(at.rowSpan, at.columnSpan));
        wxWindow* window = item->GetWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetParent(), outline);
        EXPECT_EQ(window->GetMinSize(), layout.cell);
        const wxRect rect = window->GetRect();
        // The minimum size covers one cell, so the span is checked on the real size: the
        // go-to-zero button of type 1 must be at least 2 * 64 = 128 wide.
        EXPECT_GE(rect.width, layout.cell.x * at.columnSpan);
        EXPECT_GE(rect.height, layout.cell.y * at.rowSpan);
        EXPECT_TRUE(wxRect(outlineSize).Contains(rect)) << "outside the outline's window";
        // A type without outline points has no shape to test against; the window check above still
        // applies.
        if (!shape.empty()) {
            const wxPoint corners[] = {rect.GetTopLeft(), rect.GetTopRight(), rect.GetBottomLeft(),
                                       rect.GetBottomRight()};
            // The right and bottom corners are the last pixels inside the rectangle. With x = 10
            // and width 52 they are 10 and 61, tested at 11 and 60.
            for (const wxPoint& p : corners)
                EXPECT_TRUE(
                    InsidePolygon(shape, p.x + (p.x == rect.x ? 1 : -1), p.y + (p.y == rect.y ? 1 : -1)))
                    << "corner " << p.x << "," << p.y << " outside the drawn outline";
        }
        // A card has no row in the binding table, so it is checked here and the button checks are
        // skipped.
        if (!at.binding) {
            auto* card = dynamic_cast<RoundedCard*>(window);
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(card->GetFillColour(), at.colour);
            auto* text = dynamic_cast<wxStaticText*>(card->FindWindow(wxT("staticText")));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->GetLabel(), caption);
            continue;
        }
        const std::optional<std::size_t> row = RowOf(f, at.binding);
        ASSERT_TRUE(row);
        auto* button = dynamic_cast<FlatButton*>(window);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(f.captureButtons[*row], button);
        shown[*row] = true;
        EXPECT_EQ(button->GetLabel(), caption);
        EXPECT_EQ(button->GetName(), caption);
        EXPECT_EQ(button->GetBackgroundColour(), at.colour);
        if (layout.smallCaptions.count(at.caption))
            shrunk.push_back(button);
        else
            plainPoints = button->GetFont().GetFractionalPointSize();
    }
    // Fails if a small caption matches no button or more than one, which the size comparison alone
    // would not notice.
    EXPECT_EQ(shrunk.size(), layout.smallCaptions.size());
    for (FlatButton* button : shrunk)
        EXPECT_NEAR(button->GetFont().GetFractionalPointSize(), plainPoints * 0.85, 0.01)
            << button->GetLabel();
    // A field without a cell in this type must have a null pointer, such as keyRecut on type 1.
    for (std::size_t row = 0; row < kJogBindingCount; ++row)
        if (!shown[row]) {
            EXPECT_EQ(f.captureButtons[row], nullptr) << "row " << row << " keeps a stale button";
        }
}

// Null either when no row binds the field or when the current layout has no button for it.
FlatButton* ButtonOf(MyFrame& f, std::int32_t JogKeyFields::*field) {
    for (const JogKeyBinding& row : f.JogKeyBindings())
        if (row.boundKey == &(f.settings.jogKeys.*field)) return *row.captureButton;
    return nullptr;
}

TEST(RemotesPage, EveryTypeSwitchLeavesExactlyTheChosenLayout) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    ExpectLayout(f, 0);
    // Starting from 0, this makes each of the six changes between two different types once, and
    // picks type 1 again while it is already shown.
    for (const int type : {1, 2, 0, 2, 1, 1, 0}) {
        PickRemoteType(h, f.remoteTypeChoice, type);
        ExpectLayout(f, type);
    }
}

// No popup is used here, so the layout can come only from the loaded setting.
TEST(RemotesPage, ALoadedTypeIsBuiltAtStart) {
    FrameHarness h(WithSettings("[Jogging]\nRemoteType=2\n"));
    ExpectLayout(h.Frame(), 2);
}

TEST(RemotesPage, ACaptureButtonArmsLearningAndARebuildDisarmsIt) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    PickRemoteType(h, f.remoteTypeChoice, 1);
    FlatButton* zPlus = ButtonOf(f, &JogKeyFields::keyZPlus);
    FlatButton* stop = ButtonOf(f, &JogKeyFields::keyStop);
    ASSERT_NE(zPlus, nullptr);
    ASSERT_NE(stop, nullptr);

    h.Click(zPlus);
    EXPECT_EQ(f.captureTarget, &f.settings.jogKeys.keyZPlus);
    EXPECT_EQ(f.captureTargetButton, zPlus);
    EXPECT_EQ(f.captureCaption, wxT("Z+"));
    // The dots replace the caption while the button waits for a key, which is why the caption is
    // kept in captureCaption.
    EXPECT_EQ(zPlus->GetLabel(), wxT("..."));

    // Another button takes the learning over; the first one shows its caption again.
    h.Click(stop);
    EXPECT_EQ(f.captureTarget, &f.settings.jogKeys.keyStop);
    EXPECT_EQ(f.captureTargetButton, stop);
    EXPECT_EQ(f.captureCaption, wxT("Stop"));
    EXPECT_EQ(stop->GetLabel(), wxT("..."));
    EXPECT_EQ(zPlus->GetLabel(), wxT("Z+"));

    // The pick comes at the end of a pass, so both explicit rebuilds run on type 1 and the loop
    // leaves type 2 shown, the only layout with a Recut button.
    for (const int type : {1, 2}) {
        h.Click(ButtonOf(f, &JogKeyFields::keyTorch));
        // Without this, the null checks after the rebuild would also pass if the click had armed
        // nothing.
        ASSERT_NE(f.captureTarget, nullptr);
        f.BuildRemotesPage();  // the same type again rebuilds too
        EXPECT_EQ(f.captureTarget, nullptr) << type;
        EXPECT_EQ(f.captureTargetButton, nullptr) << type;
        EXPECT_TRUE(f.captureCaption.empty()) << type;
        // Looked up afresh, since the rebuilt button must show its caption and not the dots.
        EXPECT_EQ(ButtonOf(f, &JogKeyFields::keyTorch)->GetLabel(), wxT("Torch"));
        PickRemoteType(h, f.remoteTypeChoice, type);
    }
    h.Click(ButtonOf(f, &JogKeyFields::keyRecut));
    EXPECT_EQ(f.captureTarget, &f.settings.jogKeys.keyRecut);
    // The chosen layout has no Recut button, so learning must end even where its button has no
    // successor.
    PickRemoteType(h, f.remoteTypeChoice, 0);
    EXPECT_EQ(f.captureTarget, nullptr);
    EXPECT_EQ(f.captureTargetButton, nullptr);
}

}  // namespace
