// The status banner of the run strip: a rounded coloured panel and the centred text on it.
#pragma once

#include <wx/control.h>
#include <wx/panel.h>

#include "ui/DefaultAttributesMemo.h"
#include "ui/logic/BannerFit.h"

class RoundedBanner : public wxPanel {
public:
    explicit RoundedBanner(wxWindow* parent);

    // Setting the colour it already has repaints nothing (the status tick sets it every 50 ms).
    bool SetBackgroundColour(const wxColour& colour) override;

    void Render(wxDC& dc);

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
};

class BannerText : public DefaultAttributesMemo<wxControl> {
public:
    BannerText(wxWindow* parent, wxWindowID id, const wxString& label);
    ~BannerText() override;

    void SetLabel(const wxString& text) override;
    bool SetForegroundColour(const wxColour& colour) override;
    // Shown instead of the label while not empty (the banner history).
    void SetOverrideText(const wxString& text);
    const wxString& GetOverrideText() const { return overrideText; }
    wxString GetDisplayText() const;

    void Render(wxDC& dc);
    // The display text as it fits the banner it sits on (one line or two, the font made smaller
    // when needed).
    BannerFit FitToBanner(wxDC& dc) const;

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    void Relayout();

    wxString overrideText;
};
