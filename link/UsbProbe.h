// The USB serial probe: asks the board over its serial port for the address and port it uses.
// The board answers "?" with a text line "MOVRA IP=a.b.c.d PORT=p".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kUsbProbeReadBytes = 256;
inline constexpr std::size_t kUsbProbeBufferLimit = 8192;  // beyond it only the last 4096 bytes are kept
inline constexpr std::size_t kUsbProbeBufferKeep = 4096;

struct UsbProbeTiming {
    std::function<std::int64_t()> nowMs;  // monotonic milliseconds
    int windowMs = 900;                   // how long one port is asked
    int questionEveryMs = 200;
    int readTotalMs = 150;  // one read at most
    int readGapMs = 50;     // silence after a byte that ends a read
};
UsbProbeTiming SystemUsbProbeTiming();

enum class BoardAnswerScan {
    Found,       // a complete answer: ip text and port filled
    Incomplete,  // an answer has begun but may still be growing
    None,        // no answer in the text
};

// Looks for "MOVRA IP=%u.%u.%u.%u PORT=%u" in `text`. The port counts only when a non-digit
// follows its digits, or when `timeUp` (no more bytes will come). Octets are taken modulo 256; a
// port outside 1 to 65535 or a garbled answer is skipped for a later one.
BoardAnswerScan ScanBoardAnswer(std::string_view text, bool timeUp, std::string& ipTextOut,
                                std::uint16_t& portOut);

// The USB serial ports of this machine, sorted as text.
std::vector<std::string> ListComPorts();

// Asks one port ("ttyUSB0", or a device path). False with "No se pudo abrir %s (en uso o
// inexistente)." or "%s no respondio." in `messageOut`.
bool ProbeComPort(const std::string& portName, std::string& ipTextOut, std::uint16_t& portOut,
                  std::string& messageOut, const UsbProbeTiming& timing = SystemUsbProbeTiming());

// Every port in turn until one answers.
bool FindControllerOverUsb(const std::vector<std::string>& ports, std::string& ipTextOut,
                           std::uint16_t& portOut, std::string& portNameOut, std::string& messageOut,
                           const UsbProbeTiming& timing = SystemUsbProbeTiming());
// Over ListComPorts().
bool FindControllerOverUsb(std::string& ipTextOut, std::uint16_t& portOut, std::string& portNameOut,
                           std::string& messageOut);
