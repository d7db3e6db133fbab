// The Remotes page of the settings tab: the key-capture buttons of the chosen remote, laid out
// inside the outline of the keyboard-jog section (UI thread). Called at construction, on a remote
// type change and when a settings load brings another type. Each call disarms key learning, drops
// every capture-button pointer, destroys the outline's and the side panel's children, gives the
// outline the type's shape, fills a new grid from the type's layout (ui/logic/RemoteLayouts) and
// lays the page out up to its scrolled window. The bound keys are left as they are.
#include <wx/gbsizer.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>

#include "core/UiTexts.h"
#include "job/MyFrame.h"
#include "ui/FlatButton.h"
#include "ui/PendantOutline.h"
#include "ui/RoundedCard.h"
#include "ui/logic/RemoteLayouts.h"

namespace {

wxColour RoleColour(RemoteKeyRole role) {
    switch (role) {
        case RemoteKeyRole::Blue:
            return ThemeAccentBlue;
        case RemoteKeyRole::Grey:
            return ThemeTextMuted;
        case RemoteKeyRole::Teal:
            return wxColour(13, 148, 136);
        case RemoteKeyRole::Torch:
            return wxColour(232, 120, 40);
        case RemoteKeyRole::Stop:
            return wxColour(220, 70, 70);
        case RemoteKeyRole::Speed:
            return wxColour(255, 215, 80);
        case RemoteKeyRole::Trace:
            return wxColour(255, 176, 32);
        case RemoteKeyRole::Step:
            return wxColour(167, 139, 250);
        case RemoteKeyRole::Card:
            break;
    }
    return wxColour(214, 218, 224);
}

}  // namespace

void MyFrame::BuildRemotesPage() {
    if (!pendantOutline || !remotesPanel) return;
    DisarmKeyLearning();
    captureButtons.fill(nullptr);
    pendantOutline->DestroyChildren();
    remotesPanel->DestroyChildren();

    const std::int32_t type = settings.remoteType;
    pendantOutline->shape = type;
    pendantOutline->Refresh();

    const RemoteCellSize cellSize = RemoteCellSizeFor(type);
    const wxSize cell(cellSize.width, cellSize.height);
    auto* grid = new wxGridBagSizer(kRemoteCellGap, kRemoteCellGap);
    const auto AddRemoteKeyButton = [&](const RemoteLayoutCell& at, FlatButton*& captureButton,
                                        std::int32_t& boundKey, const wxColour& colour,
                                        const wxString& caption) {
        FlatButton* button = MakeCaptureKeyBtn(pendantOutline, captureButton, boundKey, colour, caption);
        button->SetMinSize(cell);
        if (RemoteCaptionShrinks(type, at.columnSpan, caption)) {
            wxFont font = button->GetFont();
            font.SetFractionalPointSize(font.GetFractionalPointSize() * kRemoteShrunkFontScale);
            button->SetFont(font);
        }
        grid->Add(button, wxGBPosition(at.row, at.column), wxGBSpan(at.rowSpan, at.columnSpan), wxEXPAND);
    };
    // A key that cannot be bound: a card with its caption, or only the card without one.
    const auto AddRemoteLabelCard = [&](const RemoteLayoutCell& at, const wxString& caption,
                                        const wxColour& fill) {
        auto* card = new RoundedCard(pendantOutline, fill, ThemeBorder, 6, 1);
        card->SetMinSize(cell);
        if (!caption.empty()) {
            auto* column = new wxBoxSizer(wxVERTICAL);
            column->AddStretchSpacer(1);
            auto* text = new wxStaticText(card, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, 0,
                                          wxT("staticText"));
            text->SetForegroundColour(ThemeTextMuted);
            wxFont font = text->GetFont();
            const int size = wxNORMAL_FONT->GetPointSize();
            font.SetPointSize(size > 7 ? size - 2 : 6);
            text->SetFont(font);
            column->Add(text, 0, wxALIGN_CENTER_HORIZONTAL);
            column->AddStretchSpacer(1);
            card->SetSizer(column);
        }
        grid->Add(card, wxGBPosition(at.row, at.column), wxGBSpan(at.rowSpan, at.columnSpan), wxEXPAND);
    };

    const JogKeyBindingList rows = JogKeyBindings();
    for (const RemoteLayoutCell& at : RemoteLayout(type)) {
        const wxString caption = at.captionIsTextKey ? Tr(at.caption) : wxString(at.caption);
        if (const std::optional<std::size_t> row = RemoteBindingRow(at.binding))
            AddRemoteKeyButton(at, *rows[*row].captureButton, *rows[*row].boundKey, RoleColour(at.role),
                               caption);
        else
            AddRemoteLabelCard(at, caption, RoleColour(RemoteKeyRole::Card));
    }
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(grid, 0, wxALL, kRemoteGridBorder);
    pendantOutline->SetSizer(outer, true);
    remotesPanel->Hide();

    // Up to the page: the outline's new size reaches every sizer on the way, and the scrolled
    // page's virtual size follows its content.
    for (wxWindow* window = pendantOutline; window; window = window->GetParent()) {
        window->Layout();
        if (auto* page = dynamic_cast<wxScrolledWindow*>(window)) {
            page->FitInside();
            break;
        }
    }
}
