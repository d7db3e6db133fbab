// The Remotes page on the running window: each remote type's buttons and caption cards at their
// cells inside the outline, the capture-button pointers after every rebuild, and key learning
// armed by a capture button and disarmed by a rebuild.
#include <gtest/gtest.h>
#include <wx/gbsizer.h>
#include <wx/stattext.h>

#include <map>
#include <string>
#include <vector>

#include "core/UiTexts.h"
#include "tests/window_support/FrameHarness.h"
#include "ui/FlatButton.h"
#include "ui/PendantOutline.h"
#include "ui/RoundedCard.h"
#include "ui/RoundedChoice.h"
#include "ui/Theme.h"
#include "ui/logic/RemoteLayouts.h"

namespace {

using framehx::FrameHarness;
using framehx::WithSettings;

void Pick(FrameHarness& h, RoundedChoice* choice, int item) {
    ASSERT_NE(choice, nullptr);
    choice->PickPopupItem(RoundedChoice::kFirstMenuId + item);
    h.Pump();
}

// Ray casting; points on the path count as inside only by chance, so the corners are tested one
// pixel in.
bool InsidePolygon(const std::vector<wxPoint2DDouble>& polygon, double x, double y) {
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const wxPoint2DDouble& a = polygon[i];
        const wxPoint2DDouble& b = polygon[j];
        if ((a.m_y > y) != (b.m_y > y) && x < (b.m_x - a.m_x) * (y - a.m_y) / (b.m_y - a.m_y) + a.m_x)
            inside = !inside;
    }
    return inside;
}

// Each role's colour, written out here rather than taken from the page.
wxColour ExpectedColour(RemoteKeyRole role) {
    const std::map<RemoteKeyRole, wxColour> colours = {
        {RemoteKeyRole::Blue, ThemeAccentBlue}, {RemoteKeyRole::Grey, ThemeTextMuted},
        {RemoteKeyRole::Teal, {13, 148, 136}},  {RemoteKeyRole::Torch, {232, 120, 40}},
        {RemoteKeyRole::Stop, {220, 70, 70}},   {RemoteKeyRole::Speed, {255, 215, 80}},
        {RemoteKeyRole::Trace, {255, 176, 32}}, {RemoteKeyRole::Step, {167, 139, 250}},
        {RemoteKeyRole::Card, {214, 218, 224}},
    };
    return colours.at(role);
}

wxString Caption(const RemoteLayoutCell& cell) {
    return cell.captionIsTextKey ? Tr(cell.caption) : wxString(cell.caption);
}

// The outline holds exactly the type's layout: every cell at its place with its spans, buttons
// in their rows' capture-button fields with caption, colour and size, cards with their caption,
// nothing outside the outline's shape, no pointer to a button of another layout.
void ExpectLayout(MyFrame& f, std::int32_t type) {
    SCOPED_TRACE("remote type " + std::to_string(type));
    PendantOutline* outline = f.pendantOutline;
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->shape, type);
    EXPECT_FALSE(f.remotesPanel->IsShown());
    EXPECT_TRUE(f.remotesPanel->GetChildren().empty());
    ASSERT_NE(outline->GetSizer(), nullptr);
    ASSERT_EQ(outline->GetSizer()->GetItemCount(), 1u);
    auto* grid = dynamic_cast<wxGridBagSizer*>(outline->GetSizer()->GetItem(std::size_t{0})->GetSizer());
    ASSERT_NE(grid, nullptr);

    const std::span<const RemoteLayoutCell> layout = RemoteLayout(type);
    EXPECT_EQ(outline->GetChildren().size(), layout.size()) << "one window per cell, nothing left over";
    const RemoteCellSize cell = RemoteCellSizeFor(type);
    const wxSize outlineSize = outline->GetClientSize();
    const std::vector<wxPoint2DDouble> shape = PendantOutlinePoints(type, outlineSize.x, outlineSize.y);
    std::array<bool, kJogBindingCount> shown{};
    double plainPoints = 0;
    std::vector<FlatButton*> shrunk;
    for (const RemoteLayoutCell& at : layout) {
        const wxString caption = Caption(at);
        SCOPED_TRACE(caption.ToStdString());
        wxGBSizerItem* item = grid->FindItemAtPosition(wxGBPosition(at.row, at.column));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetPos(), wxGBPosition(at.row, at.column));
        EXPECT_EQ(item->GetSpan(), wxGBSpan(at.rowSpan, at.columnSpan));
        wxWindow* window = item->GetWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetParent(), outline);
        EXPECT_EQ(window->GetMinSize(), wxSize(cell.width, cell.height));
        const wxRect rect = window->GetRect();
        EXPECT_GE(rect.width, cell.width * at.columnSpan);
        EXPECT_GE(rect.height, cell.height * at.rowSpan);
        EXPECT_TRUE(wxRect(outlineSize).Contains(rect)) << "outside the outline's window";
        if (!shape.empty()) {
            const wxPoint corners[] = {rect.GetTopLeft(), rect.GetTopRight(), rect.GetBottomLeft(),
                                       rect.GetBottomRight()};
            for (const wxPoint& p : corners)
                EXPECT_TRUE(
                    InsidePolygon(shape, p.x + (p.x == rect.x ? 1 : -1), p.y + (p.y == rect.y ? 1 : -1)))
                    << "corner " << p.x << "," << p.y << " outside the drawn outline";
        }
        const std::optional<std::size_t> row = RemoteBindingRow(at.binding);
        if (!row) {
            auto* card = dynamic_cast<RoundedCard*>(window);
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(card->GetFillColour(), ExpectedColour(RemoteKeyRole::Card));
            auto* text = dynamic_cast<wxStaticText*>(card->FindWindow(wxT("staticText")));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->GetLabel(), caption);
            continue;
        }
        auto* button = dynamic_cast<FlatButton*>(window);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(f.captureButtons[*row], button);
        shown[*row] = true;
        EXPECT_EQ(button->GetLabel(), caption);
        EXPECT_EQ(button->GetName(), caption);
        EXPECT_EQ(button->GetBackgroundColour(), ExpectedColour(at.role));
        if (RemoteCaptionShrinks(type, at.columnSpan, caption))
            shrunk.push_back(button);
        else
            plainPoints = button->GetFont().GetFractionalPointSize();
    }
    for (FlatButton* button : shrunk)
        EXPECT_NEAR(button->GetFont().GetFractionalPointSize(), plainPoints * kRemoteShrunkFontScale, 0.01)
            << button->GetLabel();
    for (std::size_t row = 0; row < kJogBindingCount; ++row)
        if (!shown[row]) {
            EXPECT_EQ(f.captureButtons[row], nullptr) << "row " << row << " keeps a stale button";
        }
}

