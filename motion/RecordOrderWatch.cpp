#include "motion/RecordOrderWatch.h"

#include "link/WireFormat.h"

std::uint32_t EarlierId(std::uint32_t a, std::uint32_t b) {
    return SequenceDiff(a, b) <= 0 ? a : b;
}

namespace {

std::uint32_t LaterId(std::uint32_t a, std::uint32_t b) {
    return SequenceDiff(a, b) >= 0 ? a : b;
}

// The first fault of a status names it; the damage lies after the earliest point any found.
void Note(OrderVerdict& v, OrderFault fault, std::uint32_t soundUpTo) {
    if (v.fault == OrderFault::None) {
        v.fault = fault;
        v.soundUpTo = soundUpTo;
    } else {
        v.soundUpTo = EarlierId(v.soundUpTo, soundUpTo);
    }
}

}  // namespace

const char* OrderFaultName(OrderFault fault) {
    switch (fault) {
        case OrderFault::None:
            return "ninguna";
        case OrderFault::EarlierRecordRuns:
            return "se mueve en un registro anterior al ultimo ejecutado";
        case OrderFault::ExecutedWentBack:
            return "el ultimo ejecutado retrocede";
        case OrderFault::Hole:
            return "ejecuta un registro con registros previos sin ejecutar";
        case OrderFault::RecordsMissing:
            return "faltan registros en la cola";
        case OrderFault::RecordsExtra:
            return "sobran registros en la cola";
    }
    return "?";
}

// ---------------------------------------------------------------------------------------------
// SentSegments

void SentSegments::Reset() {
    head = 0;
    count = 0;
}

void SentSegments::Add(std::uint32_t firstId, std::uint32_t records, std::int64_t sentMs) {
    if (records == 0) return;
    if (count == kCapacity) {
        head = (head + 1) % kCapacity;
        --count;
    }
    // Usually the newest; a send that raced another thread's takes its place in id order.
    std::size_t k = count;
    while (k > 0 && SequenceDiff(At(k - 1).first, firstId) > 0) {
        At(k) = At(k - 1);
        --k;
    }
    At(k) = Range{firstId, records, sentMs};
    ++count;
}

std::size_t SentSegments::FirstEndingAbove(std::uint32_t id) const {
    std::size_t low = 0;
    std::size_t high = count;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (SequenceDiff(At(mid).Last(), id) > 0) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return low;
}

bool SentSegments::Holds(std::uint32_t id) const {
    const std::size_t k = FirstEndingAbove(id - 1);
    return k < count && SequenceDiff(id, At(k).first) >= 0;
}

std::uint32_t SentSegments::DatagramStart(std::uint32_t id) const {
    const std::size_t k = FirstEndingAbove(id - 1);
    return k < count && SequenceDiff(id, At(k).first) >= 0 ? At(k).first : id;
}

bool SentSegments::AnyBetween(std::uint32_t after, std::uint32_t before) const {
    if (SequenceDiff(before, after) <= 1) return false;
    const std::size_t k = FirstEndingAbove(after);
    return k < count && SequenceDiff(before, LaterId(At(k).first, after + 1)) > 0;
}

std::uint32_t SentSegments::CountAbove(std::uint32_t above, std::int64_t byMs) const {
    std::uint32_t n = 0;
    for (std::size_t k = count; k-- > 0;) {
        const Range& r = At(k);
        if (SequenceDiff(r.Last(), above) <= 0) break;
        if (r.ms > byMs) continue;
        n += static_cast<std::uint32_t>(SequenceDiff(r.Last(), LaterId(r.first, above + 1))) + 1;
    }
    return n;
}

std::uint32_t SentSegments::NewestBy(std::int64_t byMs, std::uint32_t none) const {
    // Times rise with the ids but for a race between two senders: the first found from the top.
    for (std::size_t k = count; k-- > 0;) {
        if (At(k).ms <= byMs) return At(k).Last();
    }
    return none;
}

std::uint32_t SentSegments::NewestId() const {
    return count == 0 ? 0 : At(count - 1).Last();
}

std::int64_t SentSegments::NewestMs() const {
    return count == 0 ? 0 : At(count - 1).ms;
}

// ---------------------------------------------------------------------------------------------
// RecordOrderWatch

void RecordOrderWatch::Reset() {
    *this = RecordOrderWatch{};
}

void RecordOrderWatch::ForgetRuns() {
    missingRun = 0;
    tailWait = false;
    extraRun = 0;
}

void RecordOrderWatch::ForgetHistory() {
    seenFirst = 0;
    seenCount = 0;
    haveSettled = false;
    quietUpTo = 0;
}

bool RecordOrderWatch::SettledExec(std::int64_t nowMs, std::uint32_t& out) {
    while (seenCount > 0 && seen[seenFirst].ms <= nowMs - kHeldDatagramMs) {
        const std::uint32_t exec = seen[seenFirst].lastExec;
        settledExec = haveSettled ? LaterId(settledExec, exec) : exec;
        haveSettled = true;
        seenFirst = (seenFirst + 1) % kSeen;
        --seenCount;
    }
    out = settledExec;
    return haveSettled;
}

