// The serial twin on a pseudo-terminal: the answer to "?", split writes, garbage, silence.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tools/boardsim/SerialTwin.h"

using namespace boardsim;

namespace {

// A client end of the terminal, as the console's serial probe opens it.
class Port {
public:
    explicit Port(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY)) {}
    ~Port() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }
    void Ask() { ASSERT_EQ(::write(fd_, "?", 1), 1); }
    // Reads until `expected` bytes arrived (or a generous bound passed); counts the reads.
    std::string ReadUntil(std::size_t expected, int* reads = nullptr) {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (text.size() < expected && std::chrono::steady_clock::now() < deadline) {
            pollfd waiter{fd_, POLLIN, 0};
            if (::poll(&waiter, 1, 50) <= 0) continue;
            char buffer[256];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                text.append(buffer, static_cast<std::size_t>(n));
                if (reads) ++*reads;
            }
        }
        return text;
    }

private:
    int fd_;
};

TEST(SerialTwinTest, AnswerLineAndPieces) {
    EXPECT_EQ(SerialTwin::AnswerLine(0xC0A801B1u, 2055), "MOVRA IP=192.168.1.177 PORT=2055\r\n");
    const std::string line = SerialTwin::AnswerLine(0x7F000001u, 2055);
    // Inside the port digits ("PORT=20" | "55\r\n"), unsorted and out-of-range cuts tolerated.
    const std::size_t inPort = line.find("PORT=") + 7;
    const std::vector<std::string> pieces = SerialTwin::Pieces(line, {inPort, 3, 3, 999});
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], "MOV");
    EXPECT_EQ(pieces[1], "RA IP=127.0.0.1 PORT=20");
    EXPECT_EQ(pieces[2], "55\r\n");
}

TEST(SerialTwinTest, AnswersAQuestionAlsoSplitWithGarbageFirst) {
    SerialTwin twin(0x7F000001u, 2055);
    ASSERT_TRUE(twin.Start());
    Port port(twin.DevicePath());
    ASSERT_TRUE(port.Ok());
    const std::string line = SerialTwin::AnswerLine(0x7F000001u, 2055);
    port.Ask();
    EXPECT_EQ(port.ReadUntil(line.size()), line);

    SerialTwinBehaviour behaviour;
    behaviour.leadingGarbage = "\x01\xFFnoise ";
    const std::string answer = behaviour.leadingGarbage + line;
    behaviour.splitAt = {4, answer.find("PORT=") + 6};
    behaviour.pieceDelayMs = 30;
    twin.SetBehaviour(behaviour);
    port.Ask();
    EXPECT_EQ(port.ReadUntil(answer.size()), answer);
}

TEST(SerialTwinTest, SilentTwinSeesTheQuestionAndSaysNothing) {
    SerialTwin twin(0x7F000001u, 2055);
    ASSERT_TRUE(twin.Start());
    Port port(twin.DevicePath());
    ASSERT_TRUE(port.Ok());
    SerialTwinBehaviour silent;
    silent.silent = true;
    twin.SetBehaviour(silent);
    port.Ask();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (twin.QuestionsSeen() < 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(twin.QuestionsSeen(), 1u);
    twin.SetBehaviour({});
    port.Ask();
    // The first bytes that arrive are the second question's answer: the first got none.
    const std::string line = SerialTwin::AnswerLine(0x7F000001u, 2055);
    EXPECT_EQ(port.ReadUntil(line.size()), line);
}

}  // namespace
