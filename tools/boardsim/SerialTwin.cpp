/*
 * Runs a thread that reads a pseudo-terminal and answers a '?' byte with one line giving an
 * address and port, which the behaviour can withhold, delay, split or precede with garbage. The
 * mutex guards the stop flag and the behaviour; the thread notices a stop through Pause(), whose
 * wait wake_ cuts short.
 */
#include "tools/boardsim/SerialTwin.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "link/Ipv4Text.h"

namespace boardsim {

SerialTwin::SerialTwin(std::uint32_t ip, std::uint16_t port) : ip_(ip), port_(port) {}

SerialTwin::~SerialTwin() {
    Stop();
}

bool SerialTwin::Start() {
    if (thread_.joinable()) return true;
    if (!terminal_.Open()) return false;
    {
        std::lock_guard lock(mutex_);
        // Reset before the thread exists: after an earlier Stop() the flag is still true, and
        // Run() would end at its first Pause(0).
        stopping_ = false;
    }
    thread_ = std::thread([this] { Run(); });
    return true;
}

void SerialTwin::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined before Close(), so the thread is no longer using the terminal when it closes.
    if (thread_.joinable()) thread_.join();
    terminal_.Close();
}

std::string SerialTwin::DevicePath() const {
    return terminal_.SlavePath();
}

void SerialTwin::SetBehaviour(const SerialTwinBehaviour& behaviour) {
    std::lock_guard lock(mutex_);
    behaviour_ = behaviour;
}

std::string SerialTwin::AnswerLine(std::uint32_t ip, std::uint16_t port) {
    return "MOVRA IP=" + IpToText(ip) + " PORT=" + std::to_string(port) + "\r\n";
}

std::vector<std::string> SerialTwin::Pieces(const std::string& answer,
                                            const std::vector<std::size_t>& splitAt) {
    std::vector<std::size_t> cuts(splitAt);
    std::sort(cuts.begin(), cuts.end());
    std::vector<std::string> pieces;
    std::size_t begin = 0;
    // Zero, repeated and oversized cuts yield no empty piece: for 10 characters and cuts 7, 3, 3,
    // 99 the pieces cover 0-3, 3-7 and 7-10.
    for (std::size_t cut : cuts) {
        cut = std::min(cut, answer.size());
        if (cut > begin) pieces.push_back(answer.substr(begin, cut - begin));
        begin = std::max(begin, cut);
    }
    if (begin < answer.size()) pieces.push_back(answer.substr(begin));
    return pieces;
}

bool SerialTwin::Pause(std::uint32_t ms) {
    std::unique_lock lock(mutex_);
    if (ms > 0) wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
    return !stopping_;
}

void SerialTwin::Run() {
    std::array<std::uint8_t, 256> buffer{};
    while (Pause(0)) {
        std::size_t length = 0;
        const PseudoTerminal::ReadResult got = terminal_.Read(buffer.data(), buffer.size(), length, 20);
        if (got == PseudoTerminal::ReadResult::Error) {
            // Keeps a terminal that goes on failing from spinning the loop.
            if (!Pause(20)) return;
            continue;
        }
        if (got != PseudoTerminal::ReadResult::Data) continue;
        for (std::size_t i = 0; i < length; ++i) {
            if (buffer[i] != '?') continue;
            ++questions_;
            // Copied so that the lock is free again before Pause(), which takes the same mutex and
            // would deadlock; a change made meanwhile counts from the next question.
            SerialTwinBehaviour behaviour;
            {
                std::lock_guard lock(mutex_);
                behaviour = behaviour_;
            }
            if (behaviour.silent) continue;
            // The garbage is added before the split, so splitAt counts from its first character.
            const std::string answer = behaviour.leadingGarbage + AnswerLine(ip_, port_);
            if (!Pause(behaviour.answerDelayMs)) return;
            bool first = true;
            for (const std::string& piece : Pieces(answer, behaviour.splitAt)) {
                if (!first && !Pause(behaviour.pieceDelayMs)) return;
                first = false;
                terminal_.Write(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
            }
        }
    }
}

}  // namespace boardsim
