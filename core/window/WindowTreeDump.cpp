/*
 * Writes a window's line, then recurses into its children one level deeper, so each subtree is
 * complete before the next sibling starts.
 */
#include "core/window/WindowTreeDump.h"

#include <wx/window.h>

#include "core/WindowDumpLine.h"

void DumpWindowTree(std::ostream& out, const wxWindow& window, int depth) {
    out << FormatWindowDumpLine(window.GetClassInfo()->GetClassName(), window.GetLabel(), depth);
    const wxWindowList& children = window.GetChildren();
    for (wxWindowList::compatibility_iterator node = children.GetFirst(); node; node = node->GetNext())
        DumpWindowTree(out, *node->GetData(), depth + 1);
}
