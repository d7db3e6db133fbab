#include "link/UsbProbe.h"

#include <cctype>

#include "core/LogChannels.h"
#include "link/Ipv4Text.h"
#include "platform/SerialPort.h"

namespace {

constexpr std::string_view kAnswerStart = "MOVRA IP=";
constexpr std::string_view kPortKey = "PORT=";
// Ten digits fit easily in 64 bits, so ReadNumber cannot overflow; an eleventh makes the number
// bad.
constexpr std::size_t kMaxDigits = 10;

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// End means the text stopped too early to decide, Bad that more bytes cannot repair this answer.
enum class Step { Ok, End, Bad };

// A run of decimal digits at `pos`. End: the text ends inside the run (or before it) and more
// bytes may still complete it.
Step ReadNumber(std::string_view text, std::size_t& pos, bool open, std::uint64_t& value) {
    const std::size_t begin = pos;
    value = 0;
    while (pos < text.size() && IsDecimalDigit(text[pos])) {
        if (pos - begin >= kMaxDigits) return Step::Bad;
        value = value * 10 + static_cast<std::uint64_t>(text[pos] - '0');
        ++pos;
    }
    // With open set, digits that touch the end of the text are not final, since the next read may
    // bring more of them.
    if (pos == text.size() && open) return Step::End;
    return pos > begin ? Step::Ok : Step::Bad;
}

// `literal` at `pos`; End when the text stops inside it.
Step ReadLiteral(std::string_view text, std::size_t& pos, std::string_view literal) {
    for (char c : literal) {
        if (pos == text.size()) return Step::End;
        if (text[pos] != c) return Step::Bad;
        ++pos;
    }
    return Step::Ok;
}

// One answer starting right after "MOVRA IP=".
Step ParseAnswer(std::string_view text, std::size_t pos, bool timeUp, std::string& ipText,
                 std::uint16_t& port) {
    std::uint64_t octets[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            const Step dot = ReadLiteral(text, pos, ".");
            if (dot != Step::Ok) return dot;
        }
        // Only the port may end the text: an octet cut off here still waits for its point.
        const Step number = ReadNumber(text, pos, true, octets[i]);
        if (number != Step::Ok) return number;
    }
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    const Step key = ReadLiteral(text, pos, kPortKey);
    if (key != Step::Ok) return key;
    std::uint64_t portNumber = 0;
    // While time remains, "PORT=205" at the end of the text must wait, because it may be the start
    // of 2055. Once time is up, the digits are taken as they stand.
    const Step number = ReadNumber(text, pos, !timeUp, portNumber);
    if (number != Step::Ok) return number;
    if (portNumber == 0 || portNumber > 65535) return Step::Bad;
    // The outputs are written only after the whole answer has parsed, so a garbled or unfinished
    // one leaves them untouched.
    ipText = IpToText(static_cast<std::uint32_t>((octets[0] % 256) << 24 | (octets[1] % 256) << 16 |
                                                 (octets[2] % 256) << 8 | (octets[3] % 256)));
    port = static_cast<std::uint16_t>(portNumber);
    return Step::Ok;
}

}  // namespace

UsbProbeTiming SystemUsbProbeTiming() {
    UsbProbeTiming timing;
    timing.nowMs = [] { return MonotonicMs(); };
    return timing;
}

// Tries each occurrence of the answer's start and takes the first that parses completely.
// Incomplete is returned only while timeUp is false; afterwards an unfinished answer counts as
// None.
BoardAnswerScan ScanBoardAnswer(std::string_view text, bool timeUp, std::string& ipTextOut,
                                std::uint16_t& portOut) {
    for (std::size_t at = text.find(kAnswerStart); at != std::string_view::npos;
         at = text.find(kAnswerStart, at + 1)) {
        switch (ParseAnswer(text, at + kAnswerStart.size(), timeUp, ipTextOut, portOut)) {
            case Step::Ok:
                return BoardAnswerScan::Found;
            case Step::End:
                // The text ends inside this answer; nothing can follow it yet.
                return timeUp ? BoardAnswerScan::None : BoardAnswerScan::Incomplete;
            case Step::Bad:
                break;  // garbled: a later answer may still be whole
        }
    }
    return BoardAnswerScan::None;
}

