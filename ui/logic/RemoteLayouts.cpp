/*
 * Fixed key tables for the remotes, picked by remote type, with the small rules that go with them.
 * A cell's short binding name is its only link to the jog bindings: RemoteBindingRow matches it
 * against the settings keys in kJogBindingRows, so a name misspelt in a table still compiles and
 * just finds no row. The tables have static storage, so the spans and the text pointers in their
 * cells stay valid for the whole run.
 */
#include "ui/logic/RemoteLayouts.h"

#include <cwchar>

#include "core/JogKeyBindings.h"

namespace {

using R = RemoteKeyRole;

// Leaves captionIsTextKey false, so the caption is taken as fixed text. A cell whose caption is a
// text key is written out as a plain aggregate instead, like the keypad's GoToZero. The values
// follow the member order of RemoteLayoutCell, so reordering that struct means changing this too.
constexpr RemoteLayoutCell Key(int row, int column, const wchar_t* binding, const wchar_t* caption, R role,
                               int rowSpan = 1, int columnSpan = 1) {
    return {row, column, rowSpan, columnSpan, binding, caption, false, role};
}
// The null binding and the Card role go together, so either one tells a card from a key.
constexpr RemoteLayoutCell Card(int row, int column, const wchar_t* caption) {
    return {row, column, 1, 1, nullptr, caption, false, R::Card};
}

// The WHB02 pendant: its function keys above, the axis pad below; the keys the console has no
// binding for are caption cards.
constexpr RemoteLayoutCell kPendantLayout[] = {
    Key(0, 0, L"Stop", L"Stop", R::Stop),
    Key(0, 1, L"RunPause", L">/II", R::Blue),
    Key(0, 2, L"TraceUndo", L"NO", R::Trace),
    Key(0, 3, L"Trace", L"YES", R::Trace),
    Card(0, 4, L"Reanuda"),
    Key(1, 0, L"GoToZero", L"Origen", R::Blue),
    Key(1, 1, L"StepCont", L"Cont", R::Step),
    Key(1, 2, L"StepFine", L"0.1", R::Step),
    Key(1, 3, L"StepCoarse", L"1", R::Step),
    Card(1, 4, L"Ref maq"),
    Key(2, 1, L"XPlus", L"X+", R::Blue),
    Key(2, 2, L"YPlus", L"Y+", R::Blue),
    Key(2, 3, L"ZPlus", L"Z+", R::Teal),
    Key(3, 1, L"XMinus", L"X-", R::Blue),
    Key(3, 2, L"YMinus", L"Y-", R::Blue),
    Key(3, 3, L"ZMinus", L"Z-", R::Teal),
    Card(4, 1, L"Rapido"),
    Card(4, 2, L"Fino"),
    Key(4, 3, L"Torch", L"Torch", R::Torch),
    Key(5, 1, L"ZeroX", L"X=0", R::Teal),
    Key(5, 2, L"ZeroY", L"Y=0", R::Teal),
    Key(5, 3, L"ZeroZ", L"Z=0", R::Teal),
    Card(6, 1, L"Paso +"),
    Card(6, 2, L"S +"),
    Key(6, 3, L"SpeedUp", L"F +", R::Speed),
    Card(7, 1, L"Paso -"),
    Card(7, 2, L"S -"),
    Key(7, 3, L"SpeedDown", L"F -", R::Speed),
    Card(8, 1, L"Altura"),
    Card(8, 2, L"Palpar"),
    Card(8, 3, L"Z/2"),
};

// A numeric keypad: Enter covers two rows, 0 two columns.
constexpr RemoteLayoutCell kKeypadLayout[] = {
    Card(0, 0, L"Num Lock"),
    Key(0, 1, L"RunPause", L"Run/Pause", R::Blue),
    Key(0, 2, L"Torch", L"Torch", R::Torch),
    Card(0, 3, L"<-"),
    Key(1, 0, L"APlus", L"A+", R::Grey),
    Key(1, 1, L"YPlus", L"Y+", R::Blue),
    Key(1, 2, L"ZPlus", L"Z+", R::Teal),
    Key(1, 3, L"SpeedDown", L"J-", R::Speed),
    Key(2, 0, L"XMinus", L"X-", R::Blue),
    Key(2, 1, L"StepMode", L"Paso", R::Step),
    Key(2, 2, L"XPlus", L"X+", R::Blue),
    Key(2, 3, L"SpeedUp", L"J+", R::Speed),
    Key(3, 0, L"AMinus", L"A-", R::Grey),
    Key(3, 1, L"YMinus", L"Y-", R::Blue),
    Key(3, 2, L"ZMinus", L"Z-", R::Teal),
    Key(3, 3, L"Trace", L"Ok", R::Trace, 2, 1),
    {4, 0, 1, 2, L"GoToZero", L"button.goto_zero", true, R::Blue},
    Key(4, 2, L"Stop", L"Stop", R::Stop),
};

// The CNC remote: three columns of function keys above, two of axis keys below.
constexpr RemoteLayoutCell kCncRemoteLayout[] = {
    Card(0, 0, L"E-Stop"),
    Key(0, 1, L"RunPause", L"Start", R::Blue),
    Key(0, 2, L"Torch", L"Torch", R::Torch),
    Key(1, 0, L"Stop", L"Stop", R::Stop),
    Key(1, 1, L"FeedUp", L"F+", R::Speed),
    Key(1, 2, L"Recut", L"Recut", R::Blue),
    Key(2, 0, L"Trace", L"Trace+", R::Trace),
    Key(2, 1, L"FeedDown", L"F-", R::Speed),
    Key(2, 2, L"StepMode", L"Step", R::Step),
    Key(3, 0, L"TraceUndo", L"Trace-", R::Trace),
    Key(3, 1, L"SpeedUp", L"J+", R::Speed),
    Key(3, 2, L"GoToZero", L"Origin", R::Blue),
    Key(4, 0, L"YPlus", L"+Y", R::Blue),
    Key(4, 1, L"SpeedDown", L"J-", R::Speed),
    Key(5, 0, L"XMinus", L"-X", R::Blue),
    Key(5, 1, L"XPlus", L"+X", R::Blue),
    Key(6, 0, L"YMinus", L"-Y", R::Blue),
    Key(6, 1, L"ZPlus", L"+Z", R::Teal),
    Key(7, 0, L"APlus", L"+A", R::Grey),
    Key(7, 1, L"ZMinus", L"-Z", R::Teal),
    Key(8, 0, L"AMinus", L"-A", R::Grey),
};

// The part of a settings key that the cells leave out: XPlus in a cell stands for
// /Jogging/KeyXPlus.
constexpr wchar_t kBindingPrefix[] = L"/Jogging/Key";

}  // namespace

