// The controlling side of a pseudo-terminal, in raw mode: whatever opens SlavePath() talks to it as
// to a serial port. Used by test equipment that stands in for a USB serial device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class PseudoTerminal {
public:
    enum class ReadResult { Data, Nothing, Error };

    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Creates the pair. The device side stays open here too, so a client closing its end does not
    // hang the terminal up.
    bool Open();
    void Close();
    bool IsOpen() const { return master_ >= 0; }
    const std::string& SlavePath() const { return slavePath_; }

    // Writes every byte (waiting while the terminal's buffer is full).
    bool Write(const std::uint8_t* data, std::size_t len);
    // Waits up to timeoutMs (0: do not wait) for bytes written by the client.
    ReadResult Read(std::uint8_t* buf, std::size_t cap, std::size_t& len, int timeoutMs);

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};
