/*
 * Keeps a list of strings and a selected index, paints them as a field with a chevron, and offers
 * the items in a native popup menu. A click or a key opens the menu or steps the index; both ways
 * store the new index first and then end in SelectAndNotify, which emits the events. Append and
 * SetSelection change the index without passing through it. Measuring and painting share the
 * margin constants, so the widest item ends before the arrow.
 */
#include "ui/RoundedChoice.h"

#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include <algorithm>

#include "ui/Theme.h"
#include "ui/WidgetPaint.h"

namespace {
constexpr int kTextX = 10;
// From the arrow's left end to the right edge, and the gap kept between the text and the arrow.
constexpr int kArrowSpace = 18;
constexpr int kArrowGap = 6;
}  // namespace

// The ends clamp instead of wrapping: among 3 items, Down from 2 stays at 2. From -1 both keys
// lead to item 0, and an empty list returns the selection unchanged.
std::int32_t SteppedChoiceSelection(std::int32_t sel, std::int32_t count, bool down) {
    if (count <= 0) return sel;
    return down ? std::min(count - 1, sel + 1) : std::max(0, sel - 1);
}

// With wxDefaultSize both preferred sizes become -1, which DoGetBestSize replaces by its defaults
// of 120 and 30.
RoundedChoice::RoundedChoice(wxWindow* parent, wxWindowID id, const wxSize& size)
    : preferredWidth(size.x), preferredHeight(size.y) {
    wxControl::Create(parent, id, wxDefaultPosition, size, wxBORDER_NONE, wxDefaultValidator, "control");
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &RoundedChoice::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &RoundedChoice::OnLeftDown, this);
    Bind(wxEVT_KEY_DOWN, &RoundedChoice::OnKeyDown, this);
    Bind(wxEVT_SET_FOCUS, [](wxFocusEvent& e) { RefreshOnEvent(e); });
    Bind(wxEVT_KILL_FOCUS, [](wxFocusEvent& e) { RefreshOnEvent(e); });
}

RoundedChoice::~RoundedChoice() = default;

void RoundedChoice::Append(const wxString& item) {
    items.push_back(item);
    // Selects the first item whenever nothing is selected, also when SetSelection had cleared the
    // selection of a list that already has items.
    if (selection == -1) selection = 0;
    InvalidateBestSize();
    Refresh();
}

void RoundedChoice::SetSelection(std::int32_t index) {
    // An index outside the list clears the selection instead of being clamped to the nearest item.
    selection = (index >= 0 && static_cast<std::size_t>(index) < items.size()) ? index : -1;
    Refresh();
}

wxString RoundedChoice::GetStringSelection() const {
    if (selection < 0 || static_cast<std::size_t>(selection) >= items.size()) return wxString();
    return items[static_cast<std::size_t>(selection)];
}

bool RoundedChoice::SetBackgroundColour(const wxColour& colour) {
    // This colour fills the rounded shape; the corners outside it take the surrounding colour in
    // Render.
    fill = colour;
    wxControl::SetBackgroundColour(colour);
    Refresh();
    return true;
}

int RoundedChoice::NeededWidth() const {
    // The memo gets one text that stands for the whole list. The line break keeps the items "ab",
    // "c" distinct from "a", "bc", whose widths can differ.
    wxString all;
    for (const wxString& item : items) all << item << wxT('\n');
    const int widest = widestItem.Width(all, GetFont(), [this] {
        int width = 0;
        for (const wxString& item : items) width = std::max(width, GetTextExtent(item).x);
        return width;
    });
    // A widest item of 60 pixels needs 10 + 60 + 6 + 18 = 94.
    return kTextX + widest + kArrowGap + kArrowSpace;
}

wxSize RoundedChoice::GetEffectiveMinSize() const {
    wxSize least = wxControl::GetEffectiveMinSize();
    least.x = std::max(least.x, NeededWidth());
    return least;
}

wxSize RoundedChoice::DoGetBestSize() const {
    // The preferred width suits the builder's font; an item that needs more widens the choice.
    const int width = preferredWidth > 0 ? preferredWidth : 120;
    return wxSize(std::max(width, NeededWidth()), preferredHeight > 0 ? preferredHeight : 30);
}

