// The board's USB serial side on a pseudo-terminal: every "?" it reads is answered with the
// board's address line. It can split the answer into several writes (anywhere, also inside the
// port digits), wait before and between them, send garbage first, or stay silent.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/PseudoTerminal.h"

namespace boardsim {

struct SerialTwinBehaviour {
    std::vector<std::size_t> splitAt;  // offsets into the whole answer (garbage included) where a write ends
    std::uint32_t answerDelayMs = 0;   // wall time before the first write
    std::uint32_t pieceDelayMs = 0;    // wall time between writes
    std::string leadingGarbage;
    bool silent = false;
};

class SerialTwin {
public:
    SerialTwin(std::uint32_t ip, std::uint16_t port);
    ~SerialTwin();
    SerialTwin(const SerialTwin&) = delete;
    SerialTwin& operator=(const SerialTwin&) = delete;

    bool Start();
    void Stop();
    // The device a client opens, such as /dev/pts/7.
    std::string DevicePath() const;
    void SetBehaviour(const SerialTwinBehaviour& behaviour);
    std::size_t QuestionsSeen() const { return questions_; }

    // "MOVRA IP=a.b.c.d PORT=p" and a line end.
    static std::string AnswerLine(std::uint32_t ip, std::uint16_t port);
    // The answer cut at the split offsets (empty pieces left out).
    static std::vector<std::string> Pieces(const std::string& answer,
                                           const std::vector<std::size_t>& splitAt);

private:
    void Run();
    bool Pause(std::uint32_t ms);  // false when stopping

    std::uint32_t ip_;
    std::uint16_t port_;
    PseudoTerminal terminal_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    SerialTwinBehaviour behaviour_;
    std::atomic<std::size_t> questions_{0};
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace boardsim
