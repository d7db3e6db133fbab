// The firmware transfer against the board simulator (and a scripted board for acknowledgements
// the simulator never gives): blocks, sequence numbers, resends, resumes, cancel, the texts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FakeBoard.h"
#include "link/ControllerClient.h"
#include "link/FirmwareTransfer.h"
#include "platform/Md5.h"
#include "tests/support/TestSupport.h"
#include "tools/boardsim/BoardSimulator.h"

namespace {

using boardsim::BoardSimulator;
using boardsim::Disposition;
using boardsim::Fault;
using boardsim::FaultKind;
using boardsim::PacketRecord;

// The expression is cut to its low byte. i * 31 + 7 alone repeats every 256 bytes, so the page
// number i >> 8 is mixed in: byte 0 is 7, byte 256 is 7 ^ 1 = 6. Data stored at a wrong offset
// therefore shows up when images are compared.
std::vector<std::uint8_t> ImageBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + 7) ^ (i >> 8));
    return bytes;
}

// The four packet types a transfer sends. Status requests from a poll running at the same time
// fall outside, so counts taken with this filter cover the transfer alone.
bool IsFirmwarePacket(const PacketRecord& p) {
    return p.Is(PacketType::FwBegin) || p.Is(PacketType::FwBlock) || p.Is(PacketType::FwFinish) ||
           p.Is(PacketType::FwAbort);
}

// One call of the progress callback, kept so a test can compare the whole series afterwards.
struct ProgressCall {
    int percent;
    std::string text;
};

// Each test gets a new simulator and a client connected to it over loopback. The simulator's clock
// is manual: time-based steps such as the restart after an installed image wait for AdvanceTime.
class FirmwareTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        boardsim::SimulatorOptions options;
        options.manualClock = true;
        sim = std::make_unique<BoardSimulator>(options);
        // The simulator has to be started first, because the client needs the port it reports. A
        // failed ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(sim->Start());
        ASSERT_TRUE(client.Open("127.0.0.1", sim->Port()));
    }

    // The content depends on the size alone, so a test can call ImageBytes with the same size to
    // get the bytes the board should hold.
    std::string WriteImage(std::size_t size, const std::string& name = "fw.bin") {
        const auto bytes = ImageBytes(size);
        const auto path = dir / name;
        testsupport::WriteFile(path, std::string(bytes.begin(), bytes.end()));
        return path.string();
    }

    // The firmware packets the board received, once the last expected one was recorded.
    std::vector<PacketRecord> FirmwarePackets() {
        std::vector<PacketRecord> out;
        // A named copy, so the record stays alive for the whole loop over its packets.
        const boardsim::BoardRecord record = sim->Record();
        for (const PacketRecord& p : record.Packets()) {
            // Packets injected under kInjectedPort are left out; what remains came from the
            // client, in the order the board recorded it.
            if (IsFirmwarePacket(p) && p.from.port != kInjectedPort) out.push_back(p);
        }
        return out;
    }

    // Returning true lets the transfer go on; false would cancel it. The callback holds this, so
    // it must not outlive the fixture.
    FirmwareProgress Recorder() {
        return [this](int percent, const std::string& text) {
            calls.push_back({percent, text});
            return true;
        };
    }

    static constexpr std::uint16_t kInjectedPort = 9;  // packets a test hands the model directly

    testsupport::TempDir dir;
    ControllerClient client;
    std::unique_ptr<BoardSimulator> sim;
    std::vector<ProgressCall> calls;
    // Filled by UpdateFirmware with the reason of a failure; a success leaves it empty.
    std::string error;
};

