/*
 * Drives a ControllerClient against a FakeBoard over loopback UDP and checks what reaches the
 * board, which replies the client accepts, and how ids, pacing and log lines come out. The usual
 * path is that a Linked opens the client, status requests go out so that the board learns its
 * address, and the test then has the board send hand-built replies and steps the client through
 * them. The client's time comes from an injected clock, so its sleeps are recorded instead of
 * waited for, while the polling loops here run on real time with a deadline. Ids are asserted as
 * exact values, so the number and order of sends in a test matter. The log tests work in a
 * temporary directory, because the log file lands in the working directory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <thread>

#include "FakeBoard.h"
#include "core/LogChannels.h"
#include "link/ControllerClient.h"
#include "link/WireBytes.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

// A clock that only moves when told to: `step` ms on every read, and by each sleep.
struct FakeClock {
    // Atomic because the client can use the clock from several threads at once, as in the test
    // with two concurrent senders.
    std::atomic<std::int64_t> now{0};
    std::int64_t step = 0;
    // Guards `sleeps` only; `now` is atomic and needs no lock.
    std::mutex mutex;
    std::vector<int> sleeps;

    // The returned functions keep a pointer to this object, so the FakeClock must outlive the
    // client that gets them and must not be moved.
    ClientClock Make() {
        // fetch_add returns the old value, so `step` is added once more to give the time after the
        // advance: with `step` 50 the first read yields 50 and the next 100. With `step` 0 reads
        // leave the time alone.
        return ClientClock{[this] { return now.fetch_add(step) + step; },
                           [this](int ms) {
                               std::lock_guard<std::mutex> lock(mutex);
                               sleeps.push_back(ms);
                               // A sleep moves the time on without waiting, so code that compares
                               // times around it sees the pause as having happened.
                               now.fetch_add(ms);
                           }};
    }
    // Returns a copy taken under the lock, so the caller can compare it while other threads still
    // send.
    std::vector<int> Sleeps() {
        std::lock_guard<std::mutex> lock(mutex);
        return sleeps;
    }
};

// Encodes a reply to request `seq`. The defaults describe a board with an empty queue and no
// segment ids, so a test names only the values it depends on.
std::vector<std::uint8_t> StatusBytes(std::uint32_t seq, std::uint16_t qFill = 0,
                                      std::uint8_t mf = kMfQueueEmpty, std::uint32_t lastExecSeg = 0,
                                      std::uint32_t activeSeg = 0) {
    StatusReply s;
    s.header = MakeHeader(PacketType::StatusReply, seq);
    // A fixed marker, looked for later in the cached status to show that the payload was decoded
    // and not just the header.
    s.stepsX = -1234;
    s.qFill = qFill;
    s.mf = mf;
    s.lastExecSeg = lastExecSeg;
    s.activeSeg = activeSeg;
    return ByteVector(EncodeStatusReply(s));
}

// `result` tells several replies with the same sequence apart; stepsZ is a fixed marker for the
// payload.
std::vector<std::uint8_t> ProbeBytes(std::uint32_t seq, std::uint8_t result) {
    ProbeReply p;
    p.header = MakeHeader(PacketType::ProbeReply, seq);
    p.result = result;
    p.stepsZ = -800;
    return ByteVector(EncodeProbeReply(p));
}

// Receive steps until a status with `target` is accepted (at most 3 s); the ids of every status
// accepted on the way, in order.
std::vector<std::uint32_t> StatusesUntil(ControllerClient& client, std::uint32_t target) {
    std::vector<std::uint32_t> seen;
    // Real time, not the FakeClock, which stands still unless the client reads it with a step or
    // sleeps.
    const auto end = std::chrono::steady_clock::now() + 3s;
    StatusReply s;
    while (std::chrono::steady_clock::now() < end) {
        const ReceiveResult r = client.ReceiveStep(s);
        if (r == ReceiveResult::Status) {
            seen.push_back(s.header.sequenceId);
            if (s.header.sequenceId == target) break;
        } else if (r == ReceiveResult::Nothing) {
            // Pauses only when there was nothing to read. After other results the loop reads on at
            // once, so a run of rejected datagrams or a probe reply does not slow it down.
            std::this_thread::sleep_for(1ms);
        }
    }
    // On a timeout the list simply lacks `target`, so the caller's comparison fails and the test
    // does not hang.
    return seen;
}

// The id is read back from the bookkeeping after the send, which holds only while no other thread
// requests a status in between.
std::uint32_t RequestStatus(ControllerClient& client) {
    // EXPECT and not ASSERT, because a fatal gtest assertion needs a function that returns void.
    EXPECT_TRUE(client.SendSimpleCommand(PacketType::RequestStatus));
    return client.Bookkeeping().lastRequestSeq;
}

// A client opened on a fake board; `requests` status requests already went out (so the board
// knows the client's address) and were received.
struct Linked {
    // The order of these members matters: the client holds callbacks into `clock`, so `clock` has
    // to be built before it and destroyed after it.
    FakeClock clock;
    FakeBoard board;
    ControllerClient client{clock.Make()};

    // `skipIds` sequence ids are used up before Open.
    explicit Linked(FakeBoard::Responder responder = nullptr, std::uint32_t skipIds = 0)
        : board(std::move(responder)) {
        // Ids start at 1, so using up n of them makes n + 1 the first one sent: 0x90000000 skipped
        // ids give 0x90000001 to the first request.
        client.TakeSequenceIds(skipIds);
        EXPECT_TRUE(client.Open("127.0.0.1", board.Port()));
    }
    // Sends a request and waits until the board has it.
    std::uint32_t Request() {
        const std::uint32_t seq = RequestStatus(client);
        // Without this wait a test could call SendToClient before the board has seen a datagram to
        // take the client's address from.
        WaitFor(seq);
        return seq;
    }
    // Searches everything the board has recorded, not just the newest datagram, so it also works
    // when others arrived in between. A miss after 5 s is a non-fatal failure and the test goes
    // on.
    void WaitFor(std::uint32_t seq) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < end) {
            for (const BoardDatagram& d : board.Received()) {
                if (d.Sequence() == seq) return;
            }
            std::this_thread::sleep_for(1ms);
        }
        ADD_FAILURE() << "the board never got sequence " << seq;
    }
};

// Counts this process's open descriptors through Linux's /proc. The directory iterator holds one
// itself while counting; that one is in each result, so differences between two calls are still
// exact.
std::size_t OpenDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Open and the closed client

TEST(ControllerClientOpen, RefusesBadAddressesWithoutLeavingASocket) {
    struct Case {
        const char* text;
        std::uint16_t port;
    };
    // Covers text that is no dotted address, too few parts, a trailing blank, a part above 255,
    // the all-zero address in two spellings, and a good address with port 0.
    const Case cases[] = {{"board", 2055},     {"", 2055},        {"1.2.3", 2055},      {"127.0.0.1 ", 2055},
                          {"256.0.0.1", 2055}, {"0.0.0.0", 2055}, {"00.0.0.000", 2055}, {"127.0.0.1", 0}};
    ControllerClient client;
    // Taken after the client is constructed, so that the differences below come from Open and
    // Close alone.
    const std::size_t before = OpenDescriptors();
    for (const Case& c : cases) {
        // Twenty tries for each of the eight cases: a socket left behind by a refused Open would
        // add up to a clear difference in the count.
        for (int i = 0; i < 20; ++i) EXPECT_FALSE(client.Open(c.text, c.port)) << c.text;
        EXPECT_FALSE(client.IsOpen()) << c.text;
    }
    EXPECT_EQ(OpenDescriptors(), before);

    // Succeeds although this test runs no board: opening a UDP socket needs no answer from the
    // other end.
    ASSERT_TRUE(client.Open("127.0.0.1", 2055));
    EXPECT_EQ(client.BoardIp(), kLoopback);
    EXPECT_EQ(client.BoardPort(), 2055);
    ASSERT_TRUE(client.Open("127.0.0.2", 2056));  // an open client is closed first
    // Exactly one more than before: had the second Open kept the first socket, the count would be
    // higher by two.
    EXPECT_EQ(OpenDescriptors(), before + 1);
    client.Close();
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(ControllerClientOpen, ClosedClientSendsNothingAndTakesNoIds) {
    FakeClock clock;
    ControllerClient client(clock.Make());
    SegmentRecord records[2];
    ControllerConfig config = DefaultControllerConfig();
    ControllerConfig configOut;
    DiagReply diag;
    StatusReply status;
    // A value no send would produce here, so that it shows whether the refused call wrote to its
    // output.
    std::uint32_t id = 77;
    const std::uint8_t packet[8] = {};

    EXPECT_EQ(client.SendPacket(packet, 8), -1);
    EXPECT_FALSE(client.SendSimpleCommand(PacketType::PauseMotion));
    EXPECT_FALSE(client.SendLoadSegment(0, &id, 0, 0, 0, 1, 1, 0, 0, 0, 10));
    EXPECT_FALSE(client.SendSegmentBatch(records, 2));
    EXPECT_FALSE(client.SendJog(kAxisX, 1, 600));
    EXPECT_FALSE(client.SendSetAxisPosition(kAxisX, 0));
    EXPECT_FALSE(client.SendSetOut1(true));
    EXPECT_FALSE(client.SendSetOut2(true));
    EXPECT_FALSE(client.SendSetOut3(true));
    EXPECT_FALSE(client.SendFeedOverride(100));
    EXPECT_FALSE(client.SendSetConfig(config));
    EXPECT_FALSE(client.WriteConfig(config));
    EXPECT_FALSE(client.Connect(configOut));
    EXPECT_FALSE(client.RequestDiag(diag));
    EXPECT_EQ(client.ReceiveStep(status), ReceiveResult::Nothing);
    EXPECT_FALSE(client.ReceiveStatus(status));
    EXPECT_FALSE(client.AllSentDone());

    // A closed client leaves the caller's id alone. This differs from a refused non-finite segment
    // on an open client, which sets it to 0.
    EXPECT_EQ(id, 77u);
    EXPECT_EQ(records[0].segmentId, 0u);
    // Pacing belongs to a packet that went out; a refused segment or output command must not make
    // the caller wait.
    EXPECT_TRUE(clock.Sleeps().empty());
    // The first id of a new client is 1, so getting 1 here proves that none of the calls above
    // used one up.
    EXPECT_EQ(client.TakeSequenceIds(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Status ordering

TEST(ControllerClientStatus, FirstAfterOpenDuplicateOlderAndNewer) {
    // Sequence ids that compare as older than the zeroed lastStatusSeq: the first is still taken.
    Linked link(nullptr, 0x90000000u);
    const std::uint32_t a = link.Request();
    const std::uint32_t b = link.Request();
    const std::uint32_t c = link.Request();
    // Checks the premise of the test. As a signed 32-bit difference 0x90000001 - 0 is -1879048191,
    // so a plain "newer than the last" test against a zeroed value would refuse the first status.
    ASSERT_LT(SequenceDiff(a, 0), 0);

    // Answers the middle request first, which leaves `a` as an older id and `c` as a newer one to
    // try afterwards.
    link.board.SendToClient(StatusBytes(b));
    EXPECT_EQ(StatusesUntil(link.client, b), std::vector<std::uint32_t>{b});
    EXPECT_TRUE(link.client.Bookkeeping().haveStatus);

    link.board.SendToClient(StatusBytes(b, 7));  // duplicate
    link.board.SendToClient(StatusBytes(a, 8));  // answers an older poll
    link.board.SendToClient(StatusBytes(c));
    // The list holds every status accepted on the way, so a duplicate or older one that got
    // through would stand in it before `c`.
    EXPECT_EQ(StatusesUntil(link.client, c), std::vector<std::uint32_t>{c});
    EXPECT_EQ(link.client.CachedStatus().header.sequenceId, c);
    EXPECT_EQ(link.client.CachedStatus().stepsX, -1234);
}

TEST(ControllerClientStatus, WrapPastTwoToThe32IsNewer) {
    // The three requests get 0xFFFFFFFE, 0xFFFFFFFF and 0.
    Linked link(nullptr, 0xFFFFFFFEu - 1u);  // the next id is 0xFFFFFFFE
    const std::uint32_t a = link.Request();
    const std::uint32_t b = link.Request();
    const std::uint32_t c = link.Request();
    ASSERT_EQ(a, 0xFFFFFFFEu);
    // Sequence ids do pass through 0, unlike segment ids, which skip it.
    ASSERT_EQ(c, 0u);
    link.board.SendToClient(StatusBytes(a));
    link.board.SendToClient(StatusBytes(b));
    link.board.SendToClient(StatusBytes(c));
    // The step from 0xFFFFFFFF to 0 must count as one forward; compared as plain unsigned numbers,
    // `c` would be the oldest of the three and be dropped.
    EXPECT_EQ(StatusesUntil(link.client, c), (std::vector<std::uint32_t>{a, b, c}));
}

TEST(ControllerClientStatus, RepliesToRequestsNeverSentAreDropped) {
    Linked link;
    // The ids go on over the reopening: `stale` is 1, `a` is 2 and `b` is 3.
    const std::uint32_t stale = link.Request();
    link.client.Close();
    ASSERT_TRUE(link.client.Open("127.0.0.1", link.board.Port()));
    const std::uint32_t a = link.Request();
    const std::uint32_t b = link.Request();

    // A reply to the previous connection's request, and a forged one far in the future.
    link.board.SendToClient(StatusBytes(stale));
    // Were this taken as the newest status, id 1003 would make the genuine replies 2 and 3 look
    // old, and they would be refused from then on.
    link.board.SendToClient(StatusBytes(b + 1000));
    link.board.SendToClient(StatusBytes(a));
    // `stale` was sent first and there is no earlier status on this connection to compare it with,
    // so order alone could not refuse it; it has to fall outside the ids requested since Open.
    EXPECT_EQ(StatusesUntil(link.client, a), std::vector<std::uint32_t>{a});
    link.board.SendToClient(StatusBytes(b + 1));  // not requested yet
    link.board.SendToClient(StatusBytes(b));
    // Had the unrequested id 4 been accepted, `b` (3) would be older than it, and the wait would
    // end without finding it.
    EXPECT_EQ(StatusesUntil(link.client, b), std::vector<std::uint32_t>{b});
}

TEST(ControllerClientStatus, MalformedAndForeignDatagramsAreDropped) {
    Linked link;
    const std::uint32_t a = link.Request();
    const std::uint32_t b = link.Request();

    // Each variant starts from a good reply to `b` and spoils one thing, so only the check for
    // that thing can refuse it.
    auto badMagic = StatusBytes(b);
    badMagic[0] = 0x4D;
    auto badVersion = StatusBytes(b);
    badVersion[2] = 2;
    auto badType = StatusBytes(b);
    badType[3] = TypeCode(PacketType::DiagReply);
    auto shortStatus = StatusBytes(b);
    shortStatus.resize(47);
    auto tiny = StatusBytes(b);
    // Seven bytes do not even hold the 8-byte packet header, so its fields must not be read.
    tiny.resize(7);
    for (const auto& bytes : {badMagic, badVersion, badType, shortStatus, tiny})
        link.board.SendToClient(bytes);

    // One sender differs from the board in its address, the other shares the address and differs
    // only in the port; both have to match for a datagram to count.
    UdpSocket otherAddress, otherPort;
    ASSERT_TRUE(OpenForeignSocket(otherAddress, kLoopback2));
    ASSERT_TRUE(OpenForeignSocket(otherPort, kLoopback));
    link.board.SendFrom(otherAddress, StatusBytes(b));
    link.board.SendFrom(otherPort, StatusBytes(b));

    // Sent last although its id is the older one: if any of the copies of `b` had been accepted,
    // `a` would now be refused as old and the list below would not contain it.
    link.board.SendToClient(StatusBytes(a));
    EXPECT_EQ(StatusesUntil(link.client, a), std::vector<std::uint32_t>{a});
    StatusReply s;
    // Nothing is left to accept, and the failed call must not disturb the cached status checked
    // next.
    EXPECT_FALSE(link.client.ReceiveStatus(s));
    EXPECT_EQ(link.client.CachedStatus().header.sequenceId, a);

    // A longer datagram is read from its start.
    auto longer = StatusBytes(b, 42);
    longer.resize(300, 0xEE);
    link.board.SendToClient(longer);
    // `b` can still be accepted here, because the refused copies with the same id did not count as
    // received.
    EXPECT_EQ(StatusesUntil(link.client, b), std::vector<std::uint32_t>{b});
    EXPECT_EQ(link.client.CachedStatus().qFill, 42);
}

TEST(ControllerClientStatus, ProbeReplyNeedsTheArmedSequence) {
    Linked link;
    // Takes an id as a probe command would, without sending one; arming is all the client needs to
    // expect a reply.
    const std::uint32_t probe = link.client.TakeSequenceIds();
    link.client.ArmProbe(probe);
    const std::uint32_t a = link.Request();
    const std::uint32_t b = link.Request();

    // With `probe` 1 this carries id 2, which is the id of request `a`: a number really sent on
    // this connection, yet not the armed one.
    link.board.SendToClient(ProbeBytes(probe + 1, 9));
    auto shortProbe = ProbeBytes(probe, 9);
    // Carries the right sequence but is cut short, so the length alone must refuse it.
    shortProbe.resize(23);
    link.board.SendToClient(shortProbe);
    // Serves as a fence: datagrams are read in order, so once `a` is accepted the two probe
    // replies before it have been read and judged.
    link.board.SendToClient(StatusBytes(a));
    EXPECT_EQ(StatusesUntil(link.client, a), std::vector<std::uint32_t>{a});
    EXPECT_FALSE(link.client.ProbeReady());

    link.board.SendToClient(ProbeBytes(probe, 1));
    StatusReply s;
    ReceiveResult r = ReceiveResult::Nothing;
    // Polls by hand, since StatusesUntil would pass over the very result this test wants to see.
    for (int i = 0; i < 3000 && r == ReceiveResult::Nothing; ++i) {
        r = link.client.ReceiveStep(s);
        if (r == ReceiveResult::Nothing) std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(r, ReceiveResult::ProbeReply);
    ASSERT_TRUE(link.client.ProbeReady());
    ProbeReply reply;
    ASSERT_TRUE(link.client.TakeProbeReply(reply));
    EXPECT_EQ(reply.result, 1);
    EXPECT_EQ(reply.stepsZ, -800);
    // Taking the reply also clears it, so one reply is handed out once and a second take fails.
    EXPECT_FALSE(link.client.ProbeReady());
    EXPECT_FALSE(link.client.TakeProbeReply(reply));

    // Re-arming for a new probe forgets a reply to the old one.
    link.board.SendToClient(ProbeBytes(probe, 2));
    // Again a fence: without it the re-arming could happen before the probe reply was read, and
    // the test would prove nothing.
    link.board.SendToClient(StatusBytes(b));
    EXPECT_EQ(StatusesUntil(link.client, b), std::vector<std::uint32_t>{b});
    link.client.ArmProbe(probe + 5);
    EXPECT_FALSE(link.client.ProbeReady());
}

TEST(ControllerClientStatus, ReceiveStatusDrainsPastAProbeReply) {
    Linked link;
    const std::uint32_t probe = link.client.TakeSequenceIds();
    link.client.ArmProbe(probe);
    const std::uint32_t a = link.Request();
    const std::uint32_t b = link.Request();
    // The probe reply sits between two statuses on purpose: a call that stopped at it would return
    // `a` and leave `b` unread.
    link.board.SendToClient(StatusBytes(a));
    link.board.SendToClient(ProbeBytes(probe, 1));
    link.board.SendToClient(StatusBytes(b, 5));

    StatusReply s;
    bool got = false;
    // All three datagrams are sent before the first call, so one call can find them together; the
    // retries are for the case that nothing has arrived yet.
    for (int i = 0; i < 3000 && !got; ++i) {
        got = link.client.ReceiveStatus(s);
        if (!got) std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(got);
    // One call took all three: the probe reply neither ended it nor hid the newest status.
    EXPECT_EQ(s.header.sequenceId, b);
    EXPECT_EQ(s.qFill, 5);
    EXPECT_TRUE(link.client.ProbeReady());
    // A second call finds nothing, which confirms that the first one emptied the socket.
    EXPECT_FALSE(link.client.ReceiveStatus(s));
}

// ---------------------------------------------------------------------------------------------
// Segments

TEST(ControllerClientSegments, BatchOfTwentyWithTwentyFreeSlots) {
    Linked link;
    const std::uint32_t a = link.Request();
    // A fill of 235 is reported as 20 free slots, which is more than one batch can carry.
    link.board.SendToClient(StatusBytes(a, 235));
    ASSERT_EQ(StatusesUntil(link.client, a), std::vector<std::uint32_t>{a});
    const int freeSlots = link.client.CachedStatus().FreeSlots();
    ASSERT_EQ(freeSlots, 20);

    std::vector<SegmentRecord> records(static_cast<std::size_t>(freeSlots));
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Gives each record its own values, so that a swapped or repeated record shows up in the
        // comparison with the wire.
        records[i].x0 = static_cast<float>(i);
        records[i].x1 = static_cast<float>(i + 1);
        records[i].feed = 50;
    }
    // A batch carries at most 16 records. Given 20, the call sends the first 16 and still returns
    // true, so the caller must look at the ids to see how far it got.
    ASSERT_TRUE(link.client.SendSegmentBatch(records.data(), records.size()));
    const std::uint32_t first = records[0].segmentId;
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(records[i].segmentId, first + i);
    // Id 0 marks the records that were not sent; the caller passes these again.
    for (std::size_t i = 16; i < 20; ++i) EXPECT_EQ(records[i].segmentId, 0u);
    EXPECT_EQ(link.client.Bookkeeping().lastSegmentId, first + 15);

    // The rest goes out as a second batch whose ids follow on directly from the first.
    ASSERT_TRUE(link.client.SendSegmentBatch(records.data() + 16, 4));
    for (std::size_t i = 16; i < 20; ++i) EXPECT_EQ(records[i].segmentId, first + i);
    EXPECT_EQ(link.client.Bookkeeping().lastSegmentId, first + 19);

    // One status request and two batches, so the batches are entries 1 and 2 of what the board
    // received.
    ASSERT_TRUE(link.board.WaitForCount(3));
    const auto got = link.board.Received();
    // 12 bytes of batch header and 52 for each record: 12 + 16 * 52 = 844. The four records of the
    // second batch make 12 + 4 * 52 = 220.
    ASSERT_EQ(got[1].bytes.size(), 844u);
    ASSERT_EQ(got[2].bytes.size(), SegmentBatchSize(4));
    std::vector<SegmentRecord> onWire;
    for (int k : {1, 2}) {
        SegmentBatch batch;
        ASSERT_TRUE(DecodeSegmentBatch(got[k].bytes.data(), got[k].bytes.size(), batch));
        // Only the first `count` records of a decoded batch are meaningful; the remaining places
        // of its array are left out.
        onWire.insert(onWire.end(), batch.records.begin(), batch.records.begin() + batch.count);
    }
    // Compares the ids as well, so the ids written back to the caller are the same ones the board
    // was sent.
    EXPECT_EQ(onWire, records);
    // One pause of 20 ms for each batch, none for the status request.
    EXPECT_EQ(link.clock.Sleeps(), (std::vector<int>{20, 20}));
}

TEST(ControllerClientSegments, BatchIdsStayConsecutiveAgainstOtherSenders) {
    Linked link;
    constexpr int kBatches = 40;
    constexpr int kSingles = 160;
    // Sixteen records is a full batch, so each call uses up sixteen ids in one go, which gives the
    // other thread the most room to get in between.
    std::vector<std::vector<SegmentRecord>> batches(kBatches, std::vector<SegmentRecord>(16));
    std::vector<std::uint32_t> singles(kSingles);
    // The return values are not looked at here: a send that failed would leave ids at 0, and the
    // checks after the joins would notice. The pauses are on the fake clock, so both threads run
    // at full speed.
    std::thread batchSender([&] {
        for (auto& batch : batches) link.client.SendSegmentBatch(batch.data(), batch.size());
    });
    std::thread singleSender([&] {
        for (auto& id : singles) link.client.SendLoadSegment(0, &id, 0, 0, 0, 1, 0, 0, 0, 0, 10);
    });
    batchSender.join();
    singleSender.join();

    std::set<std::uint32_t> all(singles.begin(), singles.end());
    for (const auto& batch : batches) {
        for (std::size_t i = 0; i < batch.size(); ++i) {
            // No single segment may get an id from the middle of a batch.
            EXPECT_EQ(batch[i].segmentId, batch[0].segmentId + i);
            all.insert(batch[i].segmentId);
        }
    }
    // 40 * 16 + 160 = 800 different ids, the smallest 1 and the largest 800: together this leaves
    // no room for a gap or a duplicate.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kBatches * 16 + kSingles));
    EXPECT_EQ(*all.begin(), 1u);
    EXPECT_EQ(*all.rbegin(), static_cast<std::uint32_t>(kBatches * 16 + kSingles));
}

// The id the next record gets, once the board answered a status with `activeSeg` and
// `lastExecSeg`.
std::uint32_t NextIdAfterStatus(Linked& link, std::uint32_t activeSeg, std::uint32_t lastExecSeg) {
    const std::uint32_t seq = link.Request();
    link.board.SendToClient(StatusBytes(seq, 0, kMfQueueEmpty, lastExecSeg, activeSeg));
    EXPECT_EQ(StatusesUntil(link.client, seq), std::vector<std::uint32_t>{seq});
    // Sends a real record, so each call of this helper also moves the ids on by one. The id is
    // read from the record, where the send writes it.
    SegmentRecord record;
    record.feed = 10;
    EXPECT_TRUE(link.client.SendSegmentBatch(&record, 1));
    return record.segmentId;
}

struct IdBaseCase {
    const char* name;
    std::uint32_t activeSeg, lastExecSeg;  // of the connection's first status
    // The id that the first record sent after that status must get.
    std::uint32_t firstId;
};

class ControllerClientIdBase : public ::testing::TestWithParam<IdBaseCase> {};

// A board keeps the ids of an earlier run of the console (another process, whose ids began at 1
// too) over its reset: the ids of a connection go on above those its first status reports.
TEST_P(ControllerClientIdBase, AConnectionsIdsGoOnAboveItsFirstStatus) {
    const IdBaseCase& c = GetParam();
    Linked link;
    EXPECT_EQ(NextIdAfterStatus(link, c.activeSeg, c.lastExecSeg), c.firstId);
    // The bookkeeping must agree with the id written into the record, since later ids continue
    // from there.
    EXPECT_EQ(link.client.Bookkeeping().lastIdTaken, c.firstId);
}

// The first id is one above the later of the two reported ids. Later is meant across the wrap: 3
// is 19 steps after 0xFFFFFFF0, so the next id is 4 and not 0xFFFFFFF1. An activeSeg of 0 leaves
// lastExecSeg to decide, so 200 gives 201. After 0xFFFFFFFF comes 1, because 0 stands for "no
// segment".
INSTANTIATE_TEST_SUITE_P(Cases, ControllerClientIdBase,
                         ::testing::Values(IdBaseCase{"AFreshBoard", 0, 0, 1},
                                           IdBaseCase{"AnEarlierRunEnded", 40, 40, 41},
                                           IdBaseCase{"ExecutingPastTheLastExecuted", 41, 40, 42},
                                           IdBaseCase{"IdleWithoutARecord", 0, 200, 201},
                                           IdBaseCase{"AcrossTheWrap", 3, 0xFFFFFFF0u, 4},
                                           IdBaseCase{"NeverZero", 0xFFFFFFFFu, 0xFFFFFFFFu, 1}),
                         [](const ::testing::TestParamInfo<IdBaseCase>& param) {
                             // The name becomes part of the test's name, so gtest allows only
                             // letters, digits and underscores in it and needs it to be unique
                             // within the suite.
                             return std::string(param.param.name);
                         });

// The ids are settled by the first status or the first record of a connection, whichever comes
// first; ids of this run's earlier connections are never taken again.
TEST(ControllerClientSegments, IdsAreSettledOncePerConnection) {
    Linked link;
    SegmentRecord records[16];
    for (SegmentRecord& r : records) r.feed = 10;
    // Being the first record of the connection, this settles the ids before the board has reported
    // anything.
    ASSERT_TRUE(link.client.SendSegmentBatch(records, 16));  // before any status: ids 1 to 16
    EXPECT_EQ(records[15].segmentId, 16u);
    // The board reports 40, but the ids are settled already, so the next one is 17 and not 41.
    EXPECT_EQ(NextIdAfterStatus(link, 40, 40), 17u);
    EXPECT_EQ(NextIdAfterStatus(link, 90, 90), 18u);
    link.client.Close();
    ASSERT_TRUE(link.client.Open("127.0.0.1", link.board.Port()));
    // On a new connection the first status counts again, but 10 lies below the 18 this client has
    // already used, so its own count goes on.
    EXPECT_EQ(NextIdAfterStatus(link, 10, 10), 19u);
    link.client.Close();
    ASSERT_TRUE(link.client.Open("127.0.0.1", link.board.Port()));
    // Here the board is ahead: 500 is later than 19, so the ids jump to 501.
    EXPECT_EQ(NextIdAfterStatus(link, 500, 499), 501u);
}

TEST(ControllerClientSegments, GatedBatchAsksUnderTheStatusLockAndReportsItsSequence) {
    Linked link;
    SegmentRecord records[3];
    for (SegmentRecord& r : records) r.feed = 10;
    std::uint32_t seq = 0;
    // Taking zero ids returns the next one without using it up, which makes it a way to look
    // ahead.
    const std::uint32_t before = link.client.TakeSequenceIds(0);
    // The gate is asked before anything is taken or written: a refusal leaves the records, `seq`
    // and both id counters as they were.
    EXPECT_EQ(link.client.SendSegmentBatchGated(
                  records, 3, [] { return false; }, &seq),
              ControllerClient::GatedSend::Refused);
    EXPECT_EQ(records[0].segmentId, 0u);
    EXPECT_EQ(seq, 0u);
    EXPECT_EQ(link.client.TakeSequenceIds(0), before);  // no id taken
    bool asked = false;
    const auto gate = [&] {
        asked = true;
        return true;
    };
    EXPECT_EQ(link.client.SendSegmentBatchGated(records, 3, gate, &seq), ControllerClient::GatedSend::Sent);
    EXPECT_TRUE(asked);
    // The refused attempt used nothing, so the batch gets the very id that was seen before it.
    EXPECT_EQ(seq, before);
    // A batch counts as a motion command, so AllSentDone will want a status requested no earlier
    // than this.
    EXPECT_EQ(link.client.Bookkeeping().lastMotionSeq, seq);
    ASSERT_TRUE(link.board.WaitForCount(1));
    EXPECT_EQ(link.board.Received()[0].Sequence(), seq);
}

TEST(ControllerClientSegments, NonFiniteValuesNeverReachTheBoard) {
    Linked link;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::uint32_t id = 5;
    EXPECT_FALSE(link.client.SendLoadSegment(0, &id, nan, 0, 0, 1, 0, 0, 0, 0, 10));
    // The id is set to 0, so a caller that keeps it cannot mistake the old 5 for a segment that
    // was sent.
    EXPECT_EQ(id, 0u);
    // 1e39 is finite as a double but beyond the largest float, about 3.4e38, so it would turn into
    // infinity in the record. The check therefore has to look at the narrowed value.
    EXPECT_FALSE(link.client.SendLoadSegment(0, nullptr, 0, 0, 0, 1e39, 0, 0, 0, 0, 10));
    EXPECT_FALSE(link.client.SendLoadSegment(0, nullptr, 0, 0, 0, 1, 0, 0, 0, 0, inf));
    SegmentRecord records[2];
    // Only the second record is bad, yet the whole batch is refused and the good first record gets
    // no id.
    records[1].z1 = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(link.client.SendSegmentBatch(records, 2));
    EXPECT_EQ(records[0].segmentId, 0u);
    EXPECT_FALSE(link.client.SendJog(kAxisX, 1, inf));
    EXPECT_FALSE(link.client.SendSetAxisPosition(kAxisZ, nan));
    ControllerConfig config = DefaultControllerConfig();
    config.thcSetpointV = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(link.client.SendSetConfig(config));
    EXPECT_FALSE(link.client.WriteConfig(config));

    // A valid request sent last: once the board has it and it is the only datagram recorded, the
    // calls above sent nothing.
    const std::uint32_t marker = link.Request();
    const auto got = link.board.Received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Sequence(), marker);
    EXPECT_TRUE(link.clock.Sleeps().empty());
}

// ---------------------------------------------------------------------------------------------
// Pacing: the sleeps come after the send, outside the status lock, and only where due.

struct LockProbe {
    // The sleep callback and its probe thread share this through a shared_ptr, because a probe
    // that is stuck on the lock outlives the callback.
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
};

TEST(ControllerClientPacing, TwentyMsAfterSegmentsAndOutputsOnly) {
    FakeBoard board;
    std::mutex eventsMutex;
    std::vector<std::string> events;
    std::atomic<std::int64_t> fakeNow{0};
    // The clock must exist before the client does, so its callback refers to this pointer, which
    // is filled in before the first send.
    ControllerClient* clientPtr = nullptr;
    // Probe threads that were still blocked when their callback returned; they are joined after
    // the send that blocked them.
    std::vector<std::thread> pending;
    // How many datagrams the board should have by the time of the current step's sleep.
    std::size_t expectedCount = 0;
    bool sentBeforeSleep = true;
    bool lockFreeDuringSleep = true;

    ClientClock clock{[&] { return fakeNow.load(); },
                      [&](int ms) {
                          // If the client slept first and sent afterwards, the board would still
                          // be one datagram short here and the wait would fail.
                          sentBeforeSleep = sentBeforeSleep && board.WaitForCount(expectedCount);
                          // The status lock must be free: another thread takes it at once.
                          auto state = std::make_shared<LockProbe>();
                          std::thread probe([state, clientPtr] {
                              clientPtr->AllSentDone();
                              std::lock_guard<std::mutex> lock(state->mutex);
                              state->done = true;
                              state->cv.notify_all();
                          });
                          // Stays false if the probe cannot get the lock within 2 s of real time.
                          // Joining it then would deadlock: this callback runs inside the send,
                          // and the send would be what holds the lock the probe is waiting for.
                          bool done;
                          {
                              std::unique_lock<std::mutex> lock(state->mutex);
                              done = state->cv.wait_for(lock, 2s, [&] { return state->done; });
                          }
                          lockFreeDuringSleep = lockFreeDuringSleep && done;
                          fakeNow.fetch_add(ms);
                          {
                              std::lock_guard<std::mutex> lock(eventsMutex);
                              events.push_back("sleep " + std::to_string(ms));
                          }
                          // Blocked on a held lock, it ends once the send returns.
                          if (done)
                              probe.join();
                          else
                              pending.push_back(std::move(probe));
                      }};
    ControllerClient client(clock);
    clientPtr = &client;
    ASSERT_TRUE(client.Open("127.0.0.1", board.Port()));
    SegmentRecord records[3];
    const ControllerConfig config = DefaultControllerConfig();

    struct Step {
        const char* name;
        std::function<bool()> send;
    };
    // The first five steps are the paced ones and the rest are not; the checks on `events` and
    // `sentAt` below depend on this order.
    const Step steps[] = {
        {"LoadSegment", [&] { return client.SendLoadSegment(0, nullptr, 0, 0, 0, 1, 1, 0, 0, 0, 20); }},
        {"SegmentBatch", [&] { return client.SendSegmentBatch(records, 3); }},
        {"SetOut1", [&] { return client.SendSetOut1(true); }},
        {"SetOut2", [&] { return client.SendSetOut2(false); }},
        {"SetOut3", [&] { return client.SendSetOut3(true); }},
        {"Jog", [&] { return client.SendJog(kAxisY, -1, 600); }},
        {"StopJog", [&] { return client.SendSimpleCommand(PacketType::StopJog); }},
        {"SetAxisPosition", [&] { return client.SendSetAxisPosition(kAxisX, 1.5); }},
        {"FeedOverride", [&] { return client.SendFeedOverride(80); }},
        {"SetConfig", [&] { return client.SendSetConfig(config); }},
        {"StopMotion", [&] { return client.SendSimpleCommand(PacketType::StopMotion); }},
    };
    std::vector<std::int64_t> sentAt;
    for (const Step& step : steps) {
        {
            std::lock_guard<std::mutex> lock(eventsMutex);
            events.push_back(step.name);
        }
        // Raised before the send, because the sleep callback that reads it runs while the send is
        // still in progress.
        ++expectedCount;
        sentAt.push_back(fakeNow.load());
        EXPECT_TRUE(step.send()) << step.name;
        // The send has returned and released whatever it held, so a blocked probe can finish now.
        for (std::thread& t : pending) t.join();
        pending.clear();
    }
    // A step's name is recorded before its send, so a "sleep 20" belongs to the name in front of
    // it, and a name followed directly by another had no pause.
    const std::vector<std::string> expected = {
        "LoadSegment",     "sleep 20",     "SegmentBatch", "sleep 20",  "SetOut1", "sleep 20",
        "SetOut2",         "sleep 20",     "SetOut3",      "sleep 20",  "Jog",     "StopJog",
        "SetAxisPosition", "FeedOverride", "SetConfig",    "StopMotion"};
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(sentBeforeSleep);
    EXPECT_TRUE(lockFreeDuringSleep);
    // On the injected clock each paced packet is followed by 20 ms before the next goes out.
    for (std::size_t i = 1; i <= 5; ++i) EXPECT_GE(sentAt[i] - sentAt[i - 1], 20) << steps[i - 1].name;
    ASSERT_TRUE(board.WaitForCount(std::size(steps)));
    client.Close();
}

// ---------------------------------------------------------------------------------------------
// AllSentDone

TEST(ControllerClientAllSentDone, TruthTable) {
    struct Row {
        bool haveStatus;
        std::uint32_t statusSeq, lastMotionSeq, lastSegmentId, lastExecSeg;
        std::uint8_t mf;
        std::uint16_t qFill;
        bool expected;
    };
    // Only the "queue empty" bit: the one bit that must be set, while the moving and busy bits
    // must be clear.
    const std::uint8_t idle = kMfQueueEmpty;
    // The first row satisfies all conditions and the others depart from it to test one condition
    // each. For the wrap row, 2 lies 4 after 0xFFFFFFFE, so the status is newer than the command.
    // A lastSegmentId of 0 switches the comparison with lastExecSeg off.
    const Row rows[] = {
        {true, 10, 9, 0, 0, idle, 0, true},
        {false, 10, 9, 0, 0, idle, 0, false},                   // no status yet
        {true, 10, 10, 0, 0, idle, 0, true},                    // difference 0 counts
        {true, 9, 10, 0, 0, idle, 0, false},                    // status older than the command
        {true, 2, 0xFFFFFFFEu, 0, 0, idle, 0, true},            // across the wrap
        {true, 10, 9, 55, 55, idle, 0, true},                   // last segment executed
        {true, 10, 9, 55, 54, idle, 0, false},                  // not yet
        {true, 10, 9, 0, 54, idle, 0, true},                    // none sent since a stop
        {true, 10, 9, 0, 0, idle | kMfMotionActive, 0, false},  // moving
        {true, 10, 9, 0, 0, idle | kMfBusy, 0, false},          // bit 1 set
        {true, 10, 9, 0, 0, 0, 0, false},                       // queue not empty
        {true, 10, 9, 0, 0, idle | kMfMotionPaused, 0, true},   // bit 3 is not looked at
        {true, 10, 9, 0, 0, idle, 1, false},                    // qFill
    };
    for (const Row& r : rows) {
        StatusReply s;
        s.header.sequenceId = r.statusSeq;
        s.lastExecSeg = r.lastExecSeg;
        s.mf = r.mf;
        s.qFill = r.qFill;
        // In the message `mf` is converted to int, because a std::uint8_t would be printed as a
        // character.
        EXPECT_EQ(AllSentDoneRule(r.haveStatus, s, r.lastMotionSeq, r.lastSegmentId), r.expected)
            << "seq " << r.statusSeq << " motion " << r.lastMotionSeq << " seg " << r.lastSegmentId
            << " exec " << r.lastExecSeg << " mf " << int(r.mf) << " qFill " << r.qFill;
    }
}

TEST(ControllerClientAllSentDone, AfterAStopWaitsForALaterStatus) {
    Linked link;
    std::uint32_t segment = 0;
    ASSERT_TRUE(link.client.SendLoadSegment(0, &segment, 0, 0, 0, 1, 0, 0, 0, 0, 10));
    const std::uint32_t before = link.Request();
    // The segment has id 1 and the board reports 0 as the last one executed, so all conditions
    // hold except this one.
    link.board.SendToClient(StatusBytes(before, 0, kMfQueueEmpty, segment - 1));
    ASSERT_EQ(StatusesUntil(link.client, before), std::vector<std::uint32_t>{before});
    EXPECT_FALSE(link.client.AllSentDone());  // the segment is not executed yet

    const std::uint32_t stopSeq = link.client.TakeSequenceIds(0);
    ASSERT_TRUE(link.client.SendSimpleCommand(PacketType::StopMotion));
    EXPECT_EQ(link.client.Bookkeeping().lastMotionSeq, stopSeq);
    // The stop clears the last segment id: segments it discarded will not be executed, and waiting
    // for them would never end.
    EXPECT_EQ(link.client.Bookkeeping().lastSegmentId, 0u);
    // The request had id 2 and the stop has id 3, so the cached status says nothing about the
    // state after the stop.
    EXPECT_FALSE(link.client.AllSentDone());  // the cached status was asked for before the stop

    const std::uint32_t after = link.Request();
    link.board.SendToClient(StatusBytes(after, 0, kMfQueueEmpty | kMfMotionActive, 3));
    ASSERT_EQ(StatusesUntil(link.client, after), std::vector<std::uint32_t>{after});
    EXPECT_FALSE(link.client.AllSentDone());  // still moving

    const std::uint32_t idle = link.Request();
    link.board.SendToClient(StatusBytes(idle, 0, kMfQueueEmpty, 3));  // lastExecSeg is not looked at
    ASSERT_EQ(StatusesUntil(link.client, idle), std::vector<std::uint32_t>{idle});
    EXPECT_TRUE(link.client.AllSentDone());

    link.client.Close();
    EXPECT_FALSE(link.client.AllSentDone());
    // Close also clears the cached status, so a later connection does not start with the old
    // board's state.
    EXPECT_EQ(link.client.CachedStatus(), StatusReply{});
}

// ---------------------------------------------------------------------------------------------
// Connect and RequestDiag

namespace {

// `marker` tells which of several replies was copied into the result. It is stored twice, once
// inside the first 52 bytes and once beyond them, so a shortened copy can be recognised too.
ControllerConfig BoardConfig(float marker) {
    ControllerConfig c = DefaultControllerConfig();
    c.ipAddress = kLoopback;
    c.xStepsPerMm = marker;
    c.thcDivFactor = marker;  // beyond the first 52 bytes
    c.fwMajor = 2;
    c.fwMinor = 7;
    c.serialLow = 0xA1B2C3D4u;
    return c;
}

std::vector<std::uint8_t> ConfigReply(std::uint32_t seq, const ControllerConfig& c) {
    return ByteVector(EncodeGetConfigReply(MakeHeader(PacketType::GetConfig, seq), c));
}

}  // namespace

TEST(ControllerClientConnect, ClassifiesRepliesInOrder) {
    const std::uint32_t seq = 41;
    struct Row {
        std::size_t length;
        std::uint16_t magic;
        std::uint8_t version, type;
        std::uint32_t seq;
        ConfigReplyVerdict expected;
    };
    const std::uint8_t getConfig = TypeCode(PacketType::GetConfig);
    // The rows fix the order of the checks: length, magic and version, sequence, type, then
    // payload. Where several things are wrong the earliest check names the verdict, so a wrong
    // type together with a wrong sequence is WrongSequence. Exactly 8 bytes is a header without a
    // config, and one byte more is already accepted.
    const Row rows[] = {
        {7, kPacketMagic, 1, getConfig, seq, ConfigReplyVerdict::TooShort},
        {126, 0x5A4D, 1, getConfig, seq, ConfigReplyVerdict::BadMagicOrVersion},
        {126, kPacketMagic, 2, 0, seq + 1, ConfigReplyVerdict::BadMagicOrVersion},  // first test wins
        {126, kPacketMagic, 1, 0, seq + 1, ConfigReplyVerdict::WrongSequence},
        {126, kPacketMagic, 1, TypeCode(PacketType::StatusReply), seq, ConfigReplyVerdict::WrongType},
        {8, kPacketMagic, 1, getConfig, seq, ConfigReplyVerdict::HeaderOnly},
        {9, kPacketMagic, 1, getConfig, seq, ConfigReplyVerdict::Accepted},
        {126, kPacketMagic, 1, getConfig, seq, ConfigReplyVerdict::Accepted},
    };
    for (const Row& r : rows) {
        // EncodeHeader needs room for 8 bytes, so the buffer for the 7-byte row is made larger
        // first and cut to its length afterwards.
        std::vector<std::uint8_t> bytes(std::max<std::size_t>(r.length, 8));
        EncodeHeader(std::span<std::uint8_t, 8>(bytes.data(), 8),
                     PacketHeader{r.magic, r.version, r.type, r.seq});
        bytes.resize(r.length);
        EXPECT_EQ(ClassifyConfigReply(bytes.data(), bytes.size(), seq), r.expected)
            << r.length << " " << int(r.type);
    }
}

TEST(ControllerClientConnect, HeaderOnlyReplyFailsAtOnce) {
    // A full reply right behind the empty one: taking it would mean the empty one was skipped.
    Linked link([](FakeBoard& board, const BoardDatagram& d) {
        // The responder sees each datagram the client sends, so it has to pick out the request it
        // is meant to answer.
        if (d.Type() != TypeCode(PacketType::GetConfig)) return;
        board.Reply(d, ByteVector(EncodeSimpleCommand(PacketType::GetConfig, d.Sequence())));
        board.Reply(d, ConfigReply(d.Sequence(), BoardConfig(300)));
    });
    ControllerConfig config;
    EXPECT_FALSE(link.client.Connect(config));
    // After the failure the caller's config still equals a fresh one, so nothing of the second,
    // complete reply got into it.
    EXPECT_EQ(config, ControllerConfig{});
}

TEST(ControllerClientConnect, SixtyByteReplyFillsTheFirst52Bytes) {
    Linked link([](FakeBoard& board, const BoardDatagram& d) {
        if (d.Type() != TypeCode(PacketType::GetConfig)) return;
        auto reply = ConfigReply(d.Sequence(), BoardConfig(300));
        // 8 bytes of header and 52 of config, out of the 118 a complete reply carries.
        reply.resize(60);
        board.Reply(d, reply);
    });
    ControllerConfig config;
    ASSERT_TRUE(link.client.Connect(config));
    // Compares the encoded bytes and not the fields, since the boundary under test is a byte
    // offset.
    const auto got = EncodeControllerConfig(config);
    const auto full = EncodeControllerConfig(BoardConfig(300));
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 52, full.begin()));
    // The last 66 bytes stay zero. The marker in thcDivFactor lies there, so copying from beyond
    // the end of the reply would show.
    EXPECT_TRUE(std::all_of(got.begin() + 52, got.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(config.xStepsPerMm, 300.0f);
}

TEST(ControllerClientConnect, SkipsWrongRepliesAndLogsWhy) {
    testsupport::TempDir dir;
    // Has to come before the log is switched on, so that the log file is created in the temporary
    // directory.
    testsupport::ScopedChdir chdir(dir.Path());
    DiagLog.SetOption(true);
    // Declared before `link`, whose responder uses both sockets by reference, so they are still
    // alive for as long as the board can call it.
    UdpSocket otherAddress, otherPort;
    ASSERT_TRUE(OpenForeignSocket(otherAddress, kLoopback2));
    ASSERT_TRUE(OpenForeignSocket(otherPort, kLoopback));
    Linked link([&](FakeBoard& board, const BoardDatagram& d) {
        if (d.Type() != TypeCode(PacketType::GetConfig)) return;
        const std::uint32_t s = d.Sequence();
        // The wrong replies carry the markers 1 to 6 and the right one 300, so a wrongly accepted
        // reply can be identified from the config.
        auto badMagic = ConfigReply(s, BoardConfig(1));
        badMagic[1] = 0x5B;
        auto badVersion = ConfigReply(s, BoardConfig(2));
        badVersion[2] = 0;
        auto badType = ConfigReply(s, BoardConfig(4));
        badType[3] = TypeCode(PacketType::SetConfig);
        // Three bytes, fewer than a header; the log is expected to show them as raw hex.
        board.Reply(d, {0x4C, 0x5A, 1});
        for (const auto& bytes : {badMagic, badVersion, ConfigReply(s + 1, BoardConfig(3)), badType}) {
            board.Reply(d, bytes);
        }
        // The temporary vector lives until the end of the full expression, so its data pointer is
        // valid for the whole SendTo call.
        otherAddress.SendTo(d.fromIp, d.fromPort, ConfigReply(s, BoardConfig(5)).data(), 126);
        otherPort.SendTo(d.fromIp, d.fromPort, ConfigReply(s, BoardConfig(6)).data(), 126);
        board.Reply(d, ConfigReply(s, BoardConfig(300)));
    });
    ControllerConfig config;
    ASSERT_TRUE(link.client.Connect(config));
    EXPECT_EQ(config, BoardConfig(300));
    // Switched off before the file is read, so no further lines are added to it.
    DiagLog.SetOption(false);

    const std::string log = testsupport::ReadFile(dir / "Zelka_DiagLog.txt");
    for (const char* line : {"[CONN]\tCONNECT: descartado (mas corto que PacketHeader)\n",
                             "[CONN]\tCONNECT: descartado (magic/version no coinciden)\n",
                             "[CONN]\tCONNECT: descartado (sequenceId distinto del enviado)\n",
                             "[CONN]\tCONNECT: descartado (type no es GetConfig)\n",
                             "[CONN]\tCONNECT OK: config copiada (118 de 118 bytes del struct)\n",
                             "[CONN]\tCONNECT <- RAW [3B]: 4C 5A 01\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    // The port is chosen at run time, so the expected line is put together from the board's actual
    // one.
    const std::uint16_t port = link.board.Port();
    EXPECT_NE(log.find("[CONN]\tCONNECT -> GetConfig a 127.0.0.1:" + std::to_string(port) +
                       "  seq=1  sent=8/8  espera reply de 126 bytes (hdr 8 + cfg 118)\n"),
              std::string::npos);
    // The reply with the wrong sequence: the request had id 1 and the reply s + 1 = 2, while the
    // other header fields are as expected.
    EXPECT_NE(log.find("CONNECT <- HDR  magic=0x5A4C ver=1 type=13 seq=2   (esperado magic=0x5A4C ver=1 "
                       "type=13 seq=1)\n"),
              std::string::npos);
    // Foreign senders are not even logged.
    EXPECT_EQ(log.find("RX 126 bytes de 127.0.0.2"), std::string::npos);
}

TEST(ControllerClientConnect, RejectedBurstDoesNotCountAsSilence) {
    // 15 rejected datagrams would pass 500 ms if each one counted as a silent 50 ms wait.
    Linked link([](FakeBoard& board, const BoardDatagram& d) {
        if (d.Type() != TypeCode(PacketType::GetConfig)) return;
        // These fail on the sequence only; the right reply waits behind them in the same queue.
        for (int i = 0; i < 15; ++i) board.Reply(d, ConfigReply(d.Sequence() + 1, BoardConfig(1)));
        board.Reply(d, ConfigReply(d.Sequence(), BoardConfig(300)));
    });
    ControllerConfig config;
    EXPECT_TRUE(link.client.Connect(config));
    EXPECT_EQ(config.xStepsPerMm, 300.0f);
}

TEST(ControllerClientConnect, SilentBoardFails) {
    Linked link;
    ControllerConfig config;
    EXPECT_FALSE(link.client.Connect(config));
    ASSERT_TRUE(link.board.WaitForCount(1));
    // Even without a responder the board records what it gets: the request is a bare header with
    // the client's first id.
    EXPECT_EQ(link.board.Received()[0].bytes, ByteVector(EncodeSimpleCommand(PacketType::GetConfig, 1)));
}

TEST(ControllerClientConnect, FloodOfUnusableRepliesHitsTheWallClockCap) {
    // 100 rejected datagrams, then the right one. The clock moves 50 ms per read, so the cap
    // (2 s) ends the exchange long before the right reply is reached.
    Linked link([](FakeBoard& board, const BoardDatagram& d) {
        const std::uint8_t type = d.Type();
        if (type != TypeCode(PacketType::GetConfig) && type != TypeCode(PacketType::DiagRequest)) return;
        // Config replies with a wrong sequence are useless to both exchanges, so the same flood
        // serves Connect and RequestDiag.
        for (int i = 0; i < 100; ++i) board.Reply(d, ConfigReply(d.Sequence() + 1, BoardConfig(1)));
        if (type == TypeCode(PacketType::GetConfig)) {
            board.Reply(d, ConfigReply(d.Sequence(), BoardConfig(300)));
        } else {
            board.Reply(d, ByteVector(EncodeDiagReply(DiagReply{MakeHeader(PacketType::DiagReply, 0)})));
        }
    });
    // At 50 ms for each read, 40 reads use up the 2 s, well short of the 101 datagrams the board
    // sends.
    link.clock.step = 50;
    ControllerConfig config;
    EXPECT_FALSE(link.client.Connect(config));
    EXPECT_GE(link.clock.now.load(), ControllerClient::kExchangeCapMs);
    // Allows the client four more clock reads after the cap is reached before it has to give up.
    EXPECT_LT(link.clock.now.load(), ControllerClient::kExchangeCapMs + 200);

    // Opening again gives the client a new socket, so the unread rest of the first flood cannot be
    // taken for an answer to the next request.
    link.client.Close();
    ASSERT_TRUE(link.client.Open("127.0.0.1", link.board.Port()));
    // Put back to zero so that the limit below measures the second exchange alone.
    link.clock.now = 0;
    DiagReply diag;
    EXPECT_FALSE(link.client.RequestDiag(diag));
    EXPECT_LT(link.clock.now.load(), ControllerClient::kExchangeCapMs + 200);
}

TEST(ControllerClientDiag, TakesOnlyAnExact46ByteReplyFromTheBoard) {
    DiagReply good;
    good.header = MakeHeader(PacketType::DiagReply, 999);  // sequence and version are not checked
    good.header.version = 3;
    good.uptimeMs = 123456;
    good.resetReason = 4;
    good.fwMajor = 2;
    good.skippedCount = 17;
    UdpSocket otherAddress, otherPort;
    ASSERT_TRUE(OpenForeignSocket(otherAddress, kLoopback2));
    ASSERT_TRUE(OpenForeignSocket(otherPort, kLoopback));
    Linked link([&](FakeBoard& board, const BoardDatagram& d) {
        if (d.Type() != TypeCode(PacketType::DiagRequest)) return;
        // The decoys differ from the good reply in uptimeMs, so accepting one of them would fail
        // the final comparison.
        DiagReply decoy = good;
        decoy.uptimeMs = 1;
        auto bytes = ByteVector(EncodeDiagReply(decoy));
        auto shorter = bytes;
        // One byte below and one byte above the exact length of 46: unlike a status, a diag reply
        // may not be longer either.
        shorter.resize(45);
        auto longer = bytes;
        longer.push_back(0);
        auto badMagic = bytes;
        badMagic[0] = 0;
        auto badType = bytes;
        badType[3] = TypeCode(PacketType::StatusReply);
        for (const auto& b : {shorter, longer, badMagic, badType}) board.Reply(d, b);
        otherAddress.SendTo(d.fromIp, d.fromPort, bytes.data(), bytes.size());
        otherPort.SendTo(d.fromIp, d.fromPort, bytes.data(), bytes.size());
        board.Reply(d, ByteVector(EncodeDiagReply(good)));
    });
    DiagReply diag;
    ASSERT_TRUE(link.client.RequestDiag(diag));
    // Compares the header too, so the odd sequence 999 and version 3 have to come through
    // unchanged.
    EXPECT_EQ(diag, good);
}

// ---------------------------------------------------------------------------------------------
// TX log lines and the command name table

TEST(ControllerClientLog, CommandNames) {
    // Types without a name of their own, among them 0, 1, 27 and 255, all fall back to "Simple?".
    const std::pair<int, const char*> rows[] = {
        {2, "PauseMotion"},     {3, "ResumeMotion"}, {4, "StopMotion"},  {5, "ResetController"},
        {6, "RequestStatus"},   {8, "StopJog"},      {15, "SaveConfig"}, {22, "HardwareReset"},
        {23, "ArmResumeAccel"}, {27, "Simple?"},     {1, "Simple?"},     {0, "Simple?"},
        {255, "Simple?"}};
    for (const auto& [type, name] : rows) EXPECT_STREQ(CommandName(static_cast<std::uint8_t>(type)), name);
}

TEST(ControllerClientLog, TxLines) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir chdir(dir.Path());
    DiagLog.SetOption(true);
    {
        Linked link;
        SegmentRecord records[2];
        link.client.SendSimpleCommand(PacketType::RequestStatus);  // not logged
        // FlushQueue has no name in the table, so its line shows the fallback "Simple?".
        link.client.SendSimpleCommand(PacketType::FlushQueue);
        link.client.SendResumeMotion();
        link.client.SendSegmentBatch(records, 2);
        // The log shows only the sign of the direction: -5 becomes -1, and the 0 in the next call
        // counts as +1.
        link.client.SendJog(kAxisZ, -5, 300);
        link.client.SendJog(kAxisA, 0, 300);
        link.client.SendSetOut1(true);
        link.client.SendSetOut3(false);
        // Sends two packets, the config itself and then the command to save it, so it accounts for
        // two log lines.
        link.client.WriteConfig(DefaultControllerConfig());
        link.client.SendFeedOverride(120);
        link.client.SendSetAxisPosition(kAxisX, 2);
        link.client.Close();
        link.client.SendSimpleCommand(PacketType::PauseMotion);  // closed: not logged
        // Called directly with a name that is too long. The text is cut after 119 characters,
        // counted from "TX" and without the channel prefix; the byte counts are lost, but the line
        // still gets its newline.
        LogTx(
            "A name much longer than fourteen characters, and then some more text to pass the cut of one "
            "hundred and nineteen characters",
            8, 3);
    }
    DiagLog.SetOption(false);
    // Names are padded to 14 characters and followed by a blank, which explains the uneven gaps.
    // SetAxisPosition has 15, so it is printed whole and pushes its byte count one place to the
    // right.
    const std::string expected =
        "[CONN]\tTX Simple?        8B  sent=8\n"
        "[CONN]\tTX ResumeMotion   8B  sent=8\n"
        "[CONN]\tTX SegmentBatch  2 cuerdas  116B  sent=116\n"
        "[CONN]\tTX Jog  eje=3 dir=-1  20B  sent=20\n"
        "[CONN]\tTX Jog  eje=4 dir=+1  20B  sent=20\n"
        "[CONN]\tTX SetOut1 ON     12B  sent=12\n"
        "[CONN]\tTX SetOut3 OFF    12B  sent=12\n"
        "[CONN]\tTX SetConfig      126B  sent=126\n"
        "[CONN]\tTX SaveConfig     8B  sent=8\n"
        "[CONN]\tTX FeedOverride   10B  sent=10\n"
        "[CONN]\tTX SetAxisPosition 20B  sent=20\n"
        "[CONN]\tTX A name much longer than fourteen characters, and then some more text to pass the cut "
        "of one hundred and nineteen cha\n";
    // Compares the whole file, so a line for the status request or for the command after Close
    // would fail the test.
    EXPECT_EQ(testsupport::ReadFile(dir / "Zelka_DiagLog.txt"), expected);
}

TEST(ControllerClientLog, EveryTenthAcceptedStatusIsLogged) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir chdir(dir.Path());
    DiagLog.SetOption(true);
    {
        Linked link;
        std::uint32_t last = 0;
        // The count is process-wide: any 20 accepted in a row hold exactly two multiples of 10.
        for (int i = 0; i < 20; ++i) {
            last = link.Request();
            StatusReply st;
            st.header = MakeHeader(PacketType::StatusReply, last);
            st.stepsX = -1234;
            st.stepsY = 56;
            st.stepsZ = -7;
            // The largest 32-bit signed value, to check that the widest number is printed in full.
            st.stepsA = 2147483647;
            // The two flags give the 0x0C in the expected line, and the two io flags below give
            // 0x03.
            st.mf = kMfQueueEmpty | kMfMotionPaused;
            st.io = kIoTorchOn | kIoProbeActive;
            st.qFill = 3;
            st.feed = 1500;
            link.board.SendToClient(ByteVector(EncodeStatusReply(st)));
            // Waits for each status before the next request, so all twenty are accepted and
            // counted one after another.
            ASSERT_EQ(StatusesUntil(link.client, last), std::vector<std::uint32_t>{last});
        }
    }
    DiagLog.SetOption(false);
    const std::string line =
        "[CONN]\tRX Status  X=-1234 Y=56 Z=-7 A=2147483647  mf=0x0C io=0x03 qFill=3 feed=1500\n";
    // If the count stood at 3 before, these are numbers 4 to 23, and 10 and 20 are logged. The
    // sequence id is not part of the line, so both lines are identical.
    EXPECT_EQ(testsupport::ReadFile(dir / "Zelka_DiagLog.txt"), line + line);
}
