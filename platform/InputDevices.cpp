// The system-free pieces of the input device layer: labels, the sysfs key bits, the HID report
// descriptor and uevent texts.
#include "platform/InputDevices.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sstream>

// USB and Bluetooth devices are labelled by their ids, zero-padded to four hex digits: vendor 0x12
// and product 0xAB give VID_0012&PID_00AB. On other buses the upper-cased name is the label.
std::string InputDeviceLabel(std::uint16_t bus, std::uint16_t vendor, std::uint16_t product,
                             const std::string& name) {
    constexpr std::uint16_t kBusUsb = 0x03;
    constexpr std::uint16_t kBusBluetooth = 0x05;
    if (bus == kBusUsb || bus == kBusBluetooth) {
        char text[32];
        std::snprintf(text, sizeof text, "VID_%04X&PID_%04X", vendor, product);
        return text;
    }
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

bool SysfsKeyBitsHaveKeyboardKeys(const std::string& text) {
    constexpr unsigned kWordBits = sizeof(long) * 8;
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    // The last word holds codes 0 to kWordBits - 1, the one before it the next ones.
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::size_t wordIndex = words.size() - 1 - i;
        // With 64-bit words, the text "10 0" has its second-to-last word at i = 1, so firstCode is
        // 64 and the set bit 4 means code 68.
        const unsigned firstCode = static_cast<unsigned>(i) * kWordBits;
        if (firstCode > 255) break;
        unsigned long long bits = 0;
        const std::string& word = words[wordIndex];
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), bits, 16);
        // A word that is not entirely hex ends the scan with false, unless a lower word already
        // held a key.
        if (error != std::errc() || end != word.data() + word.size()) return false;
        for (unsigned bit = 0; bit < kWordBits; ++bit) {
            const unsigned code = firstCode + bit;
            // Code 0 is no key, and codes from 256 up are never reached, so a device with only
            // those does not count as a keyboard.
            if (code >= 1 && code <= 255 && ((bits >> bit) & 1ULL)) return true;
        }
    }
    return false;
}

// Walks the descriptor item by item and reports the usage page and usage in force at the first
// collection, and whether a report id occurs. The bytes 05 01 09 06 A1 01 set page 1, then usage
// 6, then open a collection, giving 1 and 6. A truncated item ends the walk, and what was gathered
// until then is returned.
HidDescriptorSummary ScanHidDescriptor(std::span<const std::uint8_t> descriptor) {
    HidDescriptorSummary summary;
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    bool haveCollection = false;
    std::size_t i = 0;
    while (i < descriptor.size()) {
        const std::uint8_t prefix = descriptor[i];
        if (prefix == 0xFE) {  // long item: size, tag, data
            if (i + 1 >= descriptor.size()) break;
            // The 3 covers the prefix, the size byte and the tag byte.
            i += 3 + descriptor[i + 1];
            continue;
        }
        // The low two bits give the data length, where 3 stands for four bytes.
        const std::size_t size = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
        if (i + 1 + size > descriptor.size()) break;
        std::uint32_t data = 0;
        for (std::size_t k = 0; k < size; ++k)
            data |= static_cast<std::uint32_t>(descriptor[i + 1 + k]) << (8 * k);
        // Dropping the length bits lets one case match every data size: 0x05 and 0x06 both become
        // 0x04.
        switch (prefix & 0xFC) {
            case 0x04:  // usage page (global)
                usagePage = static_cast<std::uint16_t>(data);
                break;
            case 0x08:  // usage (local); a 4-byte usage carries its page in the upper half
                usage = static_cast<std::uint16_t>(data);
                if (size == 4) usagePage = static_cast<std::uint16_t>(data >> 16);
                break;
            case 0x84:  // report id (global)
                summary.reportIds = true;
                break;
            case 0xA0:  // collection (main)
                if (!haveCollection) {
                    haveCollection = true;
                    summary.usagePage = usagePage;
                    summary.usage = usage;
                }
                usage = 0;
                break;
            case 0x80:  // input, output, feature, end collection (main): local items end
            case 0x90:
            case 0xB0:
            case 0xC0:
                // A usage applies only up to the next main item, so one spent here must not be
                // credited to a later collection. The page is global and stays.
                usage = 0;
                break;
            default:
                break;
        }
        i += 1 + size;
    }
    return summary;
}

namespace {

bool ParseHex(std::string_view text, std::uint32_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // The end check refuses trailing characters, so the whole text must be hex digits without a 0x
    // prefix.
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

// The name is kept even when no id line parses; ok is set only by a complete id.
// HID_ID=0003:00000012:000000AB gives bus 3, vendor 0x12 and product 0xAB.
HidUevent ParseHidUevent(const std::string& text) {
    HidUevent result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("HID_NAME=", 0) == 0) result.name = line.substr(9);
        if (line.rfind("HID_ID=", 0) != 0) continue;
        const std::string_view id = std::string_view(line).substr(7);
        const std::size_t first = id.find(':');
        // A missing first colon passes npos on, so the next check covers both colons.
        const std::size_t second = first == std::string_view::npos ? first : id.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        std::uint32_t bus = 0, vendor = 0, product = 0;
        if (!ParseHex(id.substr(0, first), bus) ||
            !ParseHex(id.substr(first + 1, second - first - 1), vendor) ||
            !ParseHex(id.substr(second + 1), product))
            continue;
        // The parsed fields can hold 32 bits but the result only 16; a larger value is refused,
        // not cut.
        if (bus > 0xFFFF || vendor > 0xFFFF || product > 0xFFFF) continue;
        result.ok = true;
        result.bus = static_cast<std::uint16_t>(bus);
        result.vendor = static_cast<std::uint16_t>(vendor);
        result.product = static_cast<std::uint16_t>(product);
    }
    return result;
}

std::string InputErrorText(int error) {
    // The returned string is a copy, because a later strerror call may overwrite the library's
    // buffer.
    return std::strerror(error);
}