void RoundedChoice::OnLeftDown(wxMouseEvent&) {
    if (items.empty()) return;
    SetFocus();
    OpenPopup();
}

void RoundedChoice::OnKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_SPACE || key == WXK_NUMPAD_ENTER) {
        OpenPopup();
        return;
    }
    if (key == WXK_UP || key == WXK_DOWN) {
        const auto count = static_cast<std::int32_t>(items.size());
        if (count == 0) return;
        const std::int32_t next = SteppedChoiceSelection(selection, count, key == WXK_DOWN);
        // At either end of the list the step returns the same index, so no event goes out, but the
        // key still counts as handled.
        if (next != selection) {
            selection = next;
            Refresh();
            SelectAndNotify();
        }
        return;
    }
    // Other keys go on to the default handling, which Tab needs to move the focus.
    event.Skip();
}

void RoundedChoice::OpenPopup() {
    // The menu can live on the stack because PopupMenu returns only after it has closed. Item 2
    // gets the id 6002, which PickPopupItem turns back into the index 2.
    wxMenu menu;
    for (std::size_t i = 0; i < items.size(); ++i) {
        wxMenuItem* item = menu.AppendCheckItem(kFirstMenuId + static_cast<int>(i), items[i]);
        if (static_cast<std::int32_t>(i) == selection) item->Check(true);
    }
    menu.Bind(wxEVT_MENU, [this](wxCommandEvent& e) { PickPopupItem(e.GetId()); });
    // The client height as y makes the menu open at the field's lower edge.
    PopupMenu(&menu, 0, GetClientSize().y);
}

void RoundedChoice::PickPopupItem(int menuId) {
    const int index = menuId - kFirstMenuId;
    // Choosing the item that is already selected emits nothing. The test for a negative index
    // comes before the cast, which would turn it into a huge unsigned number.
    if (index < 0 || static_cast<std::size_t>(index) >= items.size() || index == selection) return;
    selection = index;
    Refresh();
    SelectAndNotify();
}

void RoundedChoice::SelectAndNotify() {
    const wxString text = GetStringSelection();
    // The reference becomes null when the control is destroyed, which a plain pointer would not
    // show; the second event still reads the members.
    wxWeakRef<RoundedChoice> self(this);
    wxCommandEvent combo(wxEVT_COMBOBOX, GetId());
    combo.SetInt(selection);
    combo.SetString(text);
    EmitCommand(this, combo);
    if (!self) return;  // the handler closed the page
    wxCommandEvent choice(wxEVT_CHOICE, GetId());
    choice.SetInt(selection);
    choice.SetString(text);
    EmitCommand(this, choice);
}

void RoundedChoice::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

void RoundedChoice::Render(wxDC& dc) {
    ClearTo(dc, SurroundColour(this, ThemeWhite));
    auto gc = MakeGraphicsContext(dc);
    if (!gc) return;
    const wxSize size = GetClientSize();
    DrawFieldShape(*gc, size, fill);
    const wxColour textColour = TextColourForFill(fill, 0.62);
    const wxString text = GetStringSelection();
    if (!text.empty()) {
        gc->SetFont(GetFont(), textColour);
        double tw = 0, th = 0;
        gc->GetTextExtent(text, &tw, &th);
        gc->DrawText(text, kTextX, (size.y - th) / 2);
    }
    const double w = size.x;
    const double h2 = size.y / 2;  // integer half, as the chevron is placed on whole pixels
    wxGraphicsPath chevron = gc->CreatePath();
    // In a 120 x 30 field the chevron runs from (102, 13) down to (106, 18) and up to (110, 13).
    chevron.MoveToPoint(w - kArrowSpace, h2 - 2);
    chevron.AddLineToPoint(w - 14, h2 + 3);
    chevron.AddLineToPoint(w - 10, h2 - 2);
    gc->SetPen(wxPen(textColour, 1));
    gc->SetBrush(*wxTRANSPARENT_BRUSH);
    gc->StrokePath(chevron);
}
