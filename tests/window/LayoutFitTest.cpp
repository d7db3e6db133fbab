// The window at the size it opens with, in each UI language, and on a large screen: every page of
// the notebook and of the notebooks inside it is shown in turn, and on each every control that is
// seen shows its whole text (label, value or widest item, measured in its own font, with its
// fixed parts), lies where its parent can show it or scroll to it (with a scroll bar on screen),
// and covers no sibling.
//
// What a text needs depends on the fonts the project's dependencies install. Controls whose text
// scrolls (lists, multi-line texts, the macro editor, the preview, the web view) are not measured;
// no other control is meant to cut its text at these sizes, so the test names none.
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/window_support/FrameHarness.h"
#include "ui/Banner.h"
#include "ui/FlatButton.h"
#include "ui/FlatSlider.h"
#include "ui/LedIndicator.h"
#include "ui/PendantOutline.h"
#include "ui/RoundedChoice.h"
#include "ui/RoundedEntry.h"
#include "ui/RoundedStaticBox.h"

namespace {

using framehx::FrameHarness;
using framehx::HarnessOptions;

// What a control needs across to show its text whole, and what it has.
struct TextNeed {
    const char* kind;
    wxString text;
    int needed;
    int has;
};

wxString WidestItem(const wxChoice* choice) {
    wxString widest;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        if (choice->GetString(i).length() > widest.length()) widest = choice->GetString(i);
    return widest;
}

// The custom controls measure themselves (their best size asks for no less); native ones are
// measured by what the toolkit asks for their text. Nothing for controls without a text of their
// own or whose text scrolls (lists, multi-line texts, the editor, the preview).
std::optional<TextNeed> TextNeedOf(wxWindow* w) {
    const int has = w->GetClientSize().x;
    if (auto* button = dynamic_cast<FlatButton*>(w))
        return TextNeed{"button", button->GetLabel(), button->NeededWidth(), has};
    if (auto* choice = dynamic_cast<RoundedChoice*>(w))
        return TextNeed{"choice", choice->GetStringSelection(), choice->NeededWidth(), has};
    if (auto* entry = dynamic_cast<RoundedEntry*>(w))
        return TextNeed{"entry", entry->GetLabel(), entry->NeededWidth(entry->GetLabel()), has};
    if (auto* slider = dynamic_cast<FlatSlider*>(w))
        return TextNeed{"slider", "", slider->NeededWidth(), has};
    if (auto* led = dynamic_cast<LedIndicator*>(w)) return TextNeed{"lamp", "", led->NeededWidth(), has};
    if (auto* box = dynamic_cast<RoundedStaticBox*>(w))
        return TextNeed{"section", box->GetLabel(), box->NeededWidth(), has};
    if (auto* banner = dynamic_cast<BannerText*>(w))
        return TextNeed{"banner", banner->GetDisplayText(), banner->GetBestSize().x, has};
    if (dynamic_cast<RoundedEntry*>(w->GetParent())) return std::nullopt;  // the entry measured it
    const int size = w->GetSize().x;
    if (auto* bitmap = dynamic_cast<wxBitmapButton*>(w))
        return TextNeed{"picture button", "", bitmap->GetBitmapLabel().GetWidth(), size};
    if (auto* text = dynamic_cast<wxTextCtrl*>(w)) {
        if (text->IsMultiLine()) return std::nullopt;
        const int textWidth = text->GetTextExtent(text->GetValue()).x;
        return TextNeed{"text", text->GetValue(), text->GetSizeFromTextSize(textWidth).x, size};
    }
    if (auto* label = dynamic_cast<wxStaticText*>(w)) {
        wxClientDC dc(label);
        dc.SetFont(label->GetFont());
        const wxString text = label->GetLabelText();
        return TextNeed{"label", text, dc.GetMultiLineTextExtent(text).x, size};
    }
    if (auto* box = dynamic_cast<wxCheckBox*>(w))
        return TextNeed{"check box", box->GetLabel(), w->GetBestSize().x, size};
    if (auto* choice = dynamic_cast<wxChoice*>(w))
        return TextNeed{"native choice", WidestItem(choice), w->GetBestSize().x, size};
    return std::nullopt;
}

// The part of the parent a child can be seen in: in a direction the parent scrolls, all it
// scrolls over; otherwise its client area.
wxSize ReachableArea(wxWindow* parent) {
    wxSize area = parent->GetClientSize();
    if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(parent)) {
        int unitX = 0, unitY = 0;
        scrolled->GetScrollPixelsPerUnit(&unitX, &unitY);
        const wxSize all = scrolled->GetVirtualSize();
        if (unitX > 0 && scrolled->HasFlag(wxHSCROLL)) area.x = std::max(area.x, all.x);
        if (unitY > 0 && scrolled->HasFlag(wxVSCROLL)) area.y = std::max(area.y, all.y);
    }
    return area;
}

