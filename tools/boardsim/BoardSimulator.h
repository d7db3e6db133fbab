// The board simulator on a real UDP socket: one thread receives the datagrams in arrival order,
// runs the model's clock and sends the replies back to each sender, through the injected faults.
// Tests script it through the calls below or WithModel(); Stop() (or the destructor) joins it.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/UdpSocket.h"
#include "tools/boardsim/BoardModel.h"
#include "tools/boardsim/FaultyLink.h"
#include "tools/boardsim/SimClock.h"

namespace boardsim {

struct SimulatorOptions {
    std::uint32_t address = 0x7F000001u;  // 127.0.0.1
    std::uint16_t port = 0;               // 0: any free port (read it back with Port())
    double timeScale = 1.0;               // simulated ms per wall ms
    bool manualClock = false;             // time moves only through AdvanceTime()
    BoardIdentity identity;               // its address is replaced by the bound one
    RandomLink link;                      // sound unless told otherwise
};

enum class FaultKind {
    Drop,           // the request is lost on the way in
    DelayIn,        // the request reaches the board `value` ms late (later datagrams may overtake it)
    DuplicateIn,    // the request reaches the board twice
    Delay,          // the reply leaves `value` ms later
    Duplicate,      // the reply leaves twice
    Reorder,        // the reply leaves after the next reply
    WrongSequence,  // sequence id + value (1 when 0)
    WrongMagic,     // magic bytes 4C 5B
    WrongVersion,   // version = value (2 when 0)
    WrongType,      // type = value (0xEE when 0)
    WrongLength,    // value bytes more (zeros) or fewer (negative) than the true length
    OtherAddress,   // the reply comes from loopback address `value` (own address + 1 when 0)
    OtherPort,      // the reply comes from another port of the same address
};

struct Fault {
    FaultKind kind = FaultKind::Drop;
    std::int64_t value = 0;
    int count = -1;  // how many packets it applies to; -1: all
    int skip = 0;    // packets of the type it lets pass first (the 3rd batch: skip 2, count 1)
};

class BoardSimulator {
public:
    explicit BoardSimulator(const SimulatorOptions& options = {});
    ~BoardSimulator();
    BoardSimulator(const BoardSimulator&) = delete;
    BoardSimulator& operator=(const BoardSimulator&) = delete;

    // Binds the socket and starts the thread; false when the address cannot be bound.
    bool Start();
    void Stop();
    bool Running() const { return thread_.joinable(); }
    std::uint32_t Address() const { return options_.address; }
    std::uint16_t Port() const { return port_; }

    // Runs `fn` on the model under the simulator's lock; replies it causes are sent afterwards.
    template <class Fn>
    auto WithModel(Fn&& fn) {
        std::unique_lock lock(mutex_);
        if constexpr (std::is_void_v<decltype(fn(model_))>) {
            fn(model_);
            SendDue();
        } else {
            auto result = fn(model_);
            SendDue();
            return result;
        }
    }

    // Faults, chosen by the type of the packet received (the request a reply answers).
    void AddFault(PacketType type, const Fault& fault);
    void ClearFaults();
    // No reply leaves for the next `ms` simulated milliseconds (they are lost, not delayed).
    void Silence(std::uint32_t ms);
    // The seeded random faulty link, both ways, from now on (after the per-type faults). A
    // default RandomLink is a sound link.
    void SetRandomLink(const RandomLink& link);
    LinkTally TallyToBoard();
    LinkTally TallyToConsole();
    // The sequence id of the last datagram of `type` read off the socket, whatever the link or a
    // fault then did with it; none before the first.
    std::optional<std::uint32_t> LastSequenceRead(PacketType type);
    // The newest sequence id read off the socket, of any type (ids compared as the console's wrap).
    std::optional<std::uint32_t> NewestSequenceRead();

    // Manual clock only: moves simulated time on and sends what became due.
    void AdvanceTime(std::uint32_t ms);
    std::uint64_t NowMs();

    // Waits (a safety bound, not a measurement) until the model satisfies `done`.
    bool WaitUntil(const std::function<bool(const BoardModel&)>& done,
                   std::chrono::milliseconds bound = std::chrono::seconds(5));
    // Waits until `count` datagrams were recorded in all.
    bool WaitForPackets(std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(5));

    // Copies, for tests.
    StatusReply Status();
    BoardRecord Record();
    std::size_t RepliesSent();

private:
    struct Pending {
        std::uint64_t dueMs;
        OutgoingReply reply;
        Endpoint from;  // where the reply leaves from
    };
    // A datagram on its way in, late.
    struct Incoming {
        std::uint64_t dueMs;
        std::vector<std::uint8_t> bytes;
        Endpoint from;
        std::chrono::steady_clock::time_point arrival;
    };

    void Run();
    void HandleDatagram(const std::uint8_t* data, std::size_t length, Endpoint from,
                        std::chrono::steady_clock::time_point arrival);
    void Deliver(const std::uint8_t* data, std::size_t length, Endpoint from,
                 std::chrono::steady_clock::time_point arrival);
    // Hands the late datagrams that fell due to the model, in the order they fall due.
    void DeliverDue();
    bool TakeFault(std::uint8_t type, FaultKind kind, Fault& out);
    void Queue(const OutgoingReply& reply);
    void SendDue();
    void SendNow(const Pending& pending);
    UdpSocket* SocketFor(Endpoint from);

    SimulatorOptions options_;
    std::uint16_t port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    BoardModel model_;
    UdpSocket socket_;
    std::map<std::pair<std::uint32_t, std::uint16_t>, UdpSocket> otherSockets_;
    std::multimap<std::uint8_t, Fault> faults_;
    std::vector<Pending> pending_;
    std::vector<Incoming> incoming_;  // by due time, arrival order within one
    FaultyLink toBoard_;
    FaultyLink toConsole_;
    std::array<std::optional<std::uint32_t>, 256> lastRead_{};
    std::optional<std::uint32_t> newestRead_;
    std::optional<Pending> reordered_;
    std::uint64_t silentUntilMs_ = 0;
    std::size_t repliesSent_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace boardsim
