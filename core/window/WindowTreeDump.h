// The "--dumpui" window tree: one line per window, children in creation order below their parent.
#pragma once

#include <ostream>

class wxWindow;

void DumpWindowTree(std::ostream& out, const wxWindow& window, int depth);