// Reasons 1 to 6 have their own text. 0 and 7 sit just outside that range and 255 is the largest a
// byte can hold; all three must fall back to the unknown text.
TEST(FirmwareTransferRules, ReasonTable) {
    const std::vector<std::pair<int, std::string>> table = {
        {1, "la maquina no esta parada"},
        {2, "la antorcha esta encendida"},
        {3, "el controlador todavia tiene trabajo en cola"},
        {4, "hay una alarma activa (seta o final de carrera)"},
        {5, "el tamano de la imagen no es valido"},
        {6, "el controlador no pudo preparar la particion"},
        {0, "motivo desconocido"},
        {7, "motivo desconocido"},
        {255, "motivo desconocido"},
    };
    for (const auto& [reason, text] : table) EXPECT_EQ(FirmwareRefusalText(reason), text) << reason;
}

// Percentages are cut, not rounded: 960 * 100 / 5000 is 19.2 and gives 19, and 4999 of 5000 gives
// 99. So 100 is not shown while even one byte is outstanding.
TEST(FirmwareTransferRules, ProgressTruncatesAndNeverPassesAHundred) {
    EXPECT_EQ(FirmwareProgressPercent(0, 5000), 0);
    EXPECT_EQ(FirmwareProgressPercent(960, 5000), 19);
    EXPECT_EQ(FirmwareProgressPercent(4999, 5000), 99);
    EXPECT_EQ(FirmwareProgressPercent(5000, 5000), 100);
    // A board naming an offset beyond the image.
    EXPECT_EQ(FirmwareProgressPercent(10000, 5000), 100);
    // The largest 32-bit offset would be about 104857599 percent without the cap, and multiplying
    // it by 100 no longer fits in 32 bits.
    EXPECT_EQ(FirmwareProgressPercent(0xFFFFFFFFu, 4096), 100);
}

// One number per 960-byte block, rounded up, plus one for the begin and one for the finish. 4800
// is exactly 5 blocks; one byte more needs a sixth.
TEST(FirmwareTransferRules, SequenceCountCoversEveryPacketOfTheImage) {
    EXPECT_EQ(FirmwareSequenceCount(4096), 5u + 2u);
    EXPECT_EQ(FirmwareSequenceCount(4800), 5u + 2u);
    EXPECT_EQ(FirmwareSequenceCount(4801), 6u + 2u);
    // Above about 958 KB a fixed block of 1000 would not do.
    EXPECT_EQ(FirmwareSequenceCount(1200000), 1250u + 2u);
    // 3342336 / 960 is 3481.6, so the last, partly filled block makes it 3482.
    EXPECT_EQ(FirmwareSequenceCount(3342336), 3482u + 2u);
}

// The sequence starts with three reserved numbers, 40 to 42. After those, each Next asks the
// callback for a single number, which a resumed transfer needs when it sends more packets than
// were reserved.
TEST(FirmwareTransferRules, SequenceTakesFromTheCounterOnceTheBlockIsUsed) {
    std::uint32_t counter = 100;
    std::vector<std::uint32_t> taken;
    FirmwareSequence sequence(40, 3, [&](std::uint32_t n) {
        taken.push_back(n);
        // Hands out the old counter value and moves the counter by n, the same contract as taking
        // numbers from the client's shared counter.
        return std::exchange(counter, counter + n);
    });
    std::vector<std::uint32_t> got;
    for (int i = 0; i < 5; ++i) got.push_back(sequence.Next());
    EXPECT_EQ(got, (std::vector<std::uint32_t>{40, 41, 42, 100, 101}));
    // Two requests of one number each: nothing is taken while reserved numbers remain, and no
    // second block is reserved.
    EXPECT_EQ(taken, (std::vector<std::uint32_t>{1, 1}));
}

