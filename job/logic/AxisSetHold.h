// An axis position set (from the window or a macro) that no ticked status shows yet. A status
// requested before the set still carries the old counter, so the status tick keeps the set value
// for that axis until a status requested after the set arrives. X, Y and Z only (indices 0 to 2);
// the frame guards it with its position lock, since a macro's thread sets it too.
#pragma once

#include <array>
#include <cstdint>

struct AxisSetHold {
    std::array<bool, 3> pending{};
    // The first status sequence id that answers a request sent after the set.
    std::array<std::uint32_t, 3> mark{};
    std::array<double, 3> valueMm{};
};

// A set of axis 1 to 3 to `valueMm`, before the status with sequence id `mark`; other axes are
// not held.
void HoldAxisSet(AxisSetHold& hold, int axis, double valueMm, std::uint32_t mark);

// The position of axis index 0 to 2 that a status with `statusSequence` gives: the held value
// while the status was requested before the set, else `statusMm`, and the hold ends.
double HeldAxisPosition(AxisSetHold& hold, int index, double statusMm, std::uint32_t statusSequence);

// Some axis set is still unseen (a step jog would start from a stale position).
bool AxisSetUnseen(const AxisSetHold& hold);