std::vector<std::string> ListComPorts() {
    return ListUsbSerialPorts();
}

bool ProbeComPort(const std::string& portName, std::string& ipTextOut, std::uint16_t& portOut,
                  std::string& messageOut, const UsbProbeTiming& timing) {
    SerialPort port;
    if (!port.Open(SerialDevicePath(portName))) {
        messageOut = "No se pudo abrir " + portName + " (en uso o inexistente).";
        return false;
    }
    // Drops bytes left from before this probe, so that they are not scanned as an answer.
    port.DiscardBuffers();

    // Bounded before every scan: a port that keeps sending garbage cannot grow it.
    std::string received;
    bool found = false;
    std::int64_t now = timing.nowMs();
    const std::int64_t deadline = now + timing.windowMs;
    // Makes the first question go out at once; later ones follow every questionEveryMs, in case
    // the board missed one or was not ready.
    std::int64_t nextQuestion = now;
    while (!found && now < deadline) {
        if (now >= nextQuestion) {
            const std::uint8_t question = '?';
            port.Write(&question, 1);
            nextQuestion = now + timing.questionEveryMs;
        }
        std::uint8_t chunk[kUsbProbeReadBytes];
        std::size_t length = 0;
        const SerialPort::ReadResult got =
            port.Read(chunk, sizeof chunk, length, timing.readTotalMs, timing.readGapMs);
        // Leaves only the loop: the final scan below still looks at what arrived before the error.
        if (got == SerialPort::ReadResult::Error) break;  // the device went away
        received.append(reinterpret_cast<const char*>(chunk), length);
        // Drops the oldest bytes and keeps the newest kUsbProbeBufferKeep, where an answer still
        // arriving would be.
        if (received.size() > kUsbProbeBufferLimit) received.erase(0, received.size() - kUsbProbeBufferKeep);
        // Scans the whole buffer each time, as an answer may be split over several reads.
        found = ScanBoardAnswer(received, false, ipTextOut, portOut) == BoardAnswerScan::Found;
        now = timing.nowMs();
    }
    // Time is up: port digits at the very end are all there will be.
    if (!found) found = ScanBoardAnswer(received, true, ipTextOut, portOut) == BoardAnswerScan::Found;
    port.Close();
    if (!found) messageOut = portName + " no respondio.";
    return found;
}

// Stops at the first port that answers, so the order of the list decides between several boards.
// The outputs are meaningful only when the result is true; messageOut is written only on failure.
bool FindControllerOverUsb(const std::vector<std::string>& ports, std::string& ipTextOut,
                           std::uint16_t& portOut, std::string& portNameOut, std::string& messageOut,
                           const UsbProbeTiming& timing) {
    if (ports.empty()) {
        messageOut =
            "No se ha detectado ningun puerto COM.\n\n"
            "Conecta el controlador al PC con el cable USB e intentalo de nuevo.";
        return false;
    }
    for (const std::string& name : ports) {
        // The message for a single port is dropped; if none answers, the user gets one general
        // text with hints.
        std::string ignored;
        if (ProbeComPort(name, ipTextOut, portOut, ignored, timing)) {
            portNameOut = name;
            return true;
        }
    }
    messageOut =
        "No se ha encontrado el controlador en ningun puerto USB.\n\n"
        "Comprueba que:\n"
        "  -  el controlador esta encendido y conectado por USB,\n"
        "  -  has cerrado cualquier programa que use sus puertos (Arduino IDE,\n"
        "      monitor serie, PuTTY...),\n"
        "  -  el firmware del controlador admite la consulta de IP por USB.";
    return false;
}

// Probes the ports present at the time of the call, with the default timing.
bool FindControllerOverUsb(std::string& ipTextOut, std::uint16_t& portOut, std::string& portNameOut,
                           std::string& messageOut) {
    return FindControllerOverUsb(ListComPorts(), ipTextOut, portOut, portNameOut, messageOut);
}