TEST_F(FirmwareTransferTest, FiveThousandBytesGoAsFiveFullBlocksAndOneOf200) {
    // Asking for zero numbers reads the counter without moving it, so the numbers used by the
    // transfer can be checked against it.
    const std::uint32_t before = client.TakeSequenceIds(0);
    ASSERT_TRUE(client.UpdateFirmware(WriteImage(5000), Recorder(), error)) << error;
    EXPECT_EQ(error, "");

    const auto packets = FirmwarePackets();
    // One begin, six blocks and one finish; 5000 bytes are 5 * 960 + 200.
    ASSERT_EQ(packets.size(), 8u);
    EXPECT_TRUE(packets[0].Is(PacketType::FwBegin));
    EXPECT_EQ(packets[0].length, kFwBeginSize);
    // Each block packet is 16 bytes longer than its image data: 960 + 16 = 976, and 200 + 16 = 216
    // for the last one.
    const std::vector<std::size_t> lengths = {976, 976, 976, 976, 976, 216};
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        EXPECT_TRUE(packets[1 + i].Is(PacketType::FwBlock));
        EXPECT_EQ(packets[1 + i].length, lengths[i]) << i;
    }
    EXPECT_TRUE(packets[7].Is(PacketType::FwFinish));
    // One number per packet, consecutive from the first one reserved; the counter moved past them.
    for (std::size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].sequenceId, before + i) << i;
        EXPECT_EQ(packets[i].disposition, Disposition::Handled);
    }
    EXPECT_EQ(client.TakeSequenceIds(0), before + 8);

    const auto image = ImageBytes(5000);
    // The comparison runs inside WithModel, on the model's own image, and only the result comes
    // out.
    EXPECT_TRUE(sim->WithModel([&](boardsim::BoardModel& m) { return m.Firmware().Image() == image; }));
    // Still restarting, since this test never advances the manual clock.
    EXPECT_TRUE(sim->WithModel([](boardsim::BoardModel& m) { return m.Restarting(); }));

    // One call per acknowledged block (960 / 5000 is 19.2, 1920 / 5000 is 38.4, and so on), then a
    // second 100 once the board has verified the image. Only that last call carries the verified
    // text.
    const std::vector<int> percents = {19, 38, 57, 76, 96, 100, 100};
    ASSERT_EQ(calls.size(), percents.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].percent, percents[i]) << i;
        EXPECT_EQ(calls[i].text, i + 1 < calls.size() ? kFwTextSending : kFwTextVerified) << i;
    }
}

// Calling an empty std::function throws, so the transfer has to skip the report and treat the
// missing callback as consent to go on.
TEST_F(FirmwareTransferTest, WithoutProgressCallbackStillSucceeds) {
    EXPECT_TRUE(client.UpdateFirmware(WriteImage(4096), FirmwareProgress{}, error)) << error;
    EXPECT_EQ(FirmwarePackets().size(), 1u + 5u + 1u);
}

TEST_F(FirmwareTransferTest, ImagesOutsideTheBoundsSendNothing) {
    // An empty file, one byte below the smallest image of 4096 and one byte above the largest: the
    // size limits are inclusive.
    for (std::size_t size : {std::size_t{0}, std::size_t{4095}, kFirmwareMaxImageSize + 1}) {
        const std::uint32_t before = client.TakeSequenceIds(0);
        EXPECT_FALSE(client.UpdateFirmware(WriteImage(size), Recorder(), error));
        EXPECT_EQ(error, "el fichero no parece una imagen de firmware valida (tamano fuera de rango)")
            << size;
        // The size is checked before any numbers are reserved, so a refused file leaves no gap in
        // the shared counter.
        EXPECT_EQ(client.TakeSequenceIds(0), before);
    }
    // A file that cannot be opened has its own text, distinct from one with a bad size.
    EXPECT_FALSE(client.UpdateFirmware((dir / "missing.bin").string(), Recorder(), error));
    EXPECT_EQ(error, "no se puede abrir el fichero de firmware");
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(FirmwarePackets().empty());
}