// A scrolled window whose contents go on past its view must show the bar that says so beside them,
// not only while the pointer moves over it: the direction it hides one in, if any.
std::optional<std::string> HiddenScrollBar(wxWindow* w) {
    auto* scrolled = dynamic_cast<wxScrolledWindow*>(w);
    if (!scrolled) return std::nullopt;
    const wxSize all = scrolled->GetVirtualSize(), view = scrolled->GetClientSize(),
                 outer = scrolled->GetSize();
    if (scrolled->HasFlag(wxHSCROLL) && all.x > view.x && outer.y == view.y) return "across";
    if (scrolled->HasFlag(wxVSCROLL) && all.y > view.y && outer.x == view.x) return "down";
    return std::nullopt;
}

// The child's rectangle in its parent's unscrolled coordinates.
wxRect PlaceInParent(wxWindow* child) {
    wxRect rect = child->GetRect();
    if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(child->GetParent()))
        rect.SetPosition(scrolled->CalcUnscrolledPosition(rect.GetPosition()));
    return rect;
}

std::string Utf8(const wxString& text) {
    return text.utf8_string();
}

// The control with its text and the titles of the sections around it, for a fault's line.
std::string Describe(wxWindow* w, const wxString& text, const char* kind) {
    std::string where;
    for (wxWindow* up = w->GetParent(); up; up = up->GetParent())
        if (auto* box = dynamic_cast<RoundedStaticBox*>(up); box && !box->GetLabel().empty())
            where = " in \"" + Utf8(box->GetLabel()) + "\"" + where;
    return std::string(kind) + (text.empty() ? "" : " \"" + Utf8(text) + "\"") + where;
}

std::string Describe(wxWindow* w) {
    if (const std::optional<TextNeed> need = TextNeedOf(w)) return Describe(w, need->text, need->kind);
    return Describe(w, w->GetLabel(), Utf8(w->GetClassInfo()->GetClassName()).c_str());
}

// The checks over every shown window below a window, page after page. A fault is kept once, with
// the first page it was seen on.
class LayoutCheck {
public:
    void Run(wxWindow* top, const std::string& page) {
        for (wxWindow* child : top->GetChildren())
            if (child->IsShownOnScreen() && !child->IsTopLevel()) Visit(child, page);
    }

    std::vector<std::string> Faults() const {
        std::vector<std::string> lines;
        for (const auto& [fault, page] : faults_) lines.push_back(page + ": " + fault);
        return lines;
    }

private:
    void Note(const std::string& fault, const std::string& page) { faults_.emplace(fault, page); }

    void Visit(wxWindow* w, const std::string& page) {
        if (const std::optional<TextNeed> need = TextNeedOf(w); need && need->has < need->needed)
            Note(Describe(w, need->text, need->kind) + " needs " + std::to_string(need->needed) +
                     " px across, has " + std::to_string(need->has),
                 page);
        if (const std::optional<std::string> hidden = HiddenScrollBar(w))
            Note(Describe(w) + " scrolls " + *hidden + " with no scroll bar on screen", page);
        const wxRect rect = PlaceInParent(w);
        const wxSize area = ReachableArea(w->GetParent());
        if (rect.x < 0 || rect.y < 0 || rect.GetRight() >= area.x || rect.GetBottom() >= area.y)
            Note(Describe(w) + " at " + std::to_string(rect.x) + "," + std::to_string(rect.y) + " size " +
                     std::to_string(rect.width) + "x" + std::to_string(rect.height) + " lies outside the " +
                     std::to_string(area.x) + "x" + std::to_string(area.y) +
                     " its parent shows or scrolls to",
                 page);
        std::vector<wxWindow*> shown;
        for (wxWindow* child : w->GetChildren())
            if (child->IsShownOnScreen() && !child->IsTopLevel()) shown.push_back(child);
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                if (!shown[i]->GetRect().Intersect(shown[j]->GetRect()).IsEmpty())
                    Note(Describe(shown[i]) + " and " + Describe(shown[j]) + " overlap", page);
        for (wxWindow* child : shown) Visit(child, page);
    }

