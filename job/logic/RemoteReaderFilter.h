// The remote reader's decisions: keyboard keys filtered down to one active key at a time (Escape
// always passes), pendant reports turned into presses and releases, and the releases a lost
// record or an unplugged device owes. Each step returns the key events to emit, in order, and
// the lines for the remote log.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct RemoteKeyEmit {
    bool down = false;
    std::int32_t code = 0;  // a virtual key, or 0xFF00 plus the pendant's key byte

    bool operator==(const RemoteKeyEmit&) const = default;
};

struct RemoteReaderOutput {
    std::vector<RemoteKeyEmit> emits;
    std::vector<std::string> lines;

    void Append(RemoteReaderOutput&& other);
};

// One key change of a keyboard.
struct RemoteKeyboardKey {
    std::int32_t vk = 0;
    bool down = false;
    std::uint16_t flags = 0;     // bit 0: the key went up; bit 1: the scan code has the E0 prefix
    std::uint16_t makeCode = 0;  // the key's scan code, for the log
};

// Shift, Ctrl, Alt (either side) and the Windows keys: a combination arrives as its other key.
bool IsModifierVk(std::int32_t vk);

// One keyboard key through the filter. `teclaActiva` is the key held on any keyboard (0: none).
// `stillDown(vk)` says whether a keyboard still holds a key; it is asked only when another key
// comes down while one is active (a lost release is then repaired).
RemoteReaderOutput FilterKeyboardKey(std::int32_t& teclaActiva, const RemoteKeyboardKey& key,
                                     const std::function<bool(std::int32_t)>& stillDown);

// One pendant report: its third byte is the key held (0: none); a change releases the previous
// key and presses the new one, a repeated byte emits nothing, a report shorter than 3 bytes
// nothing at all.
RemoteReaderOutput FilterPendantReport(std::uint8_t& lastPendantCode, std::span<const std::uint8_t> report);

// "XHC HID report len=%u : %s" with every byte as "%02X ".
std::string HidReportDumpLine(std::span<const std::uint8_t> report);

// A keyboard went away: when it held the active key, that key's release (so no jog keeps running).
RemoteReaderOutput ReleaseKeyOfUnpluggedKeyboard(std::int32_t& teclaActiva, bool heldActiveKey,
                                                 const std::string& label);
// A pendant went away: the release of the key it held.
RemoteReaderOutput ReleaseKeyOfUnpluggedPendant(std::uint8_t& lastPendantCode, bool heldKey,
                                                const std::string& label);

// The line of the first key from a device ("RAW aparato nuevo: %s").
std::string NewDeviceLine(const std::string& label);
// The line of a resynchronisation after the kernel lost records of a keyboard.
std::string ResyncLine(const std::string& label);