TEST_F(FirmwareTransferTest, LargestImageIsAnnounced) {
    // Accepted: announced with its size; cancelled at the first block to keep the test short.
    bool first = true;
    // The exchange returns true on the first call only, so that call yields false and cancels.
    const auto cancelAtOnce = [&](int, const std::string&) { return !std::exchange(first, false); };
    EXPECT_FALSE(client.UpdateFirmware(WriteImage(kFirmwareMaxImageSize), cancelAtOnce, error));
    EXPECT_EQ(error, "actualizacion cancelada");
    const auto packets = FirmwarePackets();
    ASSERT_GE(packets.size(), 1u);
    EXPECT_TRUE(packets[0].Is(PacketType::FwBegin));
    // The record keeps the decoded fields as text, so the announced size is searched for in
    // decimal.
    EXPECT_NE(packets[0].fields.find(std::to_string(kFirmwareMaxImageSize)), std::string::npos)
        << packets[0].fields;
}

TEST_F(FirmwareTransferTest, AnUnusableAckIsIgnoredAndTheSamePacketResent) {
    // Each reply looks like the acknowledgement but fails one of the checks: the client sends the
    // same FwBegin again (same number) and takes the board's repeated acknowledgement.
    const std::vector<Fault> faults = {
        {FaultKind::Drop, 0, 1},      {FaultKind::WrongSequence, 1, 1}, {FaultKind::WrongMagic, 0, 1},
        {FaultKind::WrongType, 9, 1}, {FaultKind::WrongLength, -1, 1},  {FaultKind::OtherAddress, 0, 1},
        {FaultKind::OtherPort, 0, 1},
    };
    // Short waits, as every fault in the table costs at least one expired attempt.
    client.SetFirmwareWaits({20, 10});
    for (std::size_t i = 0; i < faults.size(); ++i) {
        SCOPED_TRACE(i);
        sim->ClearFaults();
        sim->AddFault(PacketType::FwBegin, faults[i]);
        // The record keeps growing over the loop; the mark limits the search to packets of this
        // round.
        const std::size_t mark = sim->Record().Mark();
        ASSERT_TRUE(client.UpdateFirmware(WriteImage(4096), nullptr, error)) << error;
        std::vector<PacketRecord> begins = sim->Record().PacketsOfType(PacketType::FwBegin, mark);
        // Two sends (a third only if the board stalled for a whole attempt), one number.
        ASSERT_GE(begins.size(), 2u);
        for (const PacketRecord& b : begins) EXPECT_EQ(b.sequenceId, begins[0].sequenceId);
        // Without moving the clock, the next round's begin would meet a board that is still
        // restarting.
        sim->AdvanceTime(2000);  // the board restarts after an installed image
    }
}

// The board stores the first block, but its acknowledgement carries a wrong number, so the client
// sends the block again. The unchanged number is what lets the board see a repeat and answer again
// instead of taking it for new data.
TEST_F(FirmwareTransferTest, ALostBlockAckResendsTheSameSequenceNumber) {
    sim->AddFault(PacketType::FwBlock, Fault{FaultKind::WrongSequence, 1, 1});
    ASSERT_TRUE(client.UpdateFirmware(WriteImage(5000), nullptr, error)) << error;
    const auto blocks = sim->Record().PacketsOfType(PacketType::FwBlock);
    // Six blocks for 5000 bytes plus at least one resend.
    ASSERT_GE(blocks.size(), 7u);
    EXPECT_EQ(blocks[0].sequenceId, blocks[1].sequenceId);
    EXPECT_EQ(blocks[0].fields, blocks[1].fields);
    EXPECT_GE(sim->WithModel([](boardsim::BoardModel& m) { return m.Firmware().RepeatedAcks(); }), 1u);
}