FlatButton* ButtonOf(MyFrame& f, std::int32_t JogKeyFields::*field) {
    for (const JogKeyBinding& row : f.JogKeyBindings())
        if (row.boundKey == &(f.settings.jogKeys.*field)) return *row.captureButton;
    return nullptr;
}

TEST(RemotesPage, EveryTypeSwitchLeavesExactlyTheChosenLayout) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    ExpectLayout(f, 0);
    for (const int type : {1, 2, 0, 2, 1, 1, 0}) {
        Pick(h, f.remoteTypeChoice, type);
        ExpectLayout(f, type);
    }
}

TEST(RemotesPage, ALoadedTypeIsBuiltAtStart) {
    FrameHarness h(WithSettings("[Jogging]\nRemoteType=2\n"));
    ExpectLayout(h.Frame(), 2);
}

TEST(RemotesPage, ACaptureButtonArmsLearningAndARebuildDisarmsIt) {
    FrameHarness h;
    MyFrame& f = h.Frame();
    Pick(h, f.remoteTypeChoice, 1);
    FlatButton* zPlus = ButtonOf(f, &JogKeyFields::keyZPlus);
    FlatButton* stop = ButtonOf(f, &JogKeyFields::keyStop);
    ASSERT_NE(zPlus, nullptr);
    ASSERT_NE(stop, nullptr);

    h.Click(zPlus);
    EXPECT_EQ(f.captureTarget, &f.settings.jogKeys.keyZPlus);
    EXPECT_EQ(f.captureTargetButton, zPlus);
    EXPECT_EQ(f.captureCaption, wxT("Z+"));
    EXPECT_EQ(zPlus->GetLabel(), wxT("..."));

    // Another button takes the learning over; the first one shows its caption again.
    h.Click(stop);
    EXPECT_EQ(f.captureTarget, &f.settings.jogKeys.keyStop);
    EXPECT_EQ(f.captureTargetButton, stop);
    EXPECT_EQ(f.captureCaption, wxT("Stop"));
    EXPECT_EQ(stop->GetLabel(), wxT("..."));
    EXPECT_EQ(zPlus->GetLabel(), wxT("Z+"));

    for (const int type : {1, 2}) {
        h.Click(ButtonOf(f, &JogKeyFields::keyTorch));
        ASSERT_NE(f.captureTarget, nullptr);
        f.BuildRemotesPage();  // the same type again rebuilds too
        EXPECT_EQ(f.captureTarget, nullptr) << type;
        EXPECT_EQ(f.captureTargetButton, nullptr) << type;
        EXPECT_TRUE(f.captureCaption.empty()) << type;
        EXPECT_EQ(ButtonOf(f, &JogKeyFields::keyTorch)->GetLabel(), wxT("Torch"));
        Pick(h, f.remoteTypeChoice, type);
    }
    h.Click(ButtonOf(f, &JogKeyFields::keyRecut));
    EXPECT_EQ(f.captureTarget, &f.settings.jogKeys.keyRecut);
    Pick(h, f.remoteTypeChoice, 0);
    EXPECT_EQ(f.captureTarget, nullptr);
    EXPECT_EQ(f.captureTargetButton, nullptr);
}

}  // namespace
