// The simulator's seeded random faulty link, without a socket, and the boardsim program's
// command line that sets it up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/boardsim/FaultyLink.h"
#include "tools/boardsim/SimulatorArgs.h"

using namespace boardsim;

namespace {

// The expected faults are read for accepted texts only, so refused rows just carry {} as a filler.
struct ParseCase {
    const char* text;
    bool accepted;
    LinkFaults expected;
};

class LinkFaultsParseTest : public ::testing::TestWithParam<ParseCase> {};

// The 0.5 put into loss beforehand tells the two outcomes apart. An accepted text has to replace
// the whole struct, so even the empty text must bring loss back to its default, while a refused
// one must leave 0.5 standing and the other fields at their defaults.
TEST_P(LinkFaultsParseTest, NamesValuesAndRanges) {
    const ParseCase& c = GetParam();
    LinkFaults out;
    out.loss = 0.5;  // left as it was when refused
    EXPECT_EQ(ParseLinkFaults(c.text, out), c.accepted) << c.text;
    // The two branches differ in value category, so the conditional makes a temporary and the
    // const reference keeps it alive to the end of the test. LinkFaults{0.5} sets loss alone; the
    // remaining fields take their default values.
    const LinkFaults& want = c.accepted ? c.expected : LinkFaults{0.5};
    EXPECT_EQ(out.loss, want.loss);
    EXPECT_EQ(out.duplicate, want.duplicate);
    EXPECT_EQ(out.reorder, want.reorder);
    EXPECT_EQ(out.reorderMs, want.reorderMs);
    EXPECT_EQ(out.delayMs, want.delayMs);
    EXPECT_EQ(out.silence, want.silence);
    EXPECT_EQ(out.silenceMs, want.silenceMs);
}

// A text that names only some fields leaves the rest at their defaults: "delay=40,loss=0" still
// expects 40 for reorderMs and 1000 for silenceMs. "nan" has its own row because each ordered
// comparison with it is false, so a check for "below 0 or above 1" alone would let it through. The
// last row shows that a trailing comma is refused too.
INSTANTIATE_TEST_SUITE_P(
    Texts, LinkFaultsParseTest,
    ::testing::Values(ParseCase{"", true, {}},
                      ParseCase{"loss=0.02,duplicate=0.01,reorder=0.5,reorder-ms=30,delay=40,silence=1,"
                                "silence-ms=2000",
                                true,
                                {0.02, 0.01, 0.5, 30, 40, 1, 2000}},
                      ParseCase{"delay=40,loss=0", true, {0, 0, 0, 40, 40, 0, 1000}},
                      ParseCase{"loss=1.5", false, {}}, ParseCase{"loss=-0.1", false, {}},
                      ParseCase{"loss=nan", false, {}}, ParseCase{"delay=60001", false, {}},
                      ParseCase{"delay=4x", false, {}}, ParseCase{"jitter=4", false, {}},
                      ParseCase{"loss", false, {}}, ParseCase{"loss=0.1,", false, {}}));

// Passes `n` datagrams of `type`, one a millisecond from `startMs`.
std::vector<FaultyLink::Passage> PassMany(FaultyLink& link, int n, std::uint8_t type = 6,
                                          std::uint64_t startMs = 0) {
    // The link carries state from one call to the next, so the datagrams must go through it in
    // order of time, and a second call on the same link continues from that state rather than
    // starting afresh.
    std::vector<FaultyLink::Passage> out;
    for (int k = 0; k < n; ++k) out.push_back(link.Pass(type, startMs + static_cast<std::uint64_t>(k)));
    return out;
}

// Due times count only when something was delivered: for a lost datagram dueMs is skipped and
// equal copies are enough. Otherwise the whole of dueMs is compared, not just its first entry.
bool SamePassages(const std::vector<FaultyLink::Passage>& a, const std::vector<FaultyLink::Passage>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k].copies != b[k].copies || (a[k].copies > 0 && a[k].dueMs != b[k].dueMs)) return false;
    }
    return true;
}