// Each of the three packet kinds is silenced in turn. After six unanswered sends the client gives
// up, with a text that depends on the stage it had reached.
TEST_F(FirmwareTransferTest, ASilentBoardGetsExactlySixSendsOfOnePacket) {
    client.SetFirmwareWaits({1, 10});  // the count of sends matters here, not the 400 ms per send
    struct Case {
        PacketType silentOn;
        std::size_t blocksBefore;
        const char* text;
    };
    const Case cases[] = {
        {PacketType::FwBegin, 0, "el controlador no responde a la peticion de actualizacion"},
        {PacketType::FwBlock, 0, "se ha cortado la comunicacion durante la actualizacion"},
        {PacketType::FwFinish, 5, "no hay confirmacion final del controlador"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TypeCode(c.silentOn));
        sim->ClearFaults();
        // A count of -1 keeps the fault on for every packet of the type, so no resend gets
        // through.
        sim->AddFault(c.silentOn, Fault{FaultKind::Drop, 0, -1});
        const std::size_t mark = sim->Record().Mark();
        EXPECT_FALSE(client.UpdateFirmware(WriteImage(4096), nullptr, error));
        EXPECT_EQ(error, c.text);
        // Answered packets plus six sends: 0 + 0 + 6 = 6 for the begin, 1 + 0 + 6 = 7 for a block,
        // 1 + 5 + 6 = 12 for the finish.
        const std::size_t expected = (c.silentOn == PacketType::FwBegin ? 0 : 1) + c.blocksBefore + 6;
        // The client may return before the board has read the last datagram, so the record is
        // complete only after this wait.
        ASSERT_TRUE(sim->WaitForPackets(mark + expected));
        const auto silent = sim->Record().PacketsOfType(c.silentOn, mark);
        ASSERT_EQ(silent.size(), 6u);
        for (const PacketRecord& p : silent) {
            EXPECT_EQ(p.sequenceId, silent[0].sequenceId);
            EXPECT_EQ(p.disposition, Disposition::DroppedByFault);
        }
        // The answered packets before it, each once by its number (one whose acknowledgement came
        // late on a loaded machine was sent again with that number).
        std::set<std::uint32_t> answered;
        for (const PacketRecord& p : sim->Record().PacketsSince(mark))
            if (!p.Is(c.silentOn)) answered.insert(p.sequenceId);
        // The set folds resends into one number each, leaving 0, 1 and 6 for the three cases. A
        // packet with a further number, such as an abort, would break the count.
        EXPECT_EQ(answered.size(), expected - 6);
    }
}

// 9 has no text of its own and covers the fallback. The refusal is set again for each round
// because each round sends a new begin.
TEST_F(FirmwareTransferTest, RefusedBeginNamesTheReason) {
    for (std::uint8_t reason : {1, 2, 3, 4, 5, 6, 9}) {
        sim->WithModel([&](boardsim::BoardModel& m) { m.InjectFwBeginRefusal(reason); });
        const std::size_t mark = sim->Record().Mark();
        EXPECT_FALSE(client.UpdateFirmware(WriteImage(4096), Recorder(), error));
        EXPECT_EQ(error, std::string("el controlador ha rechazado la actualizacion: ") +
                             FirmwareRefusalText(reason));
        // A refusal is an answer and final: the begin is not sent again and no block follows.
        EXPECT_EQ(sim->Record().PacketsSince(mark).size(), 1u);
    }
    // Progress is reported for blocks, so a refused begin never reaches the callback.
    EXPECT_TRUE(calls.empty());
}

