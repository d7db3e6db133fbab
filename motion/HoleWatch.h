// The board's own counts of what it could not run as sent: the holes it saw in the segment ids
// (a batch lost on the way: it cuts straight on to the next record it got), the records it got
// again (a batch doubled on the way: it runs them twice, from wherever it stands) and the records
// it discarded (`skippedCount`, `repeatedCount` and `droppedCount` of its diagnostics reply,
// `droppedChords` of every status). A rise during a job means part of the path was cut wrong. A
// count that goes down (the board restarted) is only remembered.
//
// The counts are kept across jobs: the reply to the diagnostics asked for as a job begins is its
// baseline (a hole of an earlier MDI line is not the job's); should that reply be lost, the
// counts from before the job stand in, so a rise is never taken for the baseline.
//
// It also keeps where the damage can begin: a count that did not rise at a check shows that every
// record the board had got by then was sound, so whatever rose later lies after the last segment
// the board had executed when that check was asked for.
#pragma once

#include <array>
#include <cstdint>

class HoleWatch {
public:
    // A job began, the last motion command sent being `lastMotionSeq`: the reply to the next
    // diagnostics request is its baseline, not a rise, and nothing is known sound yet.
    void JobStarted(std::uint32_t lastMotionSeq);
    // A run began after the stop, reset or flush that ended one already told damaged, the last
    // motion command sent being `lastMotionSeq`: as at a job's start, and the replies to what was
    // asked before it (late, or counted before the stop) hold that damage, not the run's.
    void RunRestarted(std::uint32_t lastMotionSeq);
    // The diagnostics were asked for under `sequenceId` while the last segment known executed was
    // `lastExec` and the last motion command sent was `lastMotionSeq`. A job's baseline request
    // sent after records of the job is no baseline: the board may have seen a hole already.
    void DiagRequested(std::uint32_t sequenceId, std::uint32_t lastExec, std::uint32_t lastMotionSeq);
    // A reply (its `sequenceId` echoes the request's); true when a count rose while `running`.
    bool OnDiag(std::uint32_t sequenceId, std::uint16_t skipped, std::uint16_t repeated,
                std::uint32_t dropped, bool running);
    // A status, asked for after the one before it; true when `droppedChords` rose while `running`.
    bool OnStatus(std::uint8_t droppedChords, std::uint32_t lastExec, bool running);
    // After a rise: the last segment the board had executed at the last check that found it sound
    // (0 when none since the job began); the damage lies after it.
    std::uint32_t SoundUpTo() const { return damageAfter; }
    // The last segment the board had executed at the last check of this job that found it sound
    // (0 when none): what its own counts vouch for, whatever else tells of damage.
    std::uint32_t VouchedUpTo() const { return diagSound ? diagSoundUpTo : 0; }

private:
    struct Request {
        std::uint32_t sequenceId = 0;
        std::uint32_t lastExec = 0;
    };
    // Diagnostics requests remembered (one every 10 polls): a reply to an older one proves nothing.
    static constexpr std::size_t kRequests = 8;

    bool haveDiag = false;
    std::uint16_t skippedSeen = 0;
    std::uint16_t repeatedSeen = 0;
    std::uint32_t droppedSeen = 0;
    bool haveChords = false;
    std::uint8_t chordsSeen = 0;
    std::uint32_t execAtLastStatus = 0;
    std::array<Request, kRequests> requests{};
    std::size_t nextRequest = 0;
    bool baselineNext = false;  // the next request is the job's baseline
    std::uint32_t motionAtJobStart = 0;
    bool haveBaseline = false;
    std::uint32_t baselineSeq = 0;
    bool afterDamage = false;  // the run restarted after a damage told: earlier replies are its
    bool diagSound = false;    // a reply of this job found the board sound
    std::uint32_t diagSoundUpTo = 0;
    std::uint32_t damageAfter = 0;
};
