// The simulator on loopback: arrival order, replies to each sender, faults per packet type,
// several boards on several loopback addresses, the clock. The clock is manual wherever time
// matters, and "no reply" is shown by the reply to a later request arriving first.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "link/WireBytes.h"
#include "platform/UdpSocket.h"
#include "tests/boardsim/BoardSimTestSupport.h"
#include "tools/boardsim/BoardSimulator.h"

using namespace boardsim;
using boardsim::test::Segment;

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001u;
constexpr int kBoundMs = 5000;  // a safety bound on waits, never a measurement

// The raw bytes are kept beside the decoded header so that tests can also check the exact length
// and decode the body themselves.
struct Datagram {
    std::vector<std::uint8_t> bytes;
    Endpoint from;
    PacketHeader header;
};

// One UDP socket playing the console. Each instance has a port of its own, so two instances are
// two different senders to the board.
class Console {
public:
    // Port 0 lets the system choose a free port. The checks are EXPECT and not ASSERT because a
    // failing ASSERT returns from the function, which gtest does not allow in a constructor.
    Console() {
        EXPECT_TRUE(socket_.Open());
        EXPECT_TRUE(socket_.Bind(kLoopback, 0));
    }
    template <std::size_t N>
    void Send(const BoardSimulator& sim, const std::array<std::uint8_t, N>& bytes) {
        SendTo(sim.Address(), sim.Port(), bytes.data(), N);
    }
    void SendTo(std::uint32_t ip, std::uint16_t port, const std::uint8_t* data, std::size_t length) {
        EXPECT_TRUE(socket_.SendTo(ip, port, data, length));
    }
    // Blocks for up to kBoundMs. A timeout and a socket error both come back as nullopt, so
    // callers check the result before using it.
    std::optional<Datagram> Next() {
        Datagram d;
        // Far more room than the replies need, so one that is too long still arrives whole and its
        // true length can be compared.
        d.bytes.resize(2048);
        std::size_t length = 0;
        if (socket_.Receive(d.bytes.data(), d.bytes.size(), length, d.from.ip, d.from.port, kBoundMs) !=
            UdpSocket::RecvResult::Data) {
            return std::nullopt;
        }
        d.bytes.resize(length);
        // The result is not checked here, because some tests ask for replies with a wrong magic or
        // version and compare the header fields themselves.
        DecodeHeader(d.bytes.data(), d.bytes.size(), d.header);
        return d;
    }
    // The next datagram must answer the DiagRequest sent now: nothing else was on its way.
    bool NothingBefore(const BoardSimulator& sim, std::uint32_t seq) {
        // A DiagRequest is used because the reply faults in these tests are set for RequestStatus
        // and leave it alone. A stray reply would be read first and fail the comparison on type or
        // id.
        Send(sim, EncodeSimpleCommand(PacketType::DiagRequest, seq));
        const std::optional<Datagram> d = Next();
        return d && d->header.type == TypeCode(PacketType::DiagReply) && d->header.sequenceId == seq;
    }
    // The sequence ids of the datagrams already waiting, in arrival order.
    std::vector<std::uint32_t> Drain() {
        std::vector<std::uint32_t> seqs;
        std::array<std::uint8_t, 2048> buffer{};
        std::size_t length = 0;
        Endpoint from;
        // The zero timeout ends the loop as soon as nothing is waiting, so the simulator must have
        // sent its replies before this is called.
        while (socket_.Receive(buffer.data(), buffer.size(), length, from.ip, from.port, 0) ==
               UdpSocket::RecvResult::Data) {
            PacketHeader header;
            if (DecodeHeader(buffer.data(), length, header)) seqs.push_back(header.sequenceId);
        }
        return seqs;
    }
    std::uint16_t Port() const { return socket_.LocalPort(); }

private:
    UdpSocket socket_;
};

// With the manual clock, simulated time moves when a test calls AdvanceTime, so delays do not
// depend on how fast the machine runs.
SimulatorOptions Manual(std::uint32_t address = kLoopback) {
    SimulatorOptions options;
    options.address = address;
    options.manualClock = true;
    return options;
}

