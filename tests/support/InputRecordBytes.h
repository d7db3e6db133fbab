// Evdev records as the kernel writes them to a device's descriptor, for tests that stand in for
// a keyboard.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/InputDevices.h"

namespace testsupport {

std::vector<std::uint8_t> InputRecordBytes(const std::vector<InputEventRecord>& records);

}  // namespace testsupport