// Links a and b share seed 7 and get the same types and times, which is what makes their decisions
// comparable; c differs in the seed alone.
TEST(FaultyLinkTest, TheSameSeedGivesTheSameDecisions) {
    const LinkFaults faults{0.1, 0.1, 0.1, 40, 20, 0.01, 100};
    FaultyLink a(faults, 7), b(faults, 7), c(faults, 8);
    const auto first = PassMany(a, 2000);
    EXPECT_TRUE(SamePassages(first, PassMany(b, 2000)));
    EXPECT_FALSE(SamePassages(first, PassMany(c, 2000)));
    // Every kind of fault happened, at about its chance.
    const LinkTally& t = a.Tally();
    // A datagram is counted once, as passed or as lost. A duplicated one adds nothing to passed,
    // so the two sum to the 2000 sent.
    EXPECT_EQ(t.passed + t.lost, 2000u);
    EXPECT_GT(t.silences, 0u);
    // The share is taken of the datagrams that passed, not of all 2000. With a silence chance of
    // 0.01 and a span of 100 ms at one datagram a millisecond, roughly half the run is silent, so
    // about 900 pass and 90 of them are duplicated: 0.1 of those passed, but only 0.045 of those
    // sent.
    EXPECT_NEAR(static_cast<double>(t.duplicated) / static_cast<double>(t.passed), 0.1, 0.03);
    EXPECT_NEAR(static_cast<double>(t.reordered) / static_cast<double>(t.passed), 0.1, 0.03);
}

// A link built without faults or seed must hand over one copy at the very time it was sent, so
// datagram k, sent at 500 + k, is due at 500 + k.
TEST(FaultyLinkTest, ASoundLinkPassesEverythingAtOnce) {
    FaultyLink link;
    const auto passages = PassMany(link, 100, 17, 500);
    for (std::size_t k = 0; k < passages.size(); ++k) {
        // This one is an ASSERT because dueMs[0] below has a meaning only when a copy was
        // delivered.
        ASSERT_EQ(passages[k].copies, 1);
        EXPECT_EQ(passages[k].dueMs[0], 500u + k);
    }
    EXPECT_EQ(link.Tally().passed, 100u);
    EXPECT_EQ(link.Tally().lost, 0u);
}

TEST(FaultyLinkTest, DelayKeepsTheOrderOfATypeWhileOtherTypesMayOvertake) {
    FaultyLink link(LinkFaults{0, 0, 0, 40, 40, 0, 0}, 3);
    std::uint64_t lastBatch = 0;
    bool overtaken = false;
    // Batches go out every 10 ms but may be delayed by up to 40, so a later one can draw an
    // earlier due time. If the batch of 0 ms is due at 35 and that of 10 ms draws a delay of 5,
    // the second may not arrive at 15 but has to wait until at least 35.
    for (std::uint64_t t = 0; t < 2000; t += 10) {
        const FaultyLink::Passage batch = link.Pass(17, t);
        const FaultyLink::Passage request = link.Pass(6, t + 5);
        ASSERT_EQ(batch.copies, 1);
        EXPECT_GE(batch.dueMs[0], lastBatch);
        EXPECT_LE(batch.dueMs[0], t + 40 + 40);  // the order kept may add up to the previous delay
        lastBatch = batch.dueMs[0];
        // The request leaves 5 ms after the batch, so an earlier due time means it really
        // overtook. One such pair in the 200 is enough, and the fixed seed makes the outcome
        // repeatable.
        overtaken = overtaken || request.dueMs[0] < batch.dueMs[0];
    }
    EXPECT_TRUE(overtaken);
}

TEST(FaultyLinkTest, AReorderedDatagramIsOvertakenByItsOwnType) {
    // With a reorder chance of 1 and no delay, each datagram is held for exactly reorderMs: the
    // one sent at 0 is due at 40 and the one sent at 1 is due at 41.
    FaultyLink link(LinkFaults{0, 0, 1, 40, 0, 0, 0}, 3);
    const FaultyLink::Passage held = link.Pass(17, 0);
    EXPECT_EQ(held.dueMs[0], 40u);
    EXPECT_EQ(link.Pass(17, 1).dueMs[0], 41u);
    EXPECT_EQ(link.Tally().reordered, 2u);
}