TEST(BoardSimulatorTest, StatusReflectsEveryPacketReceivedBeforeItsRequest) {
    BoardSimulator sim(Manual());
    ASSERT_TRUE(sim.Start());
    Console console;
    console.Send(sim, EncodeSetOut(PacketType::SetOut1, 1, true));
    // Puts the axis at -1, where segment 100 starts, before the batch arrives.
    console.Send(sim, EncodeSetAxisPosition(2, SetAxisPositionCommand{kAxisX, -1.0}));
    SegmentBatchBuffer batch{};
    const SegmentRecord records[] = {Segment(100, -1, 0, 0, 0), Segment(101, 0, 0, 1, 0),
                                     Segment(102, 1, 0, 2, 0)};
    const std::size_t n = EncodeSegmentBatch(3, records, 3, batch);
    console.SendTo(sim.Address(), sim.Port(), batch.data(), n);
    // Sent last with no wait in between: the reply can show the torch, the position and the batch
    // only if the board handled the datagrams in the order they were sent.
    console.Send(sim, EncodeSimpleCommand(PacketType::RequestStatus, 4));
    const std::optional<Datagram> reply = console.Next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->from, (Endpoint{kLoopback, sim.Port()}));
    ASSERT_EQ(reply->bytes.size(), kStatusReplySize);
    StatusReply s;
    ASSERT_TRUE(DecodeStatusReply(reply->bytes.data(), reply->bytes.size(), s));
    EXPECT_EQ(s.header, MakeHeader(PacketType::StatusReply, 4));
    EXPECT_TRUE(s.TorchOutputOn());
    // Time has not advanced, so the axis still stands at the -1.0 set above, which the board
    // reports as -272 steps.
    EXPECT_EQ(s.stepsX, -272);
    EXPECT_EQ(s.activeSeg, 100u);
    // Of the three segments, 100 has become the active one and leaves the queue, so 101 and 102
    // remain.
    EXPECT_EQ(s.qFill, 2u);

    // One snapshot serves all the checks below. Its packets are in arrival order: 0 is the output
    // command, 1 the axis position, 2 the batch and 3 the status request.
    const BoardRecord record = sim.Record();
    ASSERT_EQ(record.Packets().size(), 4u);
    EXPECT_TRUE(record.Packets()[2].Is(PacketType::SegmentBatch));
    EXPECT_EQ(record.Packets()[2].segments.size(), 3u);
    EXPECT_EQ(record.Packets()[0].from, (Endpoint{kLoopback, console.Port()}));
    EXPECT_TRUE(record.WireIdsStrictlyRising());
    // Wall-clock arrival stamps, in arrival order.
    EXPECT_NE(record.Packets()[0].arrival, std::chrono::steady_clock::time_point{});
    EXPECT_LE(record.Packets()[0].arrival, record.Packets()[3].arrival);
}

TEST(BoardSimulatorTest, EachReplyGoesToTheSenderOfItsRequest) {
    BoardSimulator sim(Manual());
    ASSERT_TRUE(sim.Start());
    // Two sockets on different ports. Each can receive just what is addressed to its own port, so
    // getting the right id on each proves the routing.
    Console link, firmware;
    firmware.Send(sim, EncodeSimpleCommand(PacketType::FwAbort, 7));
    link.Send(sim, EncodeSimpleCommand(PacketType::RequestStatus, 8));
    const std::optional<Datagram> ack = firmware.Next();
    const std::optional<Datagram> status = link.Next();
    ASSERT_TRUE(ack && status);
    EXPECT_EQ(ack->header, MakeHeader(PacketType::FwAck, 7));
    EXPECT_EQ(status->header, MakeHeader(PacketType::StatusReply, 8));
}

