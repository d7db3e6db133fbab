/*
 * Keeps one pending set per axis, a later set replacing it, until HeldAxisPosition is called with
 * a recent enough status.
 */
#include "job/logic/AxisSetHold.h"

#include "link/WireFormat.h"

void HoldAxisSet(AxisSetHold& hold, int axis, double valueMm, std::uint32_t mark) {
    if (axis < 1 || axis > 3) return;
    const auto k = static_cast<std::size_t>(axis - 1);
    hold.pending[k] = true;
    hold.mark[k] = mark;
    hold.valueMm[k] = valueMm;
}

double HeldAxisPosition(AxisSetHold& hold, int index, double statusMm, std::uint32_t statusSequence) {
    const auto k = static_cast<std::size_t>(index);
    if (!hold.pending[k]) return statusMm;
    // With mark 8, status 7 still gives the held value, while status 8 itself ends the hold.
    if (SequenceIsNewer(hold.mark[k], statusSequence)) return hold.valueMm[k];
    hold.pending[k] = false;
    return statusMm;
}

bool AxisSetUnseen(const AxisSetHold& hold) {
    return hold.pending[0] || hold.pending[1] || hold.pending[2];
}
