// A serial port for the board's USB link: opened exclusively, raw 115200 8N1 without flow
// control, and the USB serial devices of this machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SerialPort {
public:
    enum class ReadResult { Data, Nothing, Error };

    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device for reading and writing, not as the controlling terminal, and claims it
    // exclusively; then (when its settings can be read) raw 115200 8N1, receiver on, modem lines
    // ignored, no hardware or software flow control, no hang-up on close, DTR and RTS dropped. False
    // when the device cannot be opened or is held by another program.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // Writes every byte (waiting at most about a second for room).
    bool Write(const std::uint8_t* data, std::size_t len);
    // Reads up to `cap` bytes: returns when `cap` bytes arrived, `gapMs` passed without a byte after
    // the first one, or `totalMs` passed in all. Nothing: no byte within `totalMs`.
    ReadResult Read(std::uint8_t* buf, std::size_t cap, std::size_t& len, int totalMs, int gapMs);
    // Drops whatever waits in both directions.
    void DiscardBuffers();

private:
    int fd_ = -1;
};

// The USB serial devices (ttyUSB*, ttyACM*) listed under a sysfs tty class folder that have a device
// behind them, by name ("ttyUSB0"), sorted as text.
std::vector<std::string> ListUsbSerialPorts(const std::string& classTtyRoot = "/sys/class/tty");

// The device path of a port name: "/dev/" + name, or the name itself when it holds a '/'.
std::string SerialDevicePath(const std::string& portName);