TEST(BoardSimulatorTest, ReplyFaults) {
    // What one faulty reply should look like: a fault to inject, then the values expected in the
    // reply. seqDelta is added to the id of the request.
    struct Case {
        const char* name;
        Fault fault;
        std::size_t length;
        std::uint8_t version, type;
        std::uint32_t seqDelta;
        bool magicOk;
        bool otherAddress, otherPort;
    };
    const std::uint8_t st = TypeCode(PacketType::StatusReply);
    // The second value of a fault is its amount, and the normal status reply has 48 bytes: -1
    // gives 47 and 4 gives 52. For WrongSequence an amount of 0 shifts the id by 1, while 1000
    // shifts it by 1000.
    const Case cases[] = {
        {"wrong sequence", {FaultKind::WrongSequence, 0, 1}, 48, 1, st, 1, true, false, false},
        {"sequence + 1000", {FaultKind::WrongSequence, 1000, 1}, 48, 1, st, 1000, true, false, false},
        {"wrong magic", {FaultKind::WrongMagic, 0, 1}, 48, 1, st, 0, false, false, false},
        {"wrong version", {FaultKind::WrongVersion, 0, 1}, 48, 2, st, 0, true, false, false},
        {"wrong type", {FaultKind::WrongType, 0, 1}, 48, 1, 0xEE, 0, true, false, false},
        {"one byte short", {FaultKind::WrongLength, -1, 1}, 47, 1, st, 0, true, false, false},
        {"four bytes long", {FaultKind::WrongLength, 4, 1}, 52, 1, st, 0, true, false, false},
        {"other address", {FaultKind::OtherAddress, 0, 1}, 48, 1, st, 0, true, true, false},
        {"other port", {FaultKind::OtherPort, 0, 1}, 48, 1, st, 0, true, false, true},
    };
    BoardSimulator sim(Manual());
    ASSERT_TRUE(sim.Start());
    Console console;
    std::uint32_t seq = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fault has to be in place before the request is sent, or the reply could leave
        // unaltered.
        sim.AddFault(PacketType::RequestStatus, c.fault);
        // Each case uses two ids, one for the faulty reply and one for the normal reply after it:
        // 50 and 51, then 52 and 53. The second case therefore sends 52 and expects 1052.
        const std::uint32_t sent = seq++;
        console.Send(sim, EncodeSimpleCommand(PacketType::RequestStatus, sent));
        const std::optional<Datagram> d = console.Next();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->bytes.size(), c.length);
        EXPECT_EQ(d->header.magic == kPacketMagic, c.magicOk);
        EXPECT_EQ(d->header.version, c.version);
        EXPECT_EQ(d->header.type, c.type);
        EXPECT_EQ(d->header.sequenceId, sent + c.seqDelta);
        // Both sides are booleans, so this fails if the address differs when it should not and
        // also if it matches when it should differ.
        EXPECT_EQ(d->from.ip == kLoopback, !c.otherAddress);
        EXPECT_EQ(d->from.port == sim.Port(), !c.otherPort);
        // The fault was for one packet only.
        console.Send(sim, EncodeSimpleCommand(PacketType::RequestStatus, seq));
        const std::optional<Datagram> clean = console.Next();
        ASSERT_TRUE(clean);
        EXPECT_EQ(clean->header, MakeHeader(PacketType::StatusReply, seq));
        EXPECT_EQ(clean->from, (Endpoint{kLoopback, sim.Port()}));
        ++seq;
    }
}

TEST(BoardSimulatorTest, DropDuplicateReorderDelaySilence) {
    BoardSimulator sim(Manual());
    ASSERT_TRUE(sim.Start());
    Console console;
    auto status = [&](std::uint32_t seq) {
        console.Send(sim, EncodeSimpleCommand(PacketType::RequestStatus, seq));
    };
    // Returns 0 when nothing arrives, which cannot be mistaken for a reply because no request in
    // this test uses id 0.
    auto nextSeq = [&]() -> std::uint32_t {
        const std::optional<Datagram> d = console.Next();
        return d ? d->header.sequenceId : 0;
    };

    sim.AddFault(PacketType::RequestStatus, Fault{FaultKind::Drop, 0, 1});
    status(1);
    EXPECT_TRUE(console.NothingBefore(sim, 2));
    // A dropped request is still recorded. Reading the record here does not race with the
    // simulator, since the answer to request 2 has already come back.
    EXPECT_EQ(sim.Record().Packets()[0].disposition, Disposition::DroppedByFault);

    sim.AddFault(PacketType::RequestStatus, Fault{FaultKind::Duplicate, 0, 1});
    status(3);
    EXPECT_EQ(nextSeq(), 3u);
    EXPECT_EQ(nextSeq(), 3u);
    // Shows that there were two copies and not a third.
    EXPECT_TRUE(console.NothingBefore(sim, 4));

    sim.AddFault(PacketType::RequestStatus, Fault{FaultKind::Reorder, 0, 1});
    // The reply to 5 is held back until the reply to 6 has gone out, so a second request is needed
    // to see it at all.
    status(5);
    status(6);
    EXPECT_EQ(nextSeq(), 6u);
    EXPECT_EQ(nextSeq(), 5u);

    // The 40 ms are simulated time. Reply 7 stays held while request 8 is answered, and comes out
    // once the clock has been moved by the full 40.
    sim.AddFault(PacketType::RequestStatus, Fault{FaultKind::Delay, 40, 1});
    status(7);
    EXPECT_TRUE(console.NothingBefore(sim, 8));
    sim.AdvanceTime(40);
    EXPECT_EQ(nextSeq(), 7u);

    sim.Silence(100);
    // Counted before sending, so that a count one higher means request 9 has been handled. Without
    // that wait the clock could pass the end of the silence first, and request 9 would then get a
    // reply.
    const std::size_t before = sim.Record().Packets().size();
    status(9);
    ASSERT_TRUE(sim.WaitForPackets(before + 1));  // handled inside the silence
    sim.AdvanceTime(100);
    // The board answers again after the silence, and the reply to 9 was discarded, not saved for
    // later.
    EXPECT_TRUE(console.NothingBefore(sim, 10));
    EXPECT_TRUE(sim.Record().HasEvent("reply silenced"));
}

