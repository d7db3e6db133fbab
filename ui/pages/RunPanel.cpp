// The run strip under the main notebook: Connect, the status banner, the feed override, and Run,
// Pause and Reverse.
#include <wx/gbsizer.h>

#include "job/MyFrame.h"
#include "ui/RoundedCard.h"
#include "ui/Theme.h"

void MyFrame::BuildRunPanel(wxGridBagSizer* sizer) {
    runStrip = new RoundedCard(this, ThemeWhite, ThemeAccentBlue, 10, 3);
    runStrip->SetMinSize(wxSize(-1, 70));
    sizer->Add(runStrip, wxGBPosition(1, 0), wxGBSpan(1, 2), wxEXPAND | wxALL, 2);
}
