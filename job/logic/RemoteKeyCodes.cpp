/*
 * Translates keys among the remote's event codes, the toolkit codes the bindings hold and the text
 * shown to the operator. VkToWxk takes an event code into the bindings' numbering, and
 * KeyDisplayName labels the result. WxkToVk goes the other way from the window's own key codes,
 * first folding keypad navigation keys through KeyCodeAsVirtualKeyWxk. Two further tests tell
 * which toolkit codes a focused control wants. The functions keep no state, but their tables
 * depend on each other: a key changed in one direction usually needs the matching change in the
 * other.
 */
#include "job/logic/RemoteKeyCodes.h"

#include <wx/defs.h>

namespace {

// The character a key prints on the US layout, for keys VkToWxk does not list; 0 for none.
std::int32_t UsLayoutCharacter(std::int32_t vk) {
    // VkToWxk asks this last, so a 0 sends the key on to its 0xE000 fallback. Backspace, Tab and
    // Escape have the same number in both numberings and are listed to keep them out of that
    // fallback.
    switch (vk) {
        case 0x08:
            return 8;  // Backspace
        case 0x09:
            return 9;  // Tab
        case 0x1B:
            return 27;  // Escape
        case 0xBA:
            return ';';
        case 0xBB:
            return '=';
        case 0xBC:
            return ',';
        case 0xBD:
            return '-';
        case 0xBE:
            return '.';
        case 0xBF:
            return '/';
        case 0xC0:
            return '`';
        case 0xDB:
            return '[';
        case 0xDC:
            return '\\';
        case 0xDD:
            return ']';
        case 0xDE:
            return '\'';
        case 0xE2:
            return '\\';  // the extra key beside left Shift
        default:
            return 0;
    }
}

}  // namespace

// The first match returns. Pendant code 0xFF25 becomes 0xE125, which no keyboard key can collide
// with, because the fallback at the end stays within 0xE000 to 0xE0FF.
std::int32_t VkToWxk(std::int32_t code) {
    if (IsPendantEventCode(code)) return 0xE100 + (code & 0xFF);
    // Both ranges lie 228 below their toolkit codes: 0x60 (96) gives 324, WXK_NUMPAD0, and 0x70
    // (112) gives 340, WXK_F1. The keypad operators between them do not follow that offset to
    // their WXK_NUMPAD_ codes, so they have cases below.
    if ((code >= 0x60 && code <= 0x69) || (code >= 0x70 && code <= 0x87)) return code + 228;
    switch (code) {
        case 0x25:
            return WXK_LEFT;
        case 0x27:
            return WXK_RIGHT;
        case 0x26:
            return WXK_UP;
        case 0x28:
            return WXK_DOWN;
        // Space and Enter have the same number in both numberings.
        case 0x20:
        case 0x0D:
            return code;
        case 0x2E:
            return WXK_DELETE;
        case 0x2D:
            return WXK_INSERT;
        case 0x24:
            return WXK_HOME;
        case 0x23:
            return WXK_END;
        case 0x21:
            return WXK_PAGEUP;
        case 0x22:
            return WXK_PAGEDOWN;
        case 0x6B:
            return WXK_NUMPAD_ADD;
        case 0x6D:
            return WXK_NUMPAD_SUBTRACT;
        case 0x6A:
            return WXK_NUMPAD_MULTIPLY;
        case 0x6F:
            return WXK_NUMPAD_DIVIDE;
        case 0x6E:
            return WXK_NUMPAD_DECIMAL;
        case 0x0C:
            return WXK_CLEAR;
        default:
            break;
    }
    // Digits and capital letters keep their number too: 0x41 is 'A' on both sides.
    if (code >= 0x30 && code <= 0x5A) return code;
    if (const std::int32_t character = UsLayoutCharacter(code)) return character;
    // Keeps the low byte, so Shift (0x10) becomes 0xE010: a distinct, nonzero code, though WxkToVk
    // gives 0 for it.
    return 0xE000 + (code & 0xFF);
}

