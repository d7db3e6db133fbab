// The feeder's count of the board's free queue slots. A status was answered when its request
// reached the board, so batches sent after that request are not in its queue fill yet: they are
// still in flight and take slots as well.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kBoardQueueSlots = 255;

class InFlightLedger {
public:
    // Forgets every status and batch (a new connection).
    void Reset();
    // A status that answers the request `sequenceId` reported `qFill` queued records. Older
    // statuses than the last one are ignored.
    void OnStatus(std::uint32_t sequenceId, int qFill);
    // A batch of `records` went out with `sequenceId` (batches are registered in send order).
    void OnBatchSent(std::uint32_t sequenceId, int records);
    // Something else may have used queue slots up to the motion command `sequenceId` (a macro's
    // moves): no slot counts as free until a status answers a request sent after it.
    void RequireStatusAfter(std::uint32_t sequenceId);

    bool HaveStatus() const { return haveStatus; }
    std::uint32_t StatusSequence() const { return statusSeq; }
    int InFlight() const { return inFlight; }
    // Slots free for new records: 255 - queue fill - records in flight, never below 0; 0 while no
    // status is known or a required status has not come.
    int FreeSlots() const;

private:
    struct Batch {
        std::uint32_t sequenceId = 0;
        int records = 0;
    };
    // At most one batch per record in flight, and never more than the queue holds.
    static constexpr std::size_t kCapacity = 256;

    void DropCovered();

    std::array<Batch, kCapacity> batches{};
    std::size_t first = 0;
    std::size_t count = 0;
    int inFlight = 0;
    bool haveStatus = false;
    std::uint32_t statusSeq = 0;
    int queueFill = 0;
    bool fenceActive = false;
    std::uint32_t fenceSeq = 0;
};