void RecordOrderWatch::Remember(std::int64_t ms, std::uint32_t lastExec) {
    // Forgotten unsettled when the clock stands still: comparing against it proves nothing.
    if (seenCount == kSeen) {
        seenFirst = (seenFirst + 1) % kSeen;
        --seenCount;
    }
    seen[(seenFirst + seenCount) % kSeen] = Seen{ms, lastExec};
    ++seenCount;
}

OrderVerdict RecordOrderWatch::OnStatus(const OrderStatus& s, const OrderLink& link, bool running) {
    if (link.clearSeq != clearSeq) {
        clearSeq = link.clearSeq;
        floorId = LaterId(floorId, link.clearedUpTo);
        rebasePending = true;
        ForgetRuns();
    }
    if (!running) {
        // Whatever went out before the job is not the job's.
        floorId = LaterId(floorId, sent.NewestId());
        ForgetRuns();
        ForgetHistory();
        return {};
    }
    // The first status asked for after a reset may show the board's counts set back.
    if (rebasePending && SequenceIsNewer(s.sequenceId, clearSeq)) {
        rebasePending = false;
        ForgetHistory();
    }
    if (s.alarm) {
        ForgetRuns();
        return {};
    }

    OrderVerdict v;
    const std::uint32_t active = s.activeSeg;
    const std::uint32_t exec = s.lastExecSeg;
    const bool activeOurs = active != 0 && sent.Holds(active);
    const bool execOurs = sent.Holds(exec);

    // A late or doubled datagram runs from its first record on.
    if (s.moving && activeOurs && execOurs && SequenceDiff(active, exec) < 0)
        Note(v, OrderFault::EarlierRecordRuns, sent.DatagramStart(active) - 1);

    const std::uint32_t low = LaterId(exec, floorId);
    if (activeOurs && SequenceDiff(active, low) > 1 && sent.AnyBetween(low, active))
        Note(v, OrderFault::Hole, exec);

    if (s.requestKnown && execOurs) {
        // Only against statuses asked for a hold earlier: a later request may have overtaken an
        // earlier one on the way, its reply showing the board as it was before.
        std::uint32_t settled = 0;
        if (SettledExec(s.requestedMs, settled) && SequenceDiff(exec, settled) < 0) {
            const std::uint32_t lowest = activeOurs ? EarlierId(exec, active) : exec;
            Note(v, OrderFault::ExecutedWentBack, sent.DatagramStart(lowest) - 1);
        }
        Remember(s.requestedMs, exec);
    }

    CountQueue(s, link, v);
    return v;
}

void RecordOrderWatch::CountQueue(const OrderStatus& s, const OrderLink& link, OrderVerdict& v) {
    const std::uint32_t exec = s.lastExecSeg;

    // No record waits with an id above the last one taken, and a sound board has none left at or
    // below the last one it executed.
    const std::int32_t room = SequenceDiff(link.lastIdTaken, exec);
    if (room >= 0 && s.qFill > static_cast<std::uint32_t>(room) + kCountSlack) {
        if (extraRun == 0) extraFrom = quietUpTo;
        if (extraRun < kStatusesInARow) ++extraRun;
        if (extraRun >= kStatusesInARow) Note(v, OrderFault::RecordsExtra, extraFrom);
    } else {
        extraRun = 0;
        // A late datagram was sent no earlier than a hold before the status that first shows
        // it out of place, and runs after what had been executed by then.
        if (s.requestKnown) quietUpTo = EarlierId(exec, sent.NewestBy(s.requestedMs - kHeldDatagramMs, 0));
    }

    if (!s.requestKnown) return;
    std::uint32_t top = LaterId(exec, floorId);
    if (s.activeSeg != 0 && sent.Holds(s.activeSeg)) top = LaterId(top, s.activeSeg);
    const std::int64_t arrivedBy = s.requestedMs - kHeldDatagramMs;
    const std::uint32_t expected = sent.CountAbove(top, arrivedBy);
    if (expected > static_cast<std::uint32_t>(s.qFill) + kCountSlack) {
        if (missingRun == 0) {
            missingFrom = exec;
            missingNewest = sent.NewestId();
        }
        if (missingRun < kStatusesInARow) ++missingRun;
        if (missingRun >= kStatusesInARow) {
            // Records went out after the missing ones: the board is to cut across the gap. With
            // nothing after them the loss may be a lost tail, which the barrier's watch tells
            // once the board has drained.
            const bool followed = sent.NewestId() != missingNewest || sent.NewestMs() > arrivedBy;
            tailWait = !followed;
            if (followed) Note(v, OrderFault::RecordsMissing, missingFrom);
        }
    } else {
        // The count back in line while nothing went out: the board went on past the gap.
        if (tailWait) Note(v, OrderFault::RecordsMissing, missingFrom);
        missingRun = 0;
        tailWait = false;
    }
}