TEST_F(FirmwareTransferTest, ResumeAtOffsetZeroStartsTheImageAgain) {
    // After the second block the board loses the transfer (a fresh announcement reaches it), so it
    // answers the third block with status 2 and offset 0.
    const auto image = ImageBytes(5000);
    // The injected announcement has the same size and MD5 as the client's image, so the blocks
    // sent from offset 0 on still complete an image that passes verification.
    FwBeginCommand begin;
    begin.imageSize = 5000;
    ASSERT_TRUE(ComputeMd5(image.data(), image.size(), begin.md5));
    int call = 0;
    const auto restartBoard = [&](int, const std::string&) {
        // The second call comes after the block at 960 was acknowledged and before the block at
        // 1920 leaves, so the board has already started over when that block arrives.
        if (++call == 2) {
            const auto packet = EncodeFwBegin(0xABCD0000u, begin);
            sim->WithModel([&](boardsim::BoardModel& m) {
                m.Receive(packet.data(), packet.size(), boardsim::Endpoint{0x7F000001u, kInjectedPort});
            });
        }
        return true;
    };
    ASSERT_TRUE(client.UpdateFirmware(WriteImage(5000), restartBoard, error)) << error;

    std::vector<std::uint32_t> offsets;
    std::set<std::uint32_t> sequenceIds;
    const auto packets = FirmwarePackets();
    for (const PacketRecord& p : packets) {
        // insert reports false for a number already in the set. Blocks sent again after a resume
        // are new packets with new numbers, unlike the resend of an unanswered packet.
        EXPECT_TRUE(sequenceIds.insert(p.sequenceId).second) << p.sequenceId;
        // The offset is read from the recorded text: 7 is the length of "offset=", and stoul stops
        // at the first character that is not a digit.
        if (p.Is(PacketType::FwBlock))
            offsets.push_back(std::stoul(p.fields.substr(p.fields.find("offset=") + 7)));
    }
    // 1920 is the block the board turned down; the client then goes back to 0 and sends all six
    // blocks, 1920 among them.
    EXPECT_EQ(offsets, (std::vector<std::uint32_t>{0, 960, 1920, 0, 960, 1920, 2880, 3840, 4800}));
    EXPECT_TRUE(packets.back().Is(PacketType::FwFinish));
    EXPECT_TRUE(sim->WithModel([&](boardsim::BoardModel& m) { return m.Firmware().Image() == image; }));
    // 1 + 9 + 1 numbers: three more than reserved, taken from the shared counter.
    EXPECT_EQ(sequenceIds.size(), 11u);
}

TEST_F(FirmwareTransferTest, CancelSendsExactlyOneAbort) {
    int call = 0;
    // True on the first call, false on the second: two blocks are acknowledged before the cancel
    // takes effect.
    const auto cancelAtSecond = [&](int, const std::string&) { return ++call < 2; };
    EXPECT_FALSE(client.UpdateFirmware(WriteImage(5000), cancelAtSecond, error));
    EXPECT_EQ(error, "actualizacion cancelada");
    const auto packets = FirmwarePackets();
    // Begin, two blocks and the abort. No finish follows, and an answered abort is not repeated.
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_TRUE(packets[1].Is(PacketType::FwBlock));
    EXPECT_TRUE(packets[2].Is(PacketType::FwBlock));
    EXPECT_TRUE(packets[3].Is(PacketType::FwAbort));
    // The abort is a new packet and takes the next number after the last block.
    EXPECT_EQ(packets[3].sequenceId, packets[2].sequenceId + 1);
    EXPECT_FALSE(sim->WithModel([](boardsim::BoardModel& m) { return m.Firmware().Active(); }));
}

TEST_F(FirmwareTransferTest, AnUnansweredAbortIsSentTwice) {
    client.SetFirmwareWaits({1, 10});
    // Every abort is dropped, so the client has to stop by itself after the second one. The
    // outcome is still reported as a cancel.
    sim->AddFault(PacketType::FwAbort, Fault{FaultKind::Drop, 0, -1});
    EXPECT_FALSE(client.UpdateFirmware(
        WriteImage(5000), [](int, const std::string&) { return false; }, error));
    EXPECT_EQ(error, "actualizacion cancelada");
    // The client does not learn when its last abort arrives, so the test waits for the board to
    // record it.
    ASSERT_TRUE(sim->WaitUntil(
        [](const boardsim::BoardModel& m) { return m.Record().CountOf(PacketType::FwAbort) >= 2; }));
    // The begin and the one block may have been sent again (an acknowledgement late on a loaded
    // machine); the abort goes out twice with one number, last.
    const auto packets = sim->Record().Packets();
    ASSERT_GE(packets.size(), 4u);
    EXPECT_EQ(sim->Record().CountOf(PacketType::FwAbort), 2u);
    const PacketRecord& first = packets[packets.size() - 2];
    const PacketRecord& second = packets.back();
    EXPECT_TRUE(first.Is(PacketType::FwAbort) && second.Is(PacketType::FwAbort));
    EXPECT_EQ(first.sequenceId, second.sequenceId);
}

