// The simulator's seeded random faulty link: for each datagram, in one direction, whether it is
// lost, arrives twice, late or overtaken, and when the link falls silent. No socket and no clock
// of its own: the same seed and the same datagrams (types and times) give the same decisions.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace boardsim {

// One direction of the link. Chances are per datagram, from 0 to 1.
struct LinkFaults {
    double loss = 0;       // the datagram is lost
    double duplicate = 0;  // it arrives twice
    // It is held back `reorderMs` more, and may then be overtaken by anything sent after it.
    double reorder = 0;
    std::uint32_t reorderMs = 40;
    // Every datagram is late by 0 to `delayMs` ms; those of one type keep their order.
    std::uint32_t delayMs = 0;
    // The link falls silent for `silenceMs` from this datagram on (it is lost too).
    double silence = 0;
    std::uint32_t silenceMs = 1000;

    bool Sound() const { return loss <= 0 && duplicate <= 0 && reorder <= 0 && delayMs == 0 && silence <= 0; }
};

// Both directions and the seed of the run.
struct RandomLink {
    std::uint64_t seed = 1;
    LinkFaults toBoard;
    LinkFaults toConsole;
};

// A direction from text such as "loss=0.02,duplicate=0.01,reorder=0.01,reorder-ms=40,delay=40,
// silence=0.001,silence-ms=2000" (any of the names, in any order; empty text is a sound link).
// False, with `out` unchanged, for an unknown name, a chance outside 0 to 1, a time above 60000 ms
// or a value that does not parse.
bool ParseLinkFaults(std::string_view text, LinkFaults& out);

// What a direction did so far.
struct LinkTally {
    std::uint64_t passed = 0;  // datagrams that came out at least once
    std::uint64_t lost = 0;    // lost on their own or in a silence
    std::uint64_t duplicated = 0;
    std::uint64_t reordered = 0;
    std::uint64_t silences = 0;  // silences begun
};

class FaultyLink {
public:
    FaultyLink() = default;  // a sound link
    FaultyLink(const LinkFaults& faults, std::uint64_t seed);

    // When the copies of a datagram of `type` that enters at `nowMs` come out: none when it is lost.
    struct Passage {
        int copies = 0;
        std::array<std::uint64_t, 2> dueMs{};
    };
    Passage Pass(std::uint8_t type, std::uint64_t nowMs);
    const LinkTally& Tally() const { return tally_; }

private:
    std::uint64_t Next();
    double Chance();

    LinkFaults faults_;
    std::uint64_t state_ = 0;
    std::uint64_t silentUntilMs_ = 0;
    std::array<std::uint64_t, 256> lastDueMs_{};  // per type: the order kept by the delay
    LinkTally tally_;
};

}  // namespace boardsim
