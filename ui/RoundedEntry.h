// Rounded text field around a borderless native text control. Enter emits wxEVT_TEXT_ENTER from
// the entry and moves the focus on, as Tab would.
#pragma once

#include <wx/containr.h>
#include <wx/control.h>
#include <wx/textctrl.h>

#include "ui/DefaultAttributesMemo.h"
#include "ui/TextWidthMemo.h"

// A focus container: focus given to the entry (by Tab or SetFocus) goes to the inner control.
class RoundedEntry : public DefaultAttributesMemo<wxNavigationEnabled<wxControl>> {
public:
    RoundedEntry(wxWindow* parent, wxWindowID id, const wxString& value, const wxSize& size = wxDefaultSize);
    ~RoundedEntry() override;

    // The entry's text lives in the inner control; setting it emits no text event.
    void SetLabel(const wxString& text) override;
    wxString GetLabel() const override;
    void SetTextAndUpdate(const wxString& text);
    void MakeReadOnly();
    bool SetBackgroundColour(const wxColour& colour) override;
    bool SetFont(const wxFont& font) override;
    void UpdateTextColour();
    // The width at which `value` shows whole in the inner control, in its font, with the
    // inner control's margins.
    int NeededWidth(const wxString& value) const;
    // The widest text the entry is meant to show: the best size never asks for less.
    void SetWidestText(const wxString& value);
    // What sizers give the control: its minimum (a size fixed at creation or by the builder, else
    // its best size), but never narrower than its widest text needs.
    wxSize GetEffectiveMinSize() const override;

    wxTextCtrl* GetTextCtrl() const { return text; }
    const wxColour& GetFillColour() const { return fill; }

    void Render(wxDC& dc);

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void ForwardTextEnter(wxCommandEvent& event);

    wxTextCtrl* text = nullptr;
    wxColour fill{255, 255, 255};
    int preferredWidth;
    int preferredHeight;
    wxString widestText;
    TextWidthMemo neededWidth;
};
