// UI texts on real controls: labels set only when they change, UTF-8 texts intact.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include <memory>
#include <string>

#include "core/UiTexts.h"
#include "core/window/UiTextControls.h"
#include "tests/support/TestSupport.h"

namespace {

// Counts the calls the helpers make through the virtual SetLabel and Refresh, then forwards them,
// so the control still behaves like a real label.
class CountingText : public wxStaticText {
public:
    CountingText(wxWindow* parent, const wxString& label) : wxStaticText(parent, wxID_ANY, label) {}
    void SetLabel(const wxString& label) override {
        ++sets;
        wxStaticText::SetLabel(label);
    }
    void Refresh(bool erase = true, const wxRect* rect = nullptr) override {
        ++refreshes;
        // Sticky: one repaint with erase keeps it true, whatever later repaints ask for.
        erased = erased || erase;
        wxStaticText::Refresh(erase, rect);
    }
    int sets = 0;
    int refreshes = 0;
    bool erased = false;
};

class UiTextControls : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    wxFrame* frame = nullptr;

    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "test");
        // Both files define the same four keys with different values, so the Spanish strings the
        // tests expect show that the second file wins.
        const std::string en =
            "button.run=Run\n"
            "banner.connected_firmware=Connected - firmware %u.%u\n"
            "message.confirm_close_app=Close?\n"
            "caption.confirm=Confirm\n";
        // Bytes are written as escapes, C3 B3 being one accented o. The literal is split before
        // "Cerrar" because a hex escape takes every hex digit that follows, and C and e would be
        // read as part of \xBF.
        const std::string es =
            "button.run=Calibraci\xC3\xB3n \xE2\x86\x92 \xC2\xA1Listo!\n"
            "banner.connected_firmware=Conectado \xE2\x80\x93 firmware %u.%u\n"
            "message.confirm_close_app=\xC2\xBF"
            "Cerrar el programa?\n"
            "caption.confirm=Confirmaci\xC3\xB3n\n";
        testsupport::WriteFile(dir / "ui_en.ini", en);
        testsupport::WriteFile(dir / "ui_es.ini", es);
        LoadUiTextsFrom(wxString::FromUTF8((dir / "ui_en.ini").string()),
                        wxString::FromUTF8((dir / "ui_es.ini").string()));
    }
    void TearDown() override {
        // Destroying the frame also takes its child controls, which is why the tests never delete
        // what they create with new.
        frame->Destroy();
        // The texts are global state, so they are emptied to keep one test's entries out of the
        // next.
        UiTexts.clear();
    }
};

TEST_F(UiTextControls, LabelSetOnlyWhenItChanges) {
    auto* text = new CountingText(frame, "old");
    SetLabelFromKey(text, "caption.confirm");
    EXPECT_EQ(text->sets, 1);
    // At least one, not exactly one, since the toolkit may repaint on its own while setting a
    // label.
    EXPECT_GE(text->refreshes, 1);
    EXPECT_TRUE(text->erased) << "repainted with background erase";

    // Zeroed so that the next counts belong to the second call alone.
    text->sets = text->refreshes = 0;
    SetLabelFromKey(text, "caption.confirm");
    EXPECT_EQ(text->sets, 0) << "an equal label is not set again";
    EXPECT_EQ(text->refreshes, 0) << "nor repainted";

    SetLabelFromKey(text, "no.such_key");
    EXPECT_EQ(text->GetLabel(), "no.such_key") << "a missing text shows its key";
    // A null control has nothing to check afterwards; the test passes if both calls simply return.
    SetLabelFromKey(nullptr, "caption.confirm");
    SetLabelIfChanged(nullptr, "banner.connected_firmware", 1, 2);
}

TEST_F(UiTextControls, NonAsciiTextsReachTheToolkitIntact) {
    auto* button = new wxButton(frame, wxID_ANY, "x");
    SetLabelFromKey(button, "button.run");
    const std::string expected = "Calibraci\xC3\xB3n \xE2\x86\x92 \xC2\xA1Listo!";
    EXPECT_EQ(button->GetLabel(), wxString::FromUTF8(expected));
    EXPECT_EQ(button->GetLabel().utf8_string(), expected);

    auto* text = new CountingText(frame, "");
    SetLabelIfChanged(text, "banner.connected_firmware", 3, 14);
    EXPECT_EQ(text->GetLabel().utf8_string(), "Conectado \xE2\x80\x93 firmware 3.14");
    text->sets = 0;
    // The comparison has to use the formatted text: the raw pattern with %u.%u never equals the
    // shown "firmware 3.14", so comparing that would set the label every time.
    SetLabelIfChanged(text, "banner.connected_firmware", 3, 14);
    EXPECT_EQ(text->sets, 0);
}

TEST_F(UiTextControls, MessageBoxFromKeys) {
    struct Seen {
        wxString message, caption;
        long style = 0;
        wxWindow* parent = nullptr;
    } seen;
    // The hook answers in place of a modal dialog, which would wait for a user. It captures seen
    // by reference, so it must be replaced before this test returns.
    const MessageBoxHook previous =
        SetMessageBoxHook([&](const wxString& m, const wxString& c, long s, wxWindow* p) {
            seen = {m, c, s, p};
            return wxNO;
        });
    const int answer =
        ShowMessageKey(frame, "message.confirm_close_app", "caption.confirm", wxYES_NO | wxICON_QUESTION);
    SetMessageBoxHook(previous);
    EXPECT_EQ(answer, wxNO);
    EXPECT_EQ(seen.message.utf8_string(),
              "\xC2\xBF"
              "Cerrar el programa?");
    EXPECT_EQ(seen.caption.utf8_string(), "Confirmaci\xC3\xB3n");
    EXPECT_EQ(seen.style, wxYES_NO | wxICON_QUESTION);
    EXPECT_EQ(seen.parent, frame);
}

}  // namespace
