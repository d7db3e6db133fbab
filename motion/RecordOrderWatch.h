// Watches the statuses for segment records the board ran out of their order, ran twice or never
// got, without relying on the board's own counts of holes and repeats (a board may count nothing).
//
// What a status means: `activeSeg` is the record being executed, `lastExecSeg` the last one
// executed completely, `qFill` the records waiting behind the one being executed. Ids go out
// strictly rising and a sound board runs its queue in arrival order, so:
// - a board moving on a record below the last one it completed runs records out of order or twice;
// - a last-executed id that goes back runs them out of order or twice;
// - a board executing a record while records sent before it (and after the last stop, reset or
//   flush) never ran skipped them: a hole;
// - fewer records waiting than were sent above the one being executed long enough ago (a window
//   longer than any hold on the way) means records were lost; more waiting than there are ids
//   above the last executed one means records arrived twice or late.
// Statuses may be lost, doubled, reordered or late, and the link may hold a datagram back for a
// while: no rule reads two statuses closer in time than that hold, or counts a record as arrived
// before the hold has passed.
//
// What legitimately skips ids or sets them back: a stop, reset or flush (the records sent before
// may never run, and a reset may set the board's counts back), ids taken for sends that failed
// (they are never registered), records other than this stream's (ids never registered: a board
// that remembers the ids of an earlier run of the console), and records sent before a job began
// (a lost MDI line is not the job's hole). Records that carry no segment (dwells, M codes) take
// no id.
//
// Pure and single-threaded: the caller serialises the sends and the statuses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "motion/HeldDatagram.h"

// Segment records sent whole: one id range per datagram, kept in id order with the time each
// went out. Fixed capacity, no allocation: once full, the oldest range is forgotten, which only
// makes the watch see less.
class SentSegments {
public:
    static constexpr std::size_t kCapacity = 512;

    void Reset();
    // `count` records with consecutive ids from `firstId`, sent at `sentMs` (any order of calls).
    void Add(std::uint32_t firstId, std::uint32_t count, std::int64_t sentMs);
    bool Holds(std::uint32_t id) const;
    // The first id of the datagram that carried `id`; `id` itself when it is not held.
    std::uint32_t DatagramStart(std::uint32_t id) const;
    // Whether a record was sent with an id strictly between `after` and `before`.
    bool AnyBetween(std::uint32_t after, std::uint32_t before) const;
    // Records with an id above `above`, sent at `byMs` or earlier.
    std::uint32_t CountAbove(std::uint32_t above, std::int64_t byMs) const;
    // The highest id sent at `byMs` or earlier; `none` when there is none.
    std::uint32_t NewestBy(std::int64_t byMs, std::uint32_t none) const;
    // The highest id held (0 when empty) and when it went out.
    std::uint32_t NewestId() const;
    std::int64_t NewestMs() const;

private:
    struct Range {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        std::int64_t ms = 0;
        std::uint32_t Last() const { return first + count - 1; }
    };
    const Range& At(std::size_t k) const { return ranges[(head + k) % kCapacity]; }
    Range& At(std::size_t k) { return ranges[(head + k) % kCapacity]; }
    // The first range (0..count) whose last id is above `id`.
    std::size_t FirstEndingAbove(std::uint32_t id) const;

    std::array<Range, kCapacity> ranges{};
    std::size_t head = 0;
    std::size_t count = 0;
};

// One status as the watch reads it.
struct OrderStatus {
    std::uint32_t sequenceId = 0;
    bool requestKnown = false;  // when its request went out is known
    std::int64_t requestedMs = 0;
    bool moving = false;  // `motionActive`
    bool alarm = false;   // any alarm or link-lost bit: the board drops its queue itself
    std::uint32_t activeSeg = 0;
    std::uint32_t lastExecSeg = 0;
    std::uint16_t qFill = 0;
};

// The console's side when the status was read.
struct OrderLink {
    std::uint32_t lastIdTaken = 0;  // no record on the board carries a later id
    std::uint32_t clearSeq = 0;     // the last stop, reset or flush that went out; 0 none
    std::uint32_t clearedUpTo = 0;  // the last id taken before it
};

enum class OrderFault : std::uint8_t {
    None,
    EarlierRecordRuns,  // moving on a record below the last one completed
    ExecutedWentBack,   // the last executed id went back
    Hole,               // executing a record while records sent before it never ran
    RecordsMissing,     // fewer records waiting than sent long enough ago
    RecordsExtra,       // more records waiting than ids above the last executed one
};
const char* OrderFaultName(OrderFault fault);

struct OrderVerdict {
    OrderFault fault = OrderFault::None;
    // The records up to this id ran as sent: the damage lies after it (0: nothing known sound).
    std::uint32_t soundUpTo = 0;
};

// The id that comes first of two (ids compared across the wrap).
std::uint32_t EarlierId(std::uint32_t a, std::uint32_t b);

class RecordOrderWatch {
public:
    // Longer than any hold a datagram meets on the way, either way.
    static constexpr std::int64_t kHeldDatagramMs = ::kHeldDatagramMs;
    // A queue count out of line must stand over this many statuses in a row.
    static constexpr int kStatusesInARow = 3;
    // A count may be off by this much before it counts (a board that reports the record it is
    // executing, or one it holds ready, as waiting or not).
    static constexpr std::uint32_t kCountSlack = 1;

    // A new connection: nothing sent, nothing seen.
    void Reset();
    void OnSent(std::uint32_t firstId, std::uint32_t count, std::int64_t sentMs) {
        sent.Add(firstId, count, sentMs);
    }
    // One status, the newest accepted; `running` while a job runs (outside one nothing is judged).
    OrderVerdict OnStatus(const OrderStatus& status, const OrderLink& link, bool running);
    const SentSegments& Sent() const { return sent; }

private:
    struct Seen {
        std::int64_t ms = 0;
        std::uint32_t lastExec = 0;
    };
    static constexpr std::size_t kSeen = 16;

    void ForgetRuns();
    void ForgetHistory();
    // The highest last-executed id of the statuses asked for at least a hold before `nowMs`.
    bool SettledExec(std::int64_t nowMs, std::uint32_t& out);
    void Remember(std::int64_t ms, std::uint32_t lastExec);
    // The queue fill against the records sent (too few, too many).
    void CountQueue(const OrderStatus& s, const OrderLink& link, OrderVerdict& v);

    SentSegments sent;
    std::uint32_t clearSeq = 0;
    std::uint32_t floorId = 0;  // records up to here may never run (cleared, or sent before the job)
    bool rebasePending = false;
    // Last-executed ids of recent statuses, and the highest of those past the hold.
    std::array<Seen, kSeen> seen{};
    std::size_t seenFirst = 0;
    std::size_t seenCount = 0;
    bool haveSettled = false;
    std::uint32_t settledExec = 0;
    // Too few waiting: statuses in a row, where the damage lies, the newest id sent when the run
    // began, and whether the run stands with nothing sent since (a lost tail, left to the barrier).
    int missingRun = 0;
    std::uint32_t missingFrom = 0;
    std::uint32_t missingNewest = 0;
    bool tailWait = false;
    // Too many waiting: statuses in a row, and where the damage lies.
    int extraRun = 0;
    std::uint32_t extraFrom = 0;
    std::uint32_t quietUpTo = 0;  // as of the last status without too many
};