std::span<const RemoteLayoutCell> RemoteLayout(std::int32_t remoteType) {
    if (remoteType == 1) return kKeypadLayout;
    if (remoteType == 2) return kCncRemoteLayout;
    // Type 0 and any unknown value, negative ones included, end here, so the span is never empty.
    return kPendantLayout;
}

RemoteCellSize RemoteCellSizeFor(std::int32_t remoteType) {
    // Only the keypad is tested for, so an unknown type gets the size that suits the pendant
    // layout it falls back to.
    return remoteType == 1 ? RemoteCellSize{64, 44} : RemoteCellSize{52, 28};
}

std::optional<std::size_t> RemoteBindingRow(const wchar_t* binding) {
    // Caption cards pass null here, and wcscmp must not be given it.
    if (!binding) return std::nullopt;
    const std::size_t prefix = std::wcslen(kBindingPrefix);
    for (std::size_t i = 0; i < kJogBindingRows.size(); ++i) {
        const wchar_t* key = kJogBindingRows[i].settingsKey;
        // The prefix is compared first, because key + prefix would point past the end of a shorter
        // key. The rest must match in full and in case: a key that merely begins with the wanted
        // name is not taken.
        if (std::wcsncmp(key, kBindingPrefix, prefix) == 0 && std::wcscmp(key + prefix, binding) == 0)
            return i;
    }
    return std::nullopt;
}

bool RemoteCaptionShrinks(std::int32_t remoteType, int columnSpan, const wxString& caption) {
    // On the keypad Num Lock (8 characters) shrinks and Torch (5) does not, while a caption
    // spanning two columns keeps its size at any length. The pendant's captions keep theirs too,
    // even Ref maq with 7.
    return remoteType != 0 && columnSpan == 1 && caption.length() > 5;
}
