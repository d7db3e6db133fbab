// The THC tab of the main notebook: the torch-height status and its parameters.
#include <wx/aui/auibook.h>
#include <wx/scrolwin.h>

#include "job/MyFrame.h"
#include "ui/TabColorTag.h"
#include "ui/Theme.h"

void MyFrame::BuildThcTab() {
    auto* page = new wxScrolledWindow(mainNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxVSCROLL | wxTAB_TRAVERSAL, wxT("panel"));
    page->SetScrollRate(15, 15);
    SetTabColour(page);
    page->SetBackgroundColour(ThemeWhite);
    thcPage = page;
    AddNotebookPage(thcPage, wxT("THC"));
}
