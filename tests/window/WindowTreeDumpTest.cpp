/*
 * Builds a small tree of real controls, dumps it to a string and compares the whole text, so class
 * names, labels, indentation and order are checked together.
 */
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <sstream>

#include "core/window/WindowTreeDump.h"

namespace {

TEST(WindowTreeDump, OneLinePerWindowInCreationOrderWithDepth) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Tree");
    auto* outer = new wxPanel(frame);
    // The tab must come out as a backslash and a t, keeping the label on one readable line.
    new wxButton(outer, wxID_ANY, "Run\tnow");
    auto* inner = new wxPanel(outer);
    new wxCheckBox(inner, wxID_ANY, wxString::FromUTF8("Calibración"));
    new wxButton(outer, wxID_ANY, "Last");

    std::ostringstream out;
    DumpWindowTree(out, *frame, 0);
    frame->Destroy();

    EXPECT_EQ(out.str(),
              "wxFrame | Tree\n"
              "  wxPanel | \n"
              "    wxButton | Run\\tnow\n"
              "    wxPanel | \n"
              "      wxCheckBox | Calibraci\xC3\xB3n\n"
              "    wxButton | Last\n");
}

}  // namespace
