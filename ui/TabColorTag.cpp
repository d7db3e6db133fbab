/*
 * Gives a notebook page a ThemeWhite tag; a null page is ignored.
 */
#include "ui/TabColorTag.h"

#include "ui/Theme.h"

TabColorTag::~TabColorTag() = default;

void SetTabColour(wxWindow* page) {
    if (page) page->SetClientObject(new TabColorTag(ThemeWhite));
}