// Waits (bounded) until the simulator has read the datagram `seq` of `type` off its socket.
bool Read(BoardSimulator& sim, PacketType type, std::uint32_t seq) {
    for (int i = 0; i < kBoundMs; ++i) {
        // Tests for equality, so wait for the latest datagram of a type: once a newer one has been
        // read, an older id no longer matches and the wait runs to its bound.
        if (sim.LastSequenceRead(type) == seq) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(BoardSimulatorTest, DatagramsDelayedOrDuplicatedOnTheWayIn) {
    BoardSimulator sim(Manual());
    ASSERT_TRUE(sim.Start());
    Console console;
    SegmentBatchBuffer buffer{};
    const std::array<SegmentRecord, 2> records{Segment(1, 0, 0, 10, 0), Segment(2, 10, 0, 20, 0)};
    // DelayIn holds the request itself on its way to the board, unlike Delay above, which held the
    // reply.
    sim.AddFault(PacketType::SegmentBatch, Fault{FaultKind::DelayIn, 30, 1});
    // The batch is encoded while the arguments are evaluated, before SendTo runs. buffer.data() is
    // just an address, so the order of the arguments does not matter.
    console.SendTo(sim.Address(), sim.Port(), buffer.data(),
                   EncodeSegmentBatch(1, records.data(), 2, buffer));
    // Waits on what was read off the socket, because the record does not list the batch until its
    // delay has passed.
    ASSERT_TRUE(Read(sim, PacketType::SegmentBatch, 1));
    // The status request sent after the batch overtakes it.
    console.Send(sim, EncodeSimpleCommand(PacketType::RequestStatus, 2));
    std::optional<Datagram> reply = console.Next();
    ASSERT_TRUE(reply);
    StatusReply status;
    ASSERT_TRUE(DecodeStatusReply(reply->bytes.data(), reply->bytes.size(), status));
    EXPECT_TRUE(status.QueueEmpty());
    EXPECT_FALSE(status.MotionActive());
    // To the board a delayed datagram has not arrived yet: the count is 0 now and 1 after 30 ms,
    // when motion starts.
    EXPECT_EQ(sim.Record().CountOf(PacketType::SegmentBatch), 0u);
    sim.AdvanceTime(30);
    EXPECT_EQ(sim.Record().CountOf(PacketType::SegmentBatch), 1u);
    EXPECT_TRUE(sim.Status().MotionActive());

    sim.AddFault(PacketType::SegmentBatch, Fault{FaultKind::DuplicateIn, 0, 1});
    const std::array<SegmentRecord, 1> more{Segment(3, 20, 0, 30, 0)};
    console.SendTo(sim.Address(), sim.Port(), buffer.data(), EncodeSegmentBatch(3, more.data(), 1, buffer));
    ASSERT_TRUE(Read(sim, PacketType::SegmentBatch, 3));
    const auto batches = sim.Record().PacketsOfType(PacketType::SegmentBatch);
    // The first batch plus two copies of the second. Both copies carry id 3, and the board counts
    // the later one as repeated, hence the repeatedCount of 1 below.
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[1].sequenceId, 3u);
    EXPECT_EQ(batches[2].sequenceId, 3u);
    EXPECT_EQ(sim.WithModel([](BoardModel& m) { return m.CurrentDiag(0).repeatedCount; }), 1u);
}

// A scripted exchange behind the random link: the replies that come back, in order, and what the
// board made of each request.
struct LinkRun {
    std::vector<std::uint32_t> replies;
    std::vector<Disposition> dispositions;
    // Requests are tallied in toBoard and replies in toConsole.
    LinkTally toBoard, toConsole;
};

LinkRun RunBehindTheLink(std::uint64_t seed) {
    SimulatorOptions options = Manual();
    const LinkFaults faults{0.2, 0.2, 0.2, 30, 20, 0.01, 100};
    // The same fault settings apply in both directions, and the seed is the one thing that differs
    // between runs.
    options.link = RandomLink{seed, faults, faults};
    BoardSimulator sim(options);
    EXPECT_TRUE(sim.Start());
    Console console;
    LinkRun run;
    for (std::uint32_t seq = 1; seq <= 300; ++seq) {
        console.Send(sim, EncodeSimpleCommand(PacketType::RequestStatus, seq));
        // Waiting for each request before moving the clock makes it enter the link at the same
        // simulated time in every run. Without this, thread timing would change the outcome and
        // equal seeds could give different replies.
        EXPECT_TRUE(Read(sim, PacketType::RequestStatus, seq));
        sim.AdvanceTime(5);
    }
    // Gives datagrams still held in the link time to come out, since Drain does not wait for them.
    sim.AdvanceTime(200);
    run.replies = console.Drain();
    const BoardRecord record = sim.Record();
    for (const PacketRecord& p : record.Packets()) run.dispositions.push_back(p.disposition);
    run.toBoard = sim.TallyToBoard();
    run.toConsole = sim.TallyToConsole();
    return run;
}

TEST(BoardSimulatorTest, TheRandomLinkDoesTheSameForTheSameSeed) {
    const LinkRun a = RunBehindTheLink(5);
    const LinkRun b = RunBehindTheLink(5);
    const LinkRun c = RunBehindTheLink(6);
    EXPECT_EQ(a.replies, b.replies);
    EXPECT_EQ(a.dispositions, b.dispositions);
    // Both seeds are fixed, so this comparison comes out the same on each run and is not left to
    // chance.
    EXPECT_NE(a.replies, c.replies);
    // Each direction lost, doubled and reordered some, and the replies show it.
    for (const LinkTally& t : {a.toBoard, a.toConsole}) {
        EXPECT_GT(t.lost, 0u);
        EXPECT_GT(t.duplicated, 0u);
        EXPECT_GT(t.reordered, 0u);
    }
    // The ids were sent in rising order, and duplicates side by side would still count as sorted,
    // so an unsorted list means that a reply really was overtaken.
    EXPECT_FALSE(std::is_sorted(a.replies.begin(), a.replies.end()));
    // A lost reply adds nothing, a passed one adds one datagram and a duplicated one adds one
    // more: 10 passed with 2 duplicated would give 12.
    EXPECT_EQ(a.replies.size(), a.toConsole.passed + a.toConsole.duplicated);
}

TEST(BoardSimulatorTest, GetConfigHeaderOnlyOverLoopback) {
    BoardSimulator sim(Manual());
    ASSERT_TRUE(sim.Start());
    // Set before the request is sent, so that it applies to the reply.
    sim.WithModel(
        [](BoardModel& m) { m.SetGetConfigBehaviour(GetConfigBehaviour{GetConfigMode::HeaderOnly}); });
    Console console;
    console.Send(sim, EncodeSimpleCommand(PacketType::GetConfig, 77));
    const std::optional<Datagram> d = console.Next();
    ASSERT_TRUE(d);
    // The reply is a bare header with no configuration after it, and it carries the type GetConfig
    // and the id of the request.
    EXPECT_EQ(d->bytes.size(), kHeaderSize);
    EXPECT_EQ(d->header, MakeHeader(PacketType::GetConfig, 77));
}

TEST(BoardSimulatorTest, SeveralBoardsOnLoopbackAddressesOneOfAnotherVersion) {
    BoardSimulator first(Manual(0x7F000002u));
    BoardSimulator second(Manual(0x7F000003u));
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    // Changes the second board alone; the first one keeps answering with version 1.
    second.WithModel([](BoardModel& m) { m.SetReplyVersion(2); });
    Console console;
    console.Send(first, EncodeSimpleCommand(PacketType::RequestStatus, 1));  // the discovery request
    const std::optional<Datagram> a = console.Next();
    // Both boards get the same sequence id, so the sender's address is what tells the replies
    // apart. Reading the first reply before asking the second board fixes their order.
    console.Send(second, EncodeSimpleCommand(PacketType::RequestStatus, 1));
    const std::optional<Datagram> b = console.Next();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->from, (Endpoint{0x7F000002u, first.Port()}));
    EXPECT_EQ(a->header.version, 1);
    EXPECT_EQ(b->from, (Endpoint{0x7F000003u, second.Port()}));
    EXPECT_EQ(b->header.version, 2);
    EXPECT_EQ(b->header.type, TypeCode(PacketType::StatusReply));
}