// Named keys come first, then the ranges whose text can be computed, then a plain number, so the
// text is never empty. The keypad's 5 reads "Num 5" with NumLock on (WXK_NUMPAD5) and off
// (WXK_CLEAR).
wxString KeyDisplayName(std::int32_t wxk) {
    switch (wxk) {
        case WXK_RETURN:
            return wxT("Enter");
        case WXK_SPACE:
            return wxT("Space");
        case WXK_DELETE:
            return wxT("Delete");
        case WXK_CLEAR:
        case WXK_NUMPAD5:
            return wxT("Num 5");
        case WXK_END:
            return wxT("End");
        case WXK_HOME:
            return wxT("Home");
        case WXK_LEFT:
            return wxT("Left");
        case WXK_UP:
            return wxT("Up");
        case WXK_RIGHT:
            return wxT("Right");
        case WXK_DOWN:
            return wxT("Down");
        case WXK_INSERT:
            return wxT("Insert");
        case WXK_PAGEUP:
            return wxT("PgUp");
        case WXK_PAGEDOWN:
            return wxT("PgDn");
        case WXK_NUMPAD_MULTIPLY:
            return wxT("Num *");
        case WXK_NUMPAD_ADD:
            return wxT("Num +");
        case WXK_NUMPAD_SUBTRACT:
            return wxT("Num -");
        case WXK_NUMPAD_DIVIDE:
            return wxT("Num /");
        default:
            break;
    }
    if (wxk >= WXK_NUMPAD0 && wxk <= WXK_NUMPAD9) return wxString::Format(wxT("Num %d"), wxk - WXK_NUMPAD0);
    // The + 1 makes WXK_F1 read "F1" and not "F0".
    if (wxk >= WXK_F1 && wxk <= WXK_F24) return wxString::Format(wxT("F%d"), wxk - WXK_F1 + 1);
    // The range VkToWxk gives pendant keys; the low byte is the pendant's key byte, so 0xE10A
    // reads "XHC 0A".
    if (wxk >= 0xE100 && wxk <= 0xE1FF) return wxString::Format(wxT("XHC %02X"), wxk & 0xFF);
    // Printable ASCII without the space, which is named above. Codes below it such as Tab (9) end
    // up as "Key 9".
    if (wxk >= 33 && wxk <= 126) return wxString(static_cast<wxChar>(wxk));
    return wxString::Format(wxT("Key %d"), wxk);
}

// Not a full inverse of VkToWxk: pendant codes and fallback codes give 0, and a backslash gives
// 0xDC although 0xE2 prints one as well.
std::int32_t WxkToVk(std::int32_t keyCode) {
    if (keyCode >= WXK_NUMPAD0 && keyCode <= WXK_NUMPAD9) return 0x60 + (keyCode - WXK_NUMPAD0);
    if (keyCode >= WXK_F1 && keyCode <= WXK_F24) return 0x70 + (keyCode - WXK_F1);
    // Virtual keys have one code per letter, so 'a' (97) becomes 0x41, the same as 'A'.
    if (keyCode >= 'a' && keyCode <= 'z') return keyCode - 'a' + 'A';
    if ((keyCode >= '0' && keyCode <= '9') || (keyCode >= 'A' && keyCode <= 'Z')) return keyCode;
    // The navigation keys of the keypad (NumLock off) give the virtual keys of the main block.
    if (const std::int32_t main = KeyCodeAsVirtualKeyWxk(keyCode)) keyCode = main;
    switch (keyCode) {
        case WXK_BACK:
        case WXK_TAB:
        case WXK_RETURN:
        case WXK_ESCAPE:
        case WXK_SPACE:
            return keyCode;
        case WXK_LEFT:
            return 0x25;
        case WXK_UP:
            return 0x26;
        case WXK_RIGHT:
            return 0x27;
        case WXK_DOWN:
            return 0x28;
        case WXK_DELETE:
            return 0x2E;
        case WXK_INSERT:
            return 0x2D;
        case WXK_HOME:
            return 0x24;
        case WXK_END:
            return 0x23;
        case WXK_PAGEUP:
            return 0x21;
        case WXK_PAGEDOWN:
            return 0x22;
        case WXK_CLEAR:
            return 0x0C;
        case WXK_NUMPAD_MULTIPLY:
            return 0x6A;
        case WXK_NUMPAD_ADD:
            return 0x6B;
        case WXK_NUMPAD_SUBTRACT:
            return 0x6D;
        case WXK_NUMPAD_DECIMAL:
            return 0x6E;
        case WXK_NUMPAD_DIVIDE:
            return 0x6F;
        // The modifiers map in this direction only: VkToWxk turns 0x10 into 0xE010, not into
        // WXK_SHIFT.
        case WXK_SHIFT:
            return 0x10;
        case WXK_CONTROL:
            return 0x11;
        case WXK_ALT:
            return 0x12;
        case WXK_WINDOWS_LEFT:
            return 0x5B;
        case WXK_WINDOWS_RIGHT:
            return 0x5C;
        // Punctuation must not be passed through like digits, because the numberings overlap: '.'
        // is 46, or 0x2E, which as a virtual key is Delete.
        case ';':
            return 0xBA;
        case '=':
            return 0xBB;
        case ',':
            return 0xBC;
        case '-':
            return 0xBD;
        case '.':
            return 0xBE;
        case '/':
            return 0xBF;
        case '`':
            return 0xC0;
        case '[':
            return 0xDB;
        case '\\':
            return 0xDC;
        case ']':
            return 0xDD;
        case '\'':
            return 0xDE;
        default:
            return 0;
    }
}

