/*
 * Plays the board's side of the UDP link on a background thread bound to loopback. For each
 * datagram, Run remembers the sender as the client, calls the responder, then logs the datagram
 * and wakes waiters. The mutex guards the log and the client address, which test threads also use.
 */
#include "FakeBoard.h"

#include <chrono>

#include "link/WireBytes.h"

std::uint32_t BoardDatagram::Sequence() const {
    return bytes.size() >= 8 ? wire::GetU32(bytes.data() + 4) : 0;
}

FakeBoard::FakeBoard(Responder responder_) : responder(std::move(responder_)) {
    // Port 0 lets the system choose a free port, which is then read back for clients.
    if (socket.Open() && socket.Bind(kLoopback, 0)) port = socket.LocalPort();
    thread = std::thread([this] { Run(); });
}

FakeBoard::~FakeBoard() {
    // The flag must be cleared before the join, or Run would loop forever.
    running.store(false);
    thread.join();
}

void FakeBoard::Run() {
    std::vector<std::uint8_t> buffer(2048);
    while (running.load()) {
        BoardDatagram d;
        std::size_t length = 0;
        if (socket.Receive(buffer.data(), buffer.size(), length, d.fromIp, d.fromPort, 10) !=
            UdpSocket::RecvResult::Data) {
            continue;
        }
        d.bytes.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
        {
            std::lock_guard<std::mutex> lock(mutex);
            clientIp = d.fromIp;
            clientPort = d.fromPort;
        }
        // Runs without the mutex, since SendToClient locks it too, and before logging, so
        // WaitForCount returns only after the responder has finished.
        if (responder) responder(*this, d);
        {
            std::lock_guard<std::mutex> lock(mutex);
            received.push_back(std::move(d));
        }
        arrived.notify_all();
    }
}

bool FakeBoard::WaitForCount(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    return arrived.wait_for(lock, std::chrono::seconds(5), [&] { return received.size() >= count; });
}

std::vector<BoardDatagram> FakeBoard::Received() {
    std::lock_guard<std::mutex> lock(mutex);
    return received;
}

bool FakeBoard::Reply(const BoardDatagram& to, const std::vector<std::uint8_t>& bytes) {
    return socket.SendTo(to.fromIp, to.fromPort, bytes.data(), bytes.size());
}

bool FakeBoard::SendToClient(const std::vector<std::uint8_t>& bytes) {
    return SendFrom(socket, bytes);
}

bool FakeBoard::SendFrom(UdpSocket& from, const std::vector<std::uint8_t>& bytes) {
    std::uint32_t ip;
    std::uint16_t toPort;
    {
        std::lock_guard<std::mutex> lock(mutex);
        ip = clientIp;
        toPort = clientPort;
    }
    // A zero port means no client is known, so nothing is sent.
    return toPort != 0 && from.SendTo(ip, toPort, bytes.data(), bytes.size());
}

bool OpenForeignSocket(UdpSocket& socket, std::uint32_t ip) {
    return socket.Open() && socket.Bind(ip, 0);
}
