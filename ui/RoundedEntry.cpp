/*
 * Puts a borderless native text control inside a painted rounded field. The inner control holds
 * the text and does the editing; the outer one paints the shape, centres the inner control on each
 * resize and turns its Enter into an event of its own. Fill colour and font have to reach both, so
 * their setters pass them on. The inner pointer is null until the constructor has created the
 * control, hence the tests before its use.
 */
#include "ui/RoundedEntry.h"

#include <wx/dcbuffer.h>
#include <wx/weakref.h>

#include <algorithm>

#include "ui/Theme.h"
#include "ui/WidgetPaint.h"

namespace {
// The inner control's distance from either side of the field.
constexpr int kTextInset = 8;
}  // namespace

RoundedEntry::RoundedEntry(wxWindow* parent, wxWindowID id, const wxString& value, const wxSize& size)
    : preferredWidth(size.x), preferredHeight(size.y) {
    Create(parent, id, wxDefaultPosition, size, wxBORDER_NONE, wxDefaultValidator, "control");
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The entry itself must have been created first, as it is the parent here; as parent it also
    // deletes the inner control. Without wxTE_PROCESS_ENTER the control would send no
    // wxEVT_TEXT_ENTER to forward.
    text = new wxTextCtrl(this, wxID_ANY, value, wxDefaultPosition, wxDefaultSize,
                          wxBORDER_NONE | wxTE_PROCESS_ENTER | wxTE_CENTRE, wxDefaultValidator, "text");
    UpdateTextColour();
    Bind(wxEVT_PAINT, &RoundedEntry::OnPaint, this);
    Bind(wxEVT_SIZE, &RoundedEntry::OnSize, this);
    text->Bind(wxEVT_TEXT_ENTER, &RoundedEntry::ForwardTextEnter, this);
}

RoundedEntry::~RoundedEntry() = default;

void RoundedEntry::SetLabel(const wxString& value) {
    if (text) text->ChangeValue(value);
}

wxString RoundedEntry::GetLabel() const {
    return text ? text->GetValue() : wxString();
}

void RoundedEntry::SetTextAndUpdate(const wxString& value) {
    if (!text) return;
    text->ChangeValue(value);
    text->Refresh();
    // Asks for the pending repaint at once instead of leaving it to the event loop.
    text->Update();
}

void RoundedEntry::MakeReadOnly() {
    if (text) text->SetEditable(false);
}

bool RoundedEntry::SetBackgroundColour(const wxColour& colour) {
    fill = colour;
    wxControl::SetBackgroundColour(colour);
    // Runs after fill is set, because it takes both the inner background and the text colour from
    // that field.
    UpdateTextColour();
    Refresh();
    return true;
}

bool RoundedEntry::SetFont(const wxFont& font) {
    const bool result = wxControl::SetFont(font);
    if (text) text->SetFont(font);
    // The cached best size may rest on a text width measured in the old font.
    InvalidateBestSize();
    return result;
}

void RoundedEntry::UpdateTextColour() {
    if (!text) return;
    text->SetBackgroundColour(fill);
    text->SetForegroundColour(TextColourForFill(fill, 0.5));
    text->Refresh();
}

int RoundedEntry::NeededWidth(const wxString& value) const {
    if (!text) return 2 * kTextInset;
    // The native control's own padding comes with its size for a text of that width.
    return neededWidth.Width(value, text->GetFont(), [&] {
        return text->GetSizeFromTextSize(text->GetTextExtent(value).x).x + 2 * kTextInset;
    });
}

void RoundedEntry::SetWidestText(const wxString& value) {
    widestText = value;
    // Only drops the cached size; the new width takes effect when the parent is next laid out.
    InvalidateBestSize();
}

wxSize RoundedEntry::GetEffectiveMinSize() const {
    wxSize least = wxControl::GetEffectiveMinSize();
    if (!widestText.empty()) least.x = std::max(least.x, NeededWidth(widestText));
    return least;
}

wxSize RoundedEntry::DoGetBestSize() const {
    const int width = preferredWidth > 0 ? preferredWidth : 140;
    // Without a given size the entry asks for 140 x 36; a widest text that needs 160 makes it 160
    // x 36.
    return wxSize(widestText.empty() ? width : std::max(width, NeededWidth(widestText)),
                  preferredHeight > 0 ? preferredHeight : 36);
}

void RoundedEntry::OnSize(wxSizeEvent& event) {
    if (text) {
        const wxSize size = GetClientSize();
        const int th = text->GetBestSize().y;
        // In a 140 x 36 field a 20-pixel-high control sits at (8, 8) and is 124 wide. The lower
        // bound matters in narrow fields: a width of 15 would give -1, which wxWidgets takes as a
        // default and not as a width.
        text->SetSize(kTextInset, (size.y - th) / 2, std::max(0, size.x - 2 * kTextInset), th);
    }
    event.Skip();
}

void RoundedEntry::ForwardTextEnter(wxCommandEvent&) {
    // Not skipped: parents see one TEXT_ENTER, the entry's, never the inner control's too.
    wxCommandEvent enter(wxEVT_TEXT_ENTER, GetId());
    enter.SetString(text ? text->GetValue() : wxString());
    // A handler may destroy the entry, and Navigate must not run on it then.
    wxWeakRef<RoundedEntry> self(this);
    EmitCommand(this, enter);
    // As Tab would: on to the control after the entry.
    if (self) Navigate(wxNavigationKeyEvent::IsForward);
}

void RoundedEntry::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

// Draws the field alone; the inner control is a child window and paints the text itself.
void RoundedEntry::Render(wxDC& dc) {
    ClearTo(dc, SurroundColour(this, ThemeWhite));
    auto gc = MakeGraphicsContext(dc);
    if (!gc) return;
    DrawFieldShape(*gc, GetClientSize(), fill);
}
