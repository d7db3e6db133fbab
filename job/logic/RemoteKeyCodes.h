// The key codes of the remote: the events carry a keyboard key as its Windows virtual-key code
// and a pendant key as 0xFF00 plus the pendant's key byte; bindings hold toolkit key codes, 0xE100
// plus the pendant's key byte for pendant keys. The conversions and key classes the remote's key
// handling uses.
#pragma once

#include <wx/string.h>

#include <cstdint>

// An event code of a pendant key: this base plus the pendant's key byte.
inline constexpr std::int32_t kPendantEventBase = 0xFF00;
inline constexpr std::int32_t kVkEscape = 0x1B;

inline bool IsPendantEventCode(std::int32_t code) {
    return code >= kPendantEventBase && code <= 0xFFFF;
}

// The toolkit key code of an event code; never 0. Characters of the keys that print one are
// those of the US layout.
std::int32_t VkToWxk(std::int32_t code);

// The text of a bound key on capture buttons and in log lines ("Left", "Num 5", "XHC 25").
wxString KeyDisplayName(std::int32_t wxk);

// A keypad key the toolkit names apart (its navigation keys with NumLock off, Enter, Space, Tab)
// as the code the remote's events give the same key (VkToWxk of its virtual key); 0 for every
// other key, which both name alike.
std::int32_t KeyCodeAsVirtualKeyWxk(std::int32_t keyCode);

// The virtual key a keyboard's key gives the remote's events, from the toolkit key code the
// console's own window sees for it (keypad keys as the keypad gives them, letters in either case,
// characters of the US layout); 0 for a key the remote does not know.
std::int32_t WxkToVk(std::int32_t keyCode);

// Keys a focused text control needs for itself.
bool IsTextEditingKey(std::int32_t wxk);
// Keys a focused choice steps or opens with (arrows, Home, End, Page Up, Page Down, Enter and
// Space, also as keypad keys).
bool IsChoiceKey(std::int32_t wxk);