TEST(BoardSimulatorTest, PortInUseFailsToStartAndStopIsRepeatable) {
    BoardSimulator first(Manual());
    ASSERT_TRUE(first.Start());
    SimulatorOptions same = Manual();
    // Asks for the same address and port that the first simulator already holds.
    same.port = first.Port();
    BoardSimulator second(same);
    EXPECT_FALSE(second.Start());
    EXPECT_FALSE(second.Running());
    first.Stop();
    // A second Stop on a stopped simulator must do no harm.
    first.Stop();
    EXPECT_FALSE(first.Running());
    // The same object can start after its earlier failure, which also shows that Stop released the
    // port.
    EXPECT_TRUE(second.Start());
}

TEST(BoardSimulatorTest, TheClockRunsOnItsOwnWithoutManualMode) {
    SimulatorOptions options;
    // At 100 times real speed, the 10 ms move below needs about 0.1 ms of wall time.
    options.timeScale = 100;
    BoardSimulator sim(options);
    ASSERT_TRUE(sim.Start());
    Console console;
    SegmentBatchBuffer batch{};
    const SegmentRecord record = Segment(1, 0, 0, 1, 0, 100);  // 10 ms of simulated time
    const std::size_t n = EncodeSegmentBatch(1, &record, 1, batch);
    console.SendTo(sim.Address(), sim.Port(), batch.data(), n);
    // Waits for the board to report segment 1 as executed and moves no clock itself, so it passes
    // only if simulated time runs unaided.
    EXPECT_TRUE(sim.WaitUntil([](const BoardModel& m) { return m.CurrentStatus().lastExecSeg == 1; },
                              std::chrono::milliseconds(kBoundMs)));
}