    std::map<std::string, std::string> faults_;
};

// The notebooks in `page` that no other notebook there holds.
void OutermostNotebooks(wxWindow* page, std::vector<wxAuiNotebook*>& found) {
    for (wxWindow* child : page->GetChildren()) {
        if (auto* book = dynamic_cast<wxAuiNotebook*>(child))
            found.push_back(book);
        else
            OutermostNotebooks(child, found);
    }
}

// Shows each page of `book` in turn, and in each every page of the notebooks it holds; `check`
// runs once for each combination, with the captions that lead to it.
void ShowEveryPage(FrameHarness& h, wxAuiNotebook* book, const std::string& path,
                   const std::function<void(const std::string&)>& check) {
    for (std::size_t i = 0; i < book->GetPageCount(); ++i) {
        book->SetSelection(i);
        h.Pump();
        const std::string here = path + (path.empty() ? "" : " > ") + Utf8(book->GetPageText(i));
        std::vector<wxAuiNotebook*> inner;
        OutermostNotebooks(book->GetPage(i), inner);
        if (inner.empty()) check(here);
        for (wxAuiNotebook* nested : inner) ShowEveryPage(h, nested, here, check);
    }
}

// Selects, in every notebook above `w`, the page that holds it.
void ShowPageHolding(FrameHarness& h, wxWindow* w) {
    for (wxWindow* child = w; child->GetParent(); child = child->GetParent())
        if (auto* book = dynamic_cast<wxAuiNotebook*>(child->GetParent()))
            book->SetSelection(static_cast<std::size_t>(book->GetPageIndex(child)));
    h.Pump();
}

struct FitCase {
    const char* name;
    const char* language;
    wxSize size;
};

void PrintTo(const FitCase& c, std::ostream* out) {
    *out << c.name;
}

class LayoutFit : public testing::TestWithParam<FitCase> {};

TEST_P(LayoutFit, EveryPageShowsEveryControlWholeAndWithinReach) {
    const FitCase& c = GetParam();
    HarnessOptions options;
    options.show = true;
    // The optional pages too.
    options.extraSettings =
        std::string("[General]\nLanguage=") + c.language + "\n[UI]\nLogsTab=1\nMacroEditor=1\n";
    FrameHarness h(options);
    MyFrame& f = h.Frame();
    f.Maximize(false);
    f.SetSize(c.size);
    f.Move(0, 0);
    ASSERT_TRUE(h.PumpUntil([&] { return f.GetSize() == c.size && f.btnArcMonitor->IsShownOnScreen(); }))
        << "the window is " << f.GetSize().x << "x" << f.GetSize().y;

    // The panels around the notebook once, then the notebook with each page.
    LayoutCheck check;
    check.Run(&f, Utf8(f.mainNotebook->GetPageText(f.mainNotebook->GetSelection())));
    ShowEveryPage(h, f.mainNotebook, "", [&](const std::string& page) { check.Run(f.mainNotebook, page); });
    // The Remotes page shows one of three remotes; the other two as well.
    ShowPageHolding(h, f.pendantOutline);
    for (int type : {1, 2}) {
        f.remoteTypeChoice->PickPopupItem(RoundedChoice::kFirstMenuId + type);
        h.Pump();
        check.Run(f.mainNotebook, "Remotes page with " + Utf8(f.remoteTypeChoice->GetStringSelection()));
    }
    for (const std::string& fault : check.Faults()) ADD_FAILURE() << fault;
}

INSTANTIATE_TEST_SUITE_P(Sizes, LayoutFit,
                         testing::Values(FitCase{"English1280x800", "en", {1280, 800}},
                                         FitCase{"Spanish1280x800", "es", {1280, 800}},
                                         FitCase{"French1280x800", "fr", {1280, 800}},
                                         FitCase{"English1920x1080", "en", {1920, 1080}}),
                         [](const testing::TestParamInfo<FitCase>& param) { return param.param.name; });

}  // namespace
