#include "ui/ScrollBarsShown.h"

#include <glib-object.h>
#include <wx/window.h>

void KeepScrollBarsShown(wxWindow* scrolled) {
    // The native scrolled window is the wx window's own widget; its bars float over the contents
    // and fade unless "overlay-scrolling" is off.
    auto* native = static_cast<GObject*>(static_cast<void*>(scrolled->GetHandle()));
    if (native && g_object_class_find_property(G_OBJECT_GET_CLASS(native), "overlay-scrolling"))
        g_object_set(native, "overlay-scrolling", FALSE, nullptr);
}