TEST(SimClockTest, ScalesWallTimeIntoWholeTicks) {
    using namespace std::chrono;
    // The wall times are made up from this starting point, so the test neither sleeps nor reads a
    // real clock.
    const SimClock::WallClock::time_point t0{};
    struct Case {
        double scale;
        std::vector<int> wallUs;  // successive wall times, microseconds after t0
        std::vector<std::uint32_t> ticks;
    };
    // At scale 1 a tick is 1000 microseconds. In the first row the step from 1000 to 2500 is 1.5
    // ticks: one is given and the half is kept, so the next 500 microseconds complete another. At
    // scale 10 a step of 50 microseconds is half a tick, giving 0 and then 1. In the last row a
    // billion ticks are cut to 10000.
    const Case cases[] = {
        {1.0, {1000, 2500, 3000}, {1, 1, 1}},  // the half tick carries over
        {10.0, {1000, 1050, 1100}, {10, 0, 1}},
        {0.5, {1000, 2000, 3000}, {0, 1, 0}},
        {0.0, {5000}, {5}},            // not a usable factor: 1
        {-3.0, {2000, 1000}, {2, 0}},  // time going backwards gives nothing
        {1e9, {1000}, {10000}},        // one call never runs away
    };
    for (const Case& c : cases) {
        // A fresh clock for each case, so no part of a tick carries over from the one before.
        SimClock clock(c.scale, t0);
        for (std::size_t i = 0; i < c.wallUs.size(); ++i) {
            // Each call returns the ticks since the previous call, not since t0, so the steps must
            // run in order.
            EXPECT_EQ(clock.TakeElapsed(t0 + microseconds(c.wallUs[i])), c.ticks[i])
                << "scale " << c.scale << " step " << i;
        }
    }
}

}  // namespace
