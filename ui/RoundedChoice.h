// Drop-down list painted as a rounded field; opens a popup menu of its items. Every change the
// operator makes emits wxEVT_COMBOBOX and then wxEVT_CHOICE; the setters emit nothing.
#pragma once

#include <wx/control.h>

#include <cstdint>
#include <vector>

#include "ui/DefaultAttributesMemo.h"
#include "ui/TextWidthMemo.h"

// The selection the Up / Down keys lead to, from the current one (-1 for none) among count items.
std::int32_t SteppedChoiceSelection(std::int32_t selection, std::int32_t count, bool down);

class RoundedChoice : public DefaultAttributesMemo<wxControl> {
public:
    // Popup menu ids are kFirstMenuId + item index.
    static constexpr int kFirstMenuId = 6000;

    RoundedChoice(wxWindow* parent, wxWindowID id, const wxSize& size = wxDefaultSize);
    ~RoundedChoice() override;

    void Append(const wxString& item);
    void SetSelection(std::int32_t index);
    std::int32_t GetSelection() const { return selection; }
    wxString GetStringSelection() const;
    std::size_t GetCount() const { return items.size(); }
    bool SetBackgroundColour(const wxColour& colour) override;
    // The width at which the widest item shows whole between the left margin and the arrow. The
    // best size never asks for less.
    int NeededWidth() const;
    // What sizers give the control: its minimum (a size fixed at creation or by the builder, else
    // its best size), but never narrower than its text needs.
    wxSize GetEffectiveMinSize() const override;

    void OpenPopup();
    // What choosing the popup item with this menu id does.
    void PickPopupItem(int menuId);
    void SelectAndNotify();

    void Render(wxDC& dc);

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    std::vector<wxString> items;
    std::int32_t selection = -1;
    TextWidthMemo widestItem;
    wxColour fill{255, 255, 255};
    int preferredWidth;
    int preferredHeight;
};
