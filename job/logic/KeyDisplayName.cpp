/*
 * Maps a wxWidgets or pendant key code to a short label. Codes with fixed names are settled in the
 * switch, the rest by range, and a code that fits nowhere still gets its number, so the result is
 * never empty.
 */
#include "job/logic/KeyDisplayName.h"

#include "core/JogKeyBindings.h"

wxString KeyDisplayName(std::int32_t code) {
    switch (code) {
        case 13:
            return wxT("Enter");
        case 32:
            return wxT("Space");
        case 127:
            return wxT("Delete");
        case 305:  // Clear: the keypad's 5 without Num Lock
        // The keypad range below would also give 5 (329 - 324); the case is here to share its
        // label with Clear.
        case 329:
            return wxT("Num 5");
        case 312:
            return wxT("End");
        case 313:
            return wxT("Home");
        case 314:
            return wxT("Left");
        case 315:
            return wxT("Up");
        case 316:
            return wxT("Right");
        case 317:
            return wxT("Down");
        case 322:
            return wxT("Insert");
        case 366:
            return wxT("PgUp");
        case 367:
            return wxT("PgDn");
        case 387:
            return wxT("Num *");
        case 388:
            return wxT("Num +");
        case 390:
            return wxT("Num -");
        case 392:
            return wxT("Num /");
        default:
            break;
    }
    if (code >= 324 && code <= 333) return wxString::Format("Num %d", code - 324);
    // Offset by 339 because names start at F1: 340 gives F1 and 363 gives F24.
    if (code >= 340 && code <= 363) return wxString::Format("F%d", code - 339);
    if (code >= kPendantKeyBase && code <= kPendantKeyBase + 0xFF)
        return wxString::Format("XHC %02X", static_cast<unsigned>(code - kPendantKeyBase));
    // Printable ASCII without the space; 32 and 127 lie just outside and were named in the switch.
    if (code >= 33 && code <= 126) return wxString(static_cast<wxChar>(code));
    return wxString::Format("Key %d", code);
}