// The span leaves out its end: a silence begun at 0 covers 0 to 99, so the datagram at 100 starts
// a second one. The datagram that begins a silence is lost with it, hence three lost for two
// silences.
TEST(FaultyLinkTest, SilenceLosesEverythingForItsSpan) {
    FaultyLink link(LinkFaults{0, 0, 0, 40, 0, 1, 100}, 3);
    EXPECT_EQ(link.Pass(6, 0).copies, 0);    // begins the silence
    EXPECT_EQ(link.Pass(6, 99).copies, 0);   // inside it
    EXPECT_EQ(link.Pass(6, 100).copies, 0);  // a new one begins (chance 1)
    EXPECT_EQ(link.Tally().silences, 2u);
    EXPECT_EQ(link.Tally().lost, 3u);
}

// The arguments leave out the program name, which the test puts in front. The error text is
// compared in full, so "" demands that it stays empty.
struct ArgsCase {
    std::vector<const char*> args;
    ArgsResult result;
    const char* error;
};

class SimulatorArgsTest : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(SimulatorArgsTest, OptionsAndTheirFaults) {
    const ArgsCase& c = GetParam();
    std::vector<const char*> argv{"boardsim"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SimulatorOptions options;
    std::string error;
    EXPECT_EQ(ParseSimulatorArgs(static_cast<int>(argv.size()), argv.data(), options, error), c.result);
    EXPECT_EQ(error, c.error);
}

// The last two rows, a missing value and an unknown option, return Error with an empty message, so
// a caller can't rely on there being a text to show. "-1" is a row of its own since the C
// library's unsigned conversions accept a minus sign and wrap the value.
INSTANTIATE_TEST_SUITE_P(
    Lines, SimulatorArgsTest,
    ::testing::Values(
        ArgsCase{{}, ArgsResult::Run, ""}, ArgsCase{{"--help"}, ArgsResult::Help, ""},
        ArgsCase{{"--seed", "42", "--to-board", "loss=0.1", "--to-console", "delay=20"}, ArgsResult::Run, ""},
        ArgsCase{{"--port", "70000"}, ArgsResult::Error, "not a port: 70000"},
        ArgsCase{{"--address", "0.0.0.0"}, ArgsResult::Error, "not an IPv4 address: 0.0.0.0"},
        ArgsCase{{"--time-scale", "0"}, ArgsResult::Error, "the time scale must be a positive number: 0"},
        ArgsCase{{"--seed", "-1"}, ArgsResult::Error, "the seed must be a whole number: -1"},
        ArgsCase{{"--to-board", "loss=2"}, ArgsResult::Error, "not a faulty link: loss=2"},
        ArgsCase{{"--seed"}, ArgsResult::Error, ""}, ArgsCase{{"--verbose", "1"}, ArgsResult::Error, ""}));

TEST(SimulatorArgsTest, TheFaultsReachTheOptions) {
    const char* argv[] = {"boardsim",
                          "--address",
                          "127.0.0.2",
                          "--port",
                          "0",
                          "--seed",
                          "42",
                          "--to-board",
                          "loss=0.1,delay=30",
                          "--to-console",
                          "silence=0.01,silence-ms=500"};
    SimulatorOptions options;
    std::string error;
    // The count is the program name plus five pairs of option and value, 11 in all; it must follow
    // any change to argv.
    ASSERT_EQ(ParseSimulatorArgs(11, argv, options, error), ArgsResult::Run);
    // The first octet ends up in the highest byte: 127 is 0x7F and the final 2 is the lowest byte.
    EXPECT_EQ(options.address, 0x7F000002u);
    EXPECT_EQ(options.port, 0u);
    EXPECT_EQ(options.link.seed, 42u);
    EXPECT_EQ(options.link.toBoard.loss, 0.1);
    EXPECT_EQ(options.link.toBoard.delayMs, 30u);
    EXPECT_EQ(options.link.toConsole.silence, 0.01);
    EXPECT_EQ(options.link.toConsole.silenceMs, 500u);
    // Each direction keeps its own faults: the delay given to one and the silence given to the
    // other must not show up on the opposite side.
    EXPECT_TRUE(options.link.toConsole.delayMs == 0 && options.link.toBoard.silence == 0);
}

}  // namespace
