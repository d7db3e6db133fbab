// The pictures of the three remotes on the settings tab's Remotes page: where each key of the
// device sits in the grid inside the remote's outline, which binding it learns (or a grey caption
// card for a key that cannot be bound), its caption and its colour role.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The colour of a key by what it does; the page turns it into a theme colour.
enum class RemoteKeyRole {
    Blue,   // run or pause, recut, go to zero, X and Y jog
    Grey,   // A jog
    Teal,   // Z jog, zero X, Y, Z
    Torch,  // torch
    Stop,   // stop
    Speed,  // jog speed and feed override up and down
    Trace,  // trace and trace undo
    Step,   // step mode keys
    Card,   // a key that cannot be bound
};

struct RemoteLayoutCell {
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    // The binding by its settings key without "/Jogging/Key" ("XPlus"); null for a caption card.
    const wchar_t* binding = nullptr;
    // The fixed caption, or the UI text key to look up when captionIsTextKey is set.
    const wchar_t* caption = L"";
    bool captionIsTextKey = false;
    RemoteKeyRole role = RemoteKeyRole::Card;
};

// The layout of a remote type: 0 the XHC pendant, 1 the generic keyboard (a numeric keypad),
// 2 the CNC remote; any other type gets the pendant's.
std::span<const RemoteLayoutCell> RemoteLayout(std::int32_t remoteType);

struct RemoteCellSize {
    int width = 0;
    int height = 0;
};
// The minimum size of every button and card: the keypad's keys are larger.
RemoteCellSize RemoteCellSizeFor(std::int32_t remoteType);

// Gap between cells and the border around the grid inside the outline, in pixels.
inline constexpr int kRemoteCellGap = 3;
inline constexpr int kRemoteGridBorder = 14;

// The index of a binding in the table of 26 rows by its short name, none when unknown.
std::optional<std::size_t> RemoteBindingRow(const wchar_t* binding);

// A long caption in a one-column cell of the keypad or the CNC remote is drawn smaller, so that
// it fits its key.
bool RemoteCaptionShrinks(std::int32_t remoteType, int columnSpan, const wxString& caption);
inline constexpr double kRemoteShrunkFontScale = 0.85;
