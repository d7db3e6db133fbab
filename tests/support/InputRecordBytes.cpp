/*
 * Lays each record out as a kernel input_event and appends its raw bytes, in the order given.
 */
#include "tests/support/InputRecordBytes.h"

#include <linux/input.h>

namespace testsupport {

std::vector<std::uint8_t> InputRecordBytes(const std::vector<InputEventRecord>& records) {
    std::vector<std::uint8_t> bytes;
    for (const InputEventRecord& record : records) {
        // Zeroed first, so the timestamp, not set here, is 0.
        input_event event{};
        event.type = record.type;
        event.code = record.code;
        event.value = record.value;
        const auto* raw = reinterpret_cast<const std::uint8_t*>(&event);
        bytes.insert(bytes.end(), raw, raw + sizeof event);
    }
    return bytes;
}

}  // namespace testsupport
