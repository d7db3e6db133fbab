// The attributes a window shows when given no font or colours of its own. The toolkit works them
// out from the native style on every call (for some classes through a new native window), and a
// window without a font of its own asks on every measure and paint: the custom controls, the
// notebooks and the main frame keep the answer until the desktop's look changes.
#pragma once

#include <wx/event.h>
#include <wx/window.h>

#include <optional>
#include <utility>

template <typename Base>
class DefaultAttributesMemo : public Base {
public:
    template <typename... Args>
    explicit DefaultAttributesMemo(Args&&... args) : Base(std::forward<Args>(args)...) {
        this->Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
            known_.reset();
            event.Skip();
        });
    }

    wxVisualAttributes GetDefaultAttributes() const override {
        // Before the native window exists there is no style to read, nor an answer to keep.
        if (this->GetHandle() == nullptr) return Base::GetDefaultAttributes();
        if (!known_) known_ = Base::GetDefaultAttributes();
        return *known_;
    }

private:
    mutable std::optional<wxVisualAttributes> known_;
};
