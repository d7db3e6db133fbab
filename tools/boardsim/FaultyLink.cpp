/*
 * Turns settings written as text into LinkFaults, and decides for one datagram at a time how many
 * copies come out and when. Pass() draws its numbers from a seeded generator, then tests for
 * silence, loss, reorder and duplicate in that order. The generator state, the end of the current
 * silence and the last due time per type carry over between calls, so the order of calls shapes
 * the result.
 */
#include "tools/boardsim/FaultyLink.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace boardsim {

namespace {

constexpr std::uint32_t kLongestMs = 60000;

bool ParseChance(std::string_view text, double& out) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must parse, so "0.5x" fails. from_chars also accepts "nan", which would slip
    // through both range tests because its comparisons are false; isfinite stops it.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) || value < 0 ||
        value > 1) {
        return false;
    }
    out = value;
    return true;
}

bool ParseMs(std::string_view text, std::uint32_t& out) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value > kLongestMs) return false;
    out = value;
    return true;
}

bool ParseOne(std::string_view item, LinkFaults& faults) {
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) return false;
    const std::string_view name = item.substr(0, eq);
    const std::string_view value = item.substr(eq + 1);
    if (name == "loss") return ParseChance(value, faults.loss);
    if (name == "duplicate") return ParseChance(value, faults.duplicate);
    if (name == "reorder") return ParseChance(value, faults.reorder);
    if (name == "reorder-ms") return ParseMs(value, faults.reorderMs);
    if (name == "delay") return ParseMs(value, faults.delayMs);
    if (name == "silence") return ParseChance(value, faults.silence);
    if (name == "silence-ms") return ParseMs(value, faults.silenceMs);
    return false;
}

}  // namespace

bool ParseLinkFaults(std::string_view text, LinkFaults& out) {
    LinkFaults faults;
    for (bool more = !text.empty(); more;) {
        const std::size_t comma = text.find(',');
        if (!ParseOne(text.substr(0, comma), faults)) return false;
        // A comma promises another item: "loss=0.1," leaves empty text for one more round, which
        // ParseOne() refuses for want of '='.
        more = comma != std::string_view::npos;
        if (more) text.remove_prefix(comma + 1);
    }
    out = faults;
    return true;
}

FaultyLink::FaultyLink(const LinkFaults& faults, std::uint64_t seed) : faults_(faults), state_(seed) {}

std::uint64_t FaultyLink::Next() {
    // SplitMix64: the same sequence on every platform, unlike the library's distributions.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double FaultyLink::Chance() {
    // The top 53 bits scaled by 2^-53 give 0 up to but not including 1, so with the strict `<` in
    // Pass() a chance of 0 never hits and a chance of 1 always does.
    return static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

FaultyLink::Passage FaultyLink::Pass(std::uint8_t type, std::uint64_t nowMs) {
    // Every datagram takes the same draws, so one fault's chance does not shift another's.
    const double silence = Chance();
    const double loss = Chance();
    const double duplicate = Chance();
    const double reorder = Chance();
    // Widened before adding 1, so the largest delayMs cannot wrap the divisor to 0.
    const std::uint64_t late = faults_.delayMs == 0 ? 0 : Next() % (std::uint64_t{faults_.delayMs} + 1);
    Passage passage;
    if (nowMs < silentUntilMs_) {
        ++tally_.lost;
        return passage;
    }
    if (silence < faults_.silence) {
        silentUntilMs_ = nowMs + faults_.silenceMs;
        ++tally_.silences;
        ++tally_.lost;
        return passage;
    }
    if (loss < faults_.loss) {
        ++tally_.lost;
        return passage;
    }
    std::uint64_t due = nowMs + late;
    if (reorder < faults_.reorder) {
        due += faults_.reorderMs;
        ++tally_.reordered;
    } else {
        // Keeps the order within a type: if one datagram is due at 130 and the next would come out
        // at 115, the next is raised to 130. The reordered branch leaves lastDueMs_ alone, or a
        // held-back datagram would hold up its followers too.
        due = std::max(due, lastDueMs_[type]);
        lastDueMs_[type] = due;
    }
    ++tally_.passed;
    passage.copies = 1;
    passage.dueMs = {due, due};
    if (duplicate < faults_.duplicate) {
        passage.copies = 2;
        ++tally_.duplicated;
    }
    return passage;
}

}  // namespace boardsim