// The range 32 to 255 takes in the printable characters and also WXK_DELETE (127). The other
// ranges rely on the order of the toolkit's codes: WXK_END to WXK_DOWN is End, Home and the four
// arrows, and WXK_NUMPAD_EQUAL to WXK_NUMPAD_DIVIDE is the keypad's operators and decimal point.
// Escape and the function keys fall outside, so a text control does not claim them.
bool IsTextEditingKey(std::int32_t wxk) {
    return wxk == WXK_BACK || wxk == WXK_TAB || wxk == WXK_RETURN || (wxk >= 32 && wxk <= 255) ||
           (wxk >= WXK_END && wxk <= WXK_DOWN) || wxk == WXK_INSERT ||
           (wxk >= WXK_NUMPAD0 && wxk <= WXK_NUMPAD9) || wxk == WXK_PAGEUP || wxk == WXK_PAGEDOWN ||
           wxk == WXK_NUMPAD_ENTER || (wxk >= WXK_NUMPAD_EQUAL && wxk <= WXK_NUMPAD_DIVIDE);
}

// Lists both names of a key because the callers' codes differ in origin: FocusedControlNeedsKey
// passes codes from VkToWxk, which yields WXK_LEFT for either Left key, while DecideCharHook
// passes the window's own code, which may be WXK_NUMPAD_LEFT.
bool IsChoiceKey(std::int32_t wxk) {
    switch (wxk) {
        case WXK_LEFT:
        case WXK_RIGHT:
        case WXK_UP:
        case WXK_DOWN:
        case WXK_HOME:
        case WXK_END:
        case WXK_PAGEUP:
        case WXK_PAGEDOWN:
        case WXK_RETURN:
        case WXK_SPACE:
        case WXK_NUMPAD_LEFT:
        case WXK_NUMPAD_RIGHT:
        case WXK_NUMPAD_UP:
        case WXK_NUMPAD_DOWN:
        case WXK_NUMPAD_HOME:
        case WXK_NUMPAD_END:
        case WXK_NUMPAD_PAGEUP:
        case WXK_NUMPAD_PAGEDOWN:
        case WXK_NUMPAD_ENTER:
        case WXK_NUMPAD_SPACE:
            return true;
        default:
            return false;
    }
}

// After this conversion a keypad Left compares equal to a binding of WXK_LEFT. WXK_NUMPAD_BEGIN,
// the 5 key with NumLock off, becomes WXK_CLEAR because VkToWxk gives that for its virtual key
// 0x0C. A 0 tells WxkToVk to go on with the code it already has.
std::int32_t KeyCodeAsVirtualKeyWxk(std::int32_t keyCode) {
    switch (keyCode) {
        case WXK_NUMPAD_HOME:
            return WXK_HOME;
        case WXK_NUMPAD_END:
            return WXK_END;
        case WXK_NUMPAD_LEFT:
            return WXK_LEFT;
        case WXK_NUMPAD_UP:
            return WXK_UP;
        case WXK_NUMPAD_RIGHT:
            return WXK_RIGHT;
        case WXK_NUMPAD_DOWN:
            return WXK_DOWN;
        case WXK_NUMPAD_PAGEUP:
            return WXK_PAGEUP;
        case WXK_NUMPAD_PAGEDOWN:
            return WXK_PAGEDOWN;
        case WXK_NUMPAD_INSERT:
            return WXK_INSERT;
        case WXK_NUMPAD_DELETE:
            return WXK_DELETE;
        case WXK_NUMPAD_BEGIN:
            return WXK_CLEAR;
        case WXK_NUMPAD_ENTER:
            return WXK_RETURN;
        case WXK_NUMPAD_SPACE:
            return WXK_SPACE;
        case WXK_NUMPAD_TAB:
            return WXK_TAB;
        default:
            return 0;
    }
}
