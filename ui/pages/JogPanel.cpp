// The jog panel: the column beside the main notebook with the outputs, the input lamps, the jog
// buttons and the cutting parameters.
#include <wx/gbsizer.h>

#include "job/MyFrame.h"
#include "ui/RoundedCard.h"
#include "ui/Theme.h"

void MyFrame::BuildJogPanel(wxGridBagSizer* sizer) {
    jogCard = new RoundedCard(this, ThemeWhite, ThemeAccentBlue, 10.0, 3.0);
    sizer->Add(jogCard, wxGBPosition(0, 1), wxGBSpan(1, 1), wxALL | wxEXPAND, 2);
}
