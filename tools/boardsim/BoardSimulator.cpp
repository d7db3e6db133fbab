/*
 * Runs a BoardModel behind a UDP socket and damages the traffic on request. A worker thread reads
 * datagrams and moves the model's clock; each datagram passes the scripted faults and the random
 * link, then reaches the model at once or waits in incoming_ until due. Replies take a similar
 * road back: drained from the model, altered, put in pending_ and sent when due. mutex_ guards the
 * model, the queues and the faults, and the private helpers that take no lock expect their caller
 * to hold it. changed_ wakes waiting tests after each pass.
 */
#include "tools/boardsim/BoardSimulator.h"

#include <algorithm>
#include <array>

#include "link/WireBytes.h"

namespace boardsim {

namespace {

// The console's direction draws from a generator of its own.
FaultyLink ToConsole(const RandomLink& link) {
    // One seed fixes both directions, and the XOR keeps them from starting with equal seeds.
    return FaultyLink(link.toConsole, link.seed ^ 0xC0A5D1E5F00D5EEDull);
}

}  // namespace

BoardSimulator::BoardSimulator(const SimulatorOptions& options)
    : options_(options),
      model_(options.identity),
      toBoard_(options.link.toBoard, options.link.seed),
      toConsole_(ToConsole(options.link)) {}

BoardSimulator::~BoardSimulator() {
    // The thread must be joined here: destroying a joinable std::thread terminates the program.
    Stop();
}

bool BoardSimulator::Start() {
    if (Running()) return true;
    if (!socket_.Open() || !socket_.Bind(options_.address, options_.port)) {
        socket_.Close();
        return false;
    }
    // Read back from the socket because a requested port of 0 leaves the choice to the system.
    port_ = socket_.LocalPort();
    {
        std::lock_guard lock(mutex_);
        model_.SetOwnAddress(Endpoint{options_.address, port_});
    }
    // Cleared before the thread starts, or a restart after Stop() would leave Run() at once.
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void BoardSimulator::Stop() {
    stopping_ = true;
    // Joined before the lock is taken, since Run() needs mutex_ to finish its pass and would
    // otherwise deadlock with us. The sockets close only once that thread is gone.
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    socket_.Close();
    otherSockets_.clear();
}

void BoardSimulator::Run() {
    SimClock clock(options_.timeScale);
    std::array<std::uint8_t, 2048> buffer{};
    while (!stopping_) {
        std::size_t length = 0;
        std::uint32_t ip = 0;
        std::uint16_t port = 0;
        // A 1 ms wait: the model's tick.
        UdpSocket::RecvResult got = socket_.Receive(buffer.data(), buffer.size(), length, ip, port, 1);
        auto arrival = SimClock::WallClock::now();
        // The lock is taken after the wait for data, so other threads can get at the model during
        // that millisecond.
        std::unique_lock lock(mutex_);
        // The clock moves before the new datagram is handled, so delayed ones that have come due
        // go in ahead of it. With manualClock only AdvanceTime() moves time.
        if (!options_.manualClock) model_.Advance(clock.TakeElapsed(SimClock::WallClock::now()));
        DeliverDue();
        SendDue();
        // Everything waiting is handled now, in arrival order.
        while (got == UdpSocket::RecvResult::Data) {
            HandleDatagram(buffer.data(), length, Endpoint{ip, port}, arrival);
            SendDue();
            got = socket_.Receive(buffer.data(), buffer.size(), length, ip, port, 0);
            arrival = SimClock::WallClock::now();
        }
        lock.unlock();
        changed_.notify_all();
    }
}

void BoardSimulator::HandleDatagram(const std::uint8_t* data, std::size_t length, Endpoint from,
                                    std::chrono::steady_clock::time_point arrival) {
    const std::uint8_t type = length >= 4 ? data[3] : 0;
    // Noted before any fault is drawn, so datagrams that are then lost or delayed count as read
    // too. An old number arriving late changes lastRead_ but not newestRead_.
    if (length >= kHeaderSize) {
        const std::uint32_t seq = wire::GetU32(data + 4);
        lastRead_[type] = seq;
        if (!newestRead_ || SequenceIsNewer(seq, *newestRead_)) newestRead_ = seq;
    }
    Fault fault;
    FaultyLink::Passage passage;
    if (!TakeFault(type, FaultKind::Drop, fault)) passage = toBoard_.Pass(type, model_.NowMs());
    if (passage.copies == 0) {
        model_.RecordDroppedByFault(data, length, from);
        model_.Record().StampLastArrival(arrival);
        return;
    }
    if (TakeFault(type, FaultKind::DuplicateIn, fault)) passage.copies = 2;
    // Comes on top of the link's own delay: due at 100 with a value of 50 means delivery at 150.
    // Negative values count as 0.
    const std::uint64_t late = TakeFault(type, FaultKind::DelayIn, fault)
                                   ? static_cast<std::uint64_t>(std::max<std::int64_t>(0, fault.value))
                                   : 0;
    for (int k = 0; k < passage.copies; ++k) {
        const std::uint64_t due = passage.dueMs[static_cast<std::size_t>(k)] + late;
        if (due <= model_.NowMs()) {
            Deliver(data, length, from, arrival);
            continue;
        }
        // Keeps incoming_ sorted by due time; upper_bound puts equal times behind those already
        // waiting, so they stay in arrival order. The bytes are copied because the receive buffer
        // is reused.
        const auto at = std::upper_bound(incoming_.begin(), incoming_.end(), due,
                                         [](std::uint64_t ms, const Incoming& in) { return ms < in.dueMs; });
        incoming_.insert(at, Incoming{due, std::vector<std::uint8_t>(data, data + length), from, arrival});
    }
}

void BoardSimulator::Deliver(const std::uint8_t* data, std::size_t length, Endpoint from,
                             std::chrono::steady_clock::time_point arrival) {
    model_.Receive(data, length, from);
    // Must follow Receive directly, as it marks the newest record. A delayed datagram keeps the
    // wall-clock time at which it was read, not the time of delivery.
    model_.Record().StampLastArrival(arrival);
}

void BoardSimulator::DeliverDue() {
    while (!incoming_.empty() && incoming_.front().dueMs <= model_.NowMs()) {
        const Incoming in = std::move(incoming_.front());
        incoming_.erase(incoming_.begin());
        Deliver(in.bytes.data(), in.bytes.size(), in.from, in.arrival);
    }
}

// Finds a fault of this kind that is ready to fire and uses up one of its counts. With skip 2 and
// count 1, two packets pass, the third is hit and the entry is erased; a negative count never runs
// out. The entry is copied to out first because erasing destroys it.
bool BoardSimulator::TakeFault(std::uint8_t type, FaultKind kind, Fault& out) {
    auto [first, last] = faults_.equal_range(type);
    for (auto it = first; it != last; ++it) {
        if (it->second.kind != kind || it->second.count == 0) continue;
        if (it->second.skip > 0) {
            --it->second.skip;
            continue;
        }
        out = it->second;
        if (it->second.count > 0 && --it->second.count == 0) faults_.erase(it);
        return true;
    }
    return false;
}

void BoardSimulator::AddFault(PacketType type, const Fault& fault) {
    std::lock_guard lock(mutex_);
    faults_.emplace(TypeCode(type), fault);
}

void BoardSimulator::ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
    if (reordered_) {
        // A reply held back for reordering would otherwise wait until another one is sent.
        pending_.push_back(*reordered_);
        reordered_.reset();
    }
}

void BoardSimulator::Silence(std::uint32_t ms) {
    std::lock_guard lock(mutex_);
    silentUntilMs_ = model_.NowMs() + ms;
}

void BoardSimulator::SetRandomLink(const RandomLink& link) {
    std::lock_guard lock(mutex_);
    toBoard_ = FaultyLink(link.toBoard, link.seed);
    toConsole_ = ToConsole(link);
}

LinkTally BoardSimulator::TallyToBoard() {
    std::lock_guard lock(mutex_);
    return toBoard_.Tally();
}

LinkTally BoardSimulator::TallyToConsole() {
    std::lock_guard lock(mutex_);
    return toConsole_.Tally();
}

std::optional<std::uint32_t> BoardSimulator::LastSequenceRead(PacketType type) {
    std::lock_guard lock(mutex_);
    return lastRead_[TypeCode(type)];
}

std::optional<std::uint32_t> BoardSimulator::NewestSequenceRead() {
    std::lock_guard lock(mutex_);
    return newestRead_;
}

void BoardSimulator::Queue(const OutgoingReply& reply) {
    // Reply faults are looked up by the type of the request being answered, not by the reply's own
    // type.
    const std::uint8_t type = TypeCode(reply.answers);
    Pending pending{model_.NowMs(), reply, Endpoint{options_.address, port_}};
    std::uint8_t* bytes = pending.reply.bytes.data();
    Fault fault;
    if (TakeFault(type, FaultKind::Delay, fault))
        pending.dueMs += static_cast<std::uint64_t>(std::max<std::int64_t>(0, fault.value));
    // The value is added modulo 2^32, with 0 standing for 1: sequence 41 becomes 42 by default and
    // 40 with a value of -1.
    if (TakeFault(type, FaultKind::WrongSequence, fault)) {
        wire::PutU32(bytes + 4, wire::GetU32(bytes + 4) +
                                    static_cast<std::uint32_t>(fault.value != 0 ? fault.value : 1));
    }
    if (TakeFault(type, FaultKind::WrongMagic, fault)) bytes[1] = 0x5B;
    if (TakeFault(type, FaultKind::WrongVersion, fault))
        bytes[2] = static_cast<std::uint8_t>(fault.value != 0 ? fault.value : 2);
    if (TakeFault(type, FaultKind::WrongType, fault))
        bytes[3] = static_cast<std::uint8_t>(fault.value != 0 ? fault.value : 0xEE);
    if (TakeFault(type, FaultKind::WrongLength, fault)) {
        // The value is a signed change in length: a 60-byte reply leaves as 52 bytes with -8, or
        // as 68 with +8, within the limits of the buffer.
        const std::int64_t n = static_cast<std::int64_t>(pending.reply.length) + fault.value;
        pending.reply.length = static_cast<std::size_t>(
            std::clamp<std::int64_t>(n, 0, static_cast<std::int64_t>(pending.reply.bytes.size())));
        // Bytes beyond the true length go out as zeros.
        std::fill(pending.reply.bytes.begin() +
                      static_cast<std::ptrdiff_t>(std::min(pending.reply.length, reply.length)),
                  pending.reply.bytes.begin() + static_cast<std::ptrdiff_t>(pending.reply.length),
                  std::uint8_t{0});
    }
    if (TakeFault(type, FaultKind::OtherAddress, fault)) {
        pending.from = Endpoint{
            fault.value != 0 ? static_cast<std::uint32_t>(fault.value) : options_.address + 1, port_};
    } else if (TakeFault(type, FaultKind::OtherPort, fault)) {
        // Port 0 makes SocketFor() bind to a port the system picks; that socket is kept, so later
        // replies use the same one.
        pending.from = Endpoint{options_.address, 0};
    }
    const FaultyLink::Passage passage = toConsole_.Pass(type, model_.NowMs());
    if (passage.copies == 0) {
        model_.Record().AddEvent(model_.NowMs(), "reply lost");
        return;
    }
    // The link gives an absolute time, so only its share is added to a Delay fault: at 1000, a
    // fault of 50 and a link time of 1020 give 1070.
    pending.dueMs += passage.dueMs[0] - model_.NowMs();
    const bool duplicate = TakeFault(type, FaultKind::Duplicate, fault) || passage.copies == 2;
    // One reply is held at a time. A second Reorder while one waits still uses up its count, but
    // its reply is queued normally.
    if (TakeFault(type, FaultKind::Reorder, fault) && !reordered_) {
        reordered_ = pending;
        return;
    }
    pending_.push_back(pending);
    if (duplicate) pending_.push_back(pending);
}

void BoardSimulator::SendDue() {
    for (const OutgoingReply& reply : model_.TakeReplies()) Queue(reply);
    const std::uint64_t now = model_.NowMs();
    std::vector<Pending> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->dueMs <= now) {
            due.push_back(*it);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (const Pending& pending : due) {
        SendNow(pending);
        // The held reply goes right behind the first one sent after it, so A then B leaves as B
        // then A.
        if (reordered_) {
            const Pending late = *reordered_;
            reordered_.reset();
            SendNow(late);
        }
    }
}

// A datagram carries the address of the socket that sends it, so a false source needs a socket of
// its own, opened on first use and kept. Run() reads only socket_, so nothing sent to the others
// is seen.
UdpSocket* BoardSimulator::SocketFor(Endpoint from) {
    if (from == Endpoint{options_.address, port_}) return &socket_;
    const auto key = std::make_pair(from.ip, from.port);
    auto found = otherSockets_.find(key);
    if (found == otherSockets_.end()) {
        UdpSocket other;
        // The own port on another address may be taken (by another simulator): any port then.
        if (!other.Open() || (!other.Bind(from.ip, from.port) && !(other.Open() && other.Bind(from.ip, 0)))) {
            return nullptr;
        }
        found = otherSockets_.emplace(key, std::move(other)).first;
    }
    return &found->second;
}

void BoardSimulator::SendNow(const Pending& pending) {
    // Silence is judged when a reply leaves, not when it was produced: a delayed one falling due
    // in the window is lost, while one due after it still goes out.
    if (model_.NowMs() < silentUntilMs_) {
        model_.Record().AddEvent(model_.NowMs(), "reply silenced");
        return;
    }
    UdpSocket* socket = SocketFor(pending.from);
    if (socket == nullptr) return;
    if (socket->SendTo(pending.reply.to.ip, pending.reply.to.port, pending.reply.bytes.data(),
                       pending.reply.length)) {
        ++repliesSent_;
    }
}

void BoardSimulator::AdvanceTime(std::uint32_t ms) {
    {
        std::lock_guard lock(mutex_);
        // One tick at a time, so replies that fall due in between leave in order.
        for (std::uint32_t i = 0; i < ms; ++i) {
            model_.Advance(1);
            // Delivered before sending, so an immediate answer to a datagram due in this tick
            // leaves in the same tick.
            DeliverDue();
            SendDue();
        }
    }
    changed_.notify_all();
}

std::uint64_t BoardSimulator::NowMs() {
    std::lock_guard lock(mutex_);
    return model_.NowMs();
}

bool BoardSimulator::WaitUntil(const std::function<bool(const BoardModel&)>& done,
                               std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    // The predicate runs with mutex_ held, so it must use the model it is given and not call
    // methods such as Status() that lock again. The bound is wall-clock time, not model time.
    return changed_.wait_for(lock, bound, [&] { return done(model_); });
}

bool BoardSimulator::WaitForPackets(std::size_t count, std::chrono::milliseconds bound) {
    // Counts every recorded packet, including rejected and dropped ones; a delayed datagram counts
    // only once it is delivered.
    return WaitUntil([count](const BoardModel& m) { return m.Record().Packets().size() >= count; }, bound);
}

StatusReply BoardSimulator::Status() {
    std::lock_guard lock(mutex_);
    return model_.CurrentStatus();
}

BoardRecord BoardSimulator::Record() {
    std::lock_guard lock(mutex_);
    // Returned as a copy, so a test can read it without the lock while the thread goes on
    // recording.
    return model_.Record();
}

std::size_t BoardSimulator::RepliesSent() {
    std::lock_guard lock(mutex_);
    return repliesSent_;
}

}  // namespace boardsim
