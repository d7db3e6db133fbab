// The feeder's count of the board's free queue slots. A status was answered when its request
// reached the board, so batches sent after that request are not in its queue fill yet: they are
// still in flight and take slots as well. The link may hold a batch back, so a batch sent before a
// request may reach the board after it: a batch leaves the count only with a status whose request
// went out at least the hold window (kHeldDatagramMs) after the batch, or with one that shows the
// board executing or done with one of its records (a batch comes whole, so the rest is in that
// status's fill). A slow but lossless link then never overfills the queue; it only streams slower.
//
// Times are the session's monotonic clock in ms, given by the caller.
#pragma once

#include <array>
#include <cstdint>

#include "motion/HeldDatagram.h"

inline constexpr int kBoardQueueSlots = 255;

class InFlightLedger {
public:
    explicit InFlightLedger(std::int64_t holdMs = kHeldDatagramMs) : windowMs(holdMs) {}

    // Forgets every status, request and batch (a new connection).
    void Reset();
    // The status request `sequenceId` went out at `nowMs` (requests are registered in send order).
    void OnStatusRequested(std::uint32_t sequenceId, std::int64_t nowMs);
    // A status that answers the request `sequenceId` reported `qFill` queued records, the record
    // `activeSeg` it executes and the last one `lastExecSeg` it executed (0: none). Older statuses
    // than the last one are ignored. A status whose request was not registered (or is long gone)
    // takes out of flight only the batches it shows reached; a count above every id sent shows none.
    void OnStatus(std::uint32_t sequenceId, int qFill, std::uint32_t activeSeg = 0,
                  std::uint32_t lastExecSeg = 0);
    // A batch of `records` went out with `sequenceId` at `nowMs`, its first record carrying
    // `firstSegmentId` (0: not known; then only the hold takes it out). Batches are registered in
    // send order; segment ids of one connection rise with it.
    void OnBatchSent(std::uint32_t sequenceId, int records, std::int64_t nowMs,
                     std::uint32_t firstSegmentId = 0);
    // Something else may have used queue slots up to the motion command `sequenceId` sent by
    // `nowMs` (a macro's moves): no slot counts as free until a status holds it, as for a batch.
    void RequireStatusAfter(std::uint32_t sequenceId, std::int64_t nowMs);

    // When the status request `sequenceId` went out, while it is still remembered.
    bool RequestedAt(std::uint32_t sequenceId, std::int64_t& ms) const;
    // When the last batch went out; false when none did since Reset.
    bool LastBatchAt(std::int64_t& ms) const;
    bool HaveStatus() const { return haveStatus; }
    std::uint32_t StatusSequence() const { return statusSeq; }
    int InFlight() const { return inFlight; }
    // Slots free for new records: 255 - queue fill - records in flight, never below 0; 0 while no
    // status is known or a required status has not come.
    int FreeSlots() const;

private:
    struct Sent {
        std::uint32_t sequenceId = 0;
        std::int64_t ms = 0;
    };
    struct Batch {
        Sent sent;
        int records = 0;
        std::uint32_t firstSegmentId = 0;
    };
    // At most one batch per record in flight, and never more than the queue holds.
    static constexpr std::size_t kCapacity = 256;
    // Status requests remembered: a reply to an older one counts as one of an unknown time. The
    // poll sends one every 50 ms, so this spans seconds.
    static constexpr std::size_t kRequests = 64;

    // The registered request `sequenceId`, newest first; null when not (or no longer) known.
    const Sent* FindRequest(std::uint32_t sequenceId) const;
    // Whether a status answering the request `request` shows what was sent at `sent`.
    bool Covers(const Sent& request, const Sent& sent) const;
    void DropCovered(const Sent& request);
    // Takes out the batches, oldest first, whose first record the board has reached.
    void DropReached(std::uint32_t activeSeg, std::uint32_t lastExecSeg);

    std::int64_t windowMs;
    std::array<Batch, kCapacity> batches{};
    std::size_t first = 0;
    std::size_t count = 0;
    int inFlight = 0;
    std::array<Sent, kRequests> requests{};
    std::size_t requestCount = 0;  // registered so far, capped at kRequests
    std::size_t nextRequest = 0;   // ring position of the next registration
    bool haveStatus = false;
    std::uint32_t statusSeq = 0;
    int queueFill = 0;
    bool fenceActive = false;
    Sent fence;
    bool haveBatch = false;
    std::int64_t lastBatchMs = 0;
    bool haveSegmentId = false;
    std::uint32_t lastSegmentId = 0;  // the newest id in the batches registered
};