// A closed client fails with the same text as a board that never answers the begin.
TEST_F(FirmwareTransferTest, AClosedClientSendsNothing) {
    client.Close();
    EXPECT_FALSE(client.UpdateFirmware(WriteImage(4096), nullptr, error));
    EXPECT_EQ(error, "el controlador no responde a la peticion de actualizacion");
    EXPECT_TRUE(sim->Record().Packets().empty());
}

// A status poll and a transfer share one client from two threads. Both draw from the same counter,
// so a number used for two different packets would show up here.
TEST_F(FirmwareTransferTest, LargeImageWhileThePollRunsUsesEveryNumberOnce) {
    std::atomic<bool> done{false};
    std::atomic<int> polls{0};
    std::thread poll([&] {
        while (!done.load()) {
            client.SendSimpleCommand(PacketType::RequestStatus);
            StatusReply status;
            // The result is ignored: the poll is there to use numbers and cause traffic, whether
            // or not a status arrives.
            client.ReceiveStatus(status);
            polls.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Let the poll get going, so its numbers and the transfer's interleave.
    while (polls.load() < 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool ok = client.UpdateFirmware(WriteImage(1200000), nullptr, error);
    // The flag has to be set before the join, or the poll loop would never end. The result is
    // asserted after the join, because leaving the test with a joinable std::thread ends the
    // program.
    done = true;
    poll.join();
    ASSERT_TRUE(ok) << error;

    std::map<std::uint32_t, PacketRecord> seen;
    std::size_t firmware = 0, statusDuringTransfer = 0;
    bool inTransfer = false;
    const boardsim::BoardRecord record = sim->Record();
    for (const PacketRecord& p : record.Packets()) {
        // emplace keeps the first packet stored under a number, so when fresh is false earlier
        // points to that first use.
        const auto [earlier, fresh] = seen.emplace(p.sequenceId, p);
        if (!fresh) {
            // Only a firmware packet sent again for a late acknowledgement keeps its number.
            const PacketRecord& e = earlier->second;
            EXPECT_TRUE(IsFirmwarePacket(p) && p.type == e.type && p.fields == e.fields)
                << "sequence id " << p.sequenceId << " used twice";
            continue;
        }
        // Requests are counted between begin and finish only, which shows that polling went on
        // during the transfer and not just around it.
        if (p.Is(PacketType::FwBegin)) inTransfer = true;
        if (IsFirmwarePacket(p)) ++firmware;
        if (p.Is(PacketType::RequestStatus) && inTransfer) ++statusDuringTransfer;
        if (p.Is(PacketType::FwFinish)) inTransfer = false;
    }
    // 1200000 / 960 is exactly 1250 blocks. Resends were skipped above, so the total is exact even
    // on a slow machine.
    EXPECT_EQ(firmware, 1u + 1250u + 1u);
    EXPECT_GT(statusDuringTransfer, 0u);
}

// --- acknowledgements the simulator never gives, from a scripted board

FwAck Ack(const BoardDatagram& d, std::uint8_t status, std::uint32_t offset = 0) {
    FwAck ack;
    // The acknowledgement repeats the number of the packet it answers; with another number the
    // client would ignore it.
    ack.header = MakeHeader(PacketType::FwAck, d.Sequence());
    ack.status = status;
    ack.offset = offset;
    return ack;
}

// Reads the offset with the low byte first: C0 03 00 00 is 192 + 3 * 256 = 960. The datagram must
// hold at least 12 bytes, so callers check for a block first. The top byte is widened before the
// shift because 0x80 or more would reach the sign bit of an int.
std::uint32_t BlockOffset(const BoardDatagram& d) {
    return d.bytes[8] | d.bytes[9] << 8 | d.bytes[10] << 16 | static_cast<std::uint32_t>(d.bytes[11]) << 24;
}

// A transfer of an image of `size` bytes to a scripted board; the percents reported go to `percents`.
struct ScriptedRun {
    bool ok = false;
    // Starts with old text, so an empty error after the run proves that a success clears it.
    std::string error = "old";
    std::vector<int> percents;
};
// Runs one whole transfer with default waits. The responder is called on the board's thread while
// UpdateFirmware blocks here.
ScriptedRun RunAgainst(FakeBoard::Responder responder, std::size_t size) {
    testsupport::TempDir dir;
    const auto bytes = ImageBytes(size);
    testsupport::WriteFile(dir / "fw.bin", std::string(bytes.begin(), bytes.end()));
    FakeBoard board(std::move(responder));
    ControllerClient client;
    ScriptedRun run;
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function that returns a ScriptedRun.
    EXPECT_TRUE(client.Open("127.0.0.1", board.Port()));
    run.ok = client.UpdateFirmware((dir / "fw.bin").string(),
                                   [&](int p, const std::string&) {
                                       run.percents.push_back(p);
                                       return true;
                                   },
                                   run.error);
    return run;
}

TEST(FirmwareTransferScripted, FinishStatusDecidesTheOutcome) {
    const std::vector<std::pair<int, std::string>> table = {
        {5, ""},
        {0, "el cierre de la actualizacion ha fallado en el controlador"},
        {3, "el cierre de la actualizacion ha fallado en el controlador"},
        {4, "la imagen no ha pasado la verificacion: el controlador sigue con la anterior"},
    };
    for (const auto& [finishStatus, text] : table) {
        const ScriptedRun run = RunAgainst(
            [status = finishStatus](FakeBoard& b, const BoardDatagram& d) {
                // Begin and blocks are accepted with status 0; only the finish gets the status
                // from the table.
                const std::uint8_t s =
                    d.Type() == TypeCode(PacketType::FwFinish) ? static_cast<std::uint8_t>(status) : 0;
                b.Reply(d, ByteVector(EncodeFwAck(Ack(d, s))));
            },
            4096);
        EXPECT_EQ(run.ok, finishStatus == 5);
        EXPECT_EQ(run.error, text);
        // 4096 bytes make five block reports. The sixth comes only when the finish is answered
        // with 5, so a failed finish never reports the image as verified.
        EXPECT_EQ(run.percents.size(), finishStatus == 5 ? 6u : 5u);
    }
}

TEST(FirmwareTransferScripted, BlockStatusesAndAnOffsetBeyondTheImage) {
    struct Case {
        std::uint8_t status;
        std::uint32_t offset;
        bool ok;
        const char* text;
    };
    const Case cases[] = {
        {2, 9000, true, ""},  // the loop ends; progress stays at 100
        {1, 0, false, "el controlador ha rechazado un bloque de la imagen"},
        {3, 0, false, "el controlador ha rechazado un bloque de la imagen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        const ScriptedRun run = RunAgainst(
            [c](FakeBoard& b, const BoardDatagram& d) {
                // Default answer: accepted. The two conditions below replace it for the finish and
                // for the block at offset 960.
                FwAck ack = Ack(d, 0);
                if (d.Type() == TypeCode(PacketType::FwFinish)) ack.status = 5;
                // The second block gets the case's answer.
                if (d.Type() == TypeCode(PacketType::FwBlock) && BlockOffset(d) == 960)
                    ack = Ack(d, c.status, c.offset);
                b.Reply(d, ByteVector(EncodeFwAck(ack)));
            },
            5000);
        EXPECT_EQ(run.ok, c.ok);
        EXPECT_EQ(run.error, c.ok ? "" : c.text);
        for (int p : run.percents) EXPECT_LE(p, 100);
        if (c.ok) {
            // 19 after the first block, then 9000 of 5000 would be 180 and is capped to 100, then
            // 100 again for the verified image.
            EXPECT_EQ(run.percents, (std::vector<int>{19, 100, 100}));
        }
    }
}

}  // namespace
