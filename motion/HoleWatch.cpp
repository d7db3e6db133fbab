#include "motion/HoleWatch.h"

#include <algorithm>
#include <limits>

namespace {

// Counters wrap: any step upwards by less than half their range is a rise.
template <class T>
bool Rose(T now, T before) {
    const T step = static_cast<T>(now - before);
    return step != 0 && step < static_cast<T>(std::numeric_limits<T>::max() / 2 + 1);
}

}  // namespace

void HoleWatch::JobStarted(std::uint32_t lastMotionSeq) {
    afterDamage = false;
    baselineNext = true;
    motionAtJobStart = lastMotionSeq;
    haveBaseline = false;
    diagSound = false;
    diagSoundUpTo = 0;
    requests = {};
}

void HoleWatch::RunRestarted(std::uint32_t lastMotionSeq) {
    JobStarted(lastMotionSeq);
    afterDamage = true;
}

void HoleWatch::DiagRequested(std::uint32_t sequenceId, std::uint32_t lastExec, std::uint32_t lastMotionSeq) {
    if (baselineNext) {
        baselineNext = false;
        haveBaseline = lastMotionSeq == motionAtJobStart;
        baselineSeq = sequenceId;
    }
    requests[nextRequest] = Request{sequenceId, lastExec};
    nextRequest = (nextRequest + 1) % kRequests;
}

bool HoleWatch::OnDiag(std::uint32_t sequenceId, std::uint16_t skipped, std::uint16_t repeated,
                       std::uint32_t dropped, bool running) {
    // Asked before the run's first request (a board that echoes no id tells nothing).
    const bool earlierRun = afterDamage && sequenceId != 0 &&
                            (baselineNext || static_cast<std::int32_t>(sequenceId - baselineSeq) < 0);
    const bool baseline = earlierRun || (haveBaseline && sequenceId == baselineSeq);
    const bool rose =
        haveDiag && !baseline &&
        (Rose(skipped, skippedSeen) || Rose(repeated, repeatedSeen) || Rose(dropped, droppedSeen));
    haveDiag = true;
    skippedSeen = skipped;
    repeatedSeen = repeated;
    droppedSeen = dropped;
    if (rose) {
        damageAfter = diagSound ? diagSoundUpTo : 0;
        return running;
    }
    // Sound, up to what was executed when it was asked for; a reply to a request not remembered
    // (or from a board that does not echo the id) proves nothing.
    const auto request = std::find_if(requests.begin(), requests.end(),
                                      [&](const Request& r) { return r.sequenceId == sequenceId; });
    if (sequenceId != 0 && request != requests.end()) {
        diagSound = true;
        diagSoundUpTo = request->lastExec;
    }
    return false;
}

bool HoleWatch::OnStatus(std::uint8_t droppedChords, std::uint32_t lastExec, bool running) {
    const bool rose = haveChords && Rose(droppedChords, chordsSeen);
    haveChords = true;
    chordsSeen = droppedChords;
    // The records dropped came after the status before this one was asked for.
    if (rose) damageAfter = execAtLastStatus;
    execAtLastStatus = lastExec;
    return rose && running;
}
