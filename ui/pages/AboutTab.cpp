// The About page, the last page of the main notebook: the other optional pages go in front of it.
#include <wx/aui/auibook.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "core/UiTexts.h"
#include "job/MyFrame.h"
#include "ui/TabColorTag.h"
#include "ui/Theme.h"

void MyFrame::BuildAboutTab() {
    auto* page = new wxPanel(mainNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL | wxBORDER_NONE, wxT("panel"));
    SetTabColour(page);
    page->SetBackgroundColour(ThemePageBackground);
    page->SetSizer(new wxBoxSizer(wxVERTICAL));
    mainNotebook->AddPage(page, Tr(wxT("tab.about")), false);
    aboutPage = page;
}
