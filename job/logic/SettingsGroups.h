// The settings groups the operator applies to the board (connectivity, axes, inputs, A axis,
// THC): each group's texts read back into values with the checks of its fields. A text that
// still shows the stored value keeps that value, so nothing the display rounds away is lost (a
// dead band of 2.25 shows "2.2"; an acceleration of 60 mm/s² shows 2.362 in/s²). Every number
// that passes is finite and fits the block's 32-bit floats. Lengths follow `DisplayInches`.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/ControllerConfig.h"
#include "platform/NetworkAdapters.h"

// The Apply buttons' window ids, which name the groups.
inline constexpr int kGroupConnectivity = 997;
inline constexpr int kGroupAxes = 998;
inline constexpr int kGroupInputs = 999;
inline constexpr int kGroupAxisA = 1001;
inline constexpr int kGroupThc = 1002;

bool IsSettingsGroup(int id);

// ---- connectivity

struct ConnectivityRead {
    std::optional<std::uint32_t> address;  // nothing: not a valid IPv4 address
    std::optional<std::uint16_t> port;     // nothing: not a decimal integer from 1 to 65535
};
ConnectivityRead ReadConnectivity(const wxString& ipText, const wxString& portText);

// The adapter lines of the wrong-subnet warning ("    - name: address / mask\n" each), or nothing
// when the address lies on the network of an adapter or there is no adapter at all.
std::optional<std::string> WrongSubnetAdapterList(std::uint32_t address,
                                                  const std::vector<AdapterEntry>& adapters);

// ---- axes (X, Y, Z)

struct AxisLimits {
    float stepsPerMm = 0;
    float maxSpeedMmMin = 0;
    float maxAccelMmS2 = 0;
};
struct AxisTexts {
    wxString steps, speed, accel;
};

// The axis of the axis choice's selection: 0 X, 1 Y, anything else Z.
int AxisOfSelection(int selection);
AxisLimits AxisLimitsOf(const ControllerConfig& config, int axis);
std::uint8_t& AxisDirInverted(ControllerConfig& config, int axis);
void StoreAxisLimits(ControllerConfig& config, int axis, const AxisLimits& limits);
// As the axis entries show them: "%.3f" in the display unit (steps per inch, in/min, in/s²).
AxisTexts FormatAxisLimits(const AxisLimits& limits);
// Nothing when any of the three is not a number above 0 (the texts are read as a C conversion
// reads them: the leading number counts, text that is no number reads as 0).
std::optional<AxisLimits> ReadAxisLimits(const AxisTexts& texts, const AxisLimits& stored);

// ---- inputs (0 limits, 1 probe, 2 e-stop, 3 arc OK)

struct InputSwitches {
    bool enabled = false;
    bool inverted = false;
};
std::optional<InputSwitches> InputSwitchesOf(const ControllerConfig& config, int input);
// Limits switch all three axes at once; an input outside 0..3 changes nothing.
void StoreInputSwitches(ControllerConfig& config, int input, const InputSwitches& switches);

// ---- A axis

struct AxisALimits {
    float stepsPerDeg = 0;
    float maxSpeedDegMin = 0;
    float maxAccelDegS2 = 0;
};
struct AxisATexts {
    wxString steps, speed, accel;
};
AxisATexts FormatAxisALimits(const AxisALimits& limits);
// Each field on its own: a whole-text decimal number above 0, else the stored value.
AxisALimits ReadAxisALimits(const AxisATexts& texts, const AxisALimits& stored);
// The slave box shows any master as ticked: a ticked box keeps the stored master.
std::uint8_t SlaveOfFromBox(bool ticked, std::uint8_t stored);

// ---- THC

struct ThcFields {
    float deadbandV = 0;
    float kpMmSPerV = 0;
    float divFactor = 0;
    std::uint8_t antiDivePct = 0;
    std::uint16_t pierceDelayMs = 0;
    std::int32_t maxVarcPct = 0;  // the frame's arc monitor limit, not part of the block
};
struct ThcTexts {
    wxString deadband, kp, divFactor, antiDive, delay, maxVarc;
};
ThcFields ThcFieldsOf(const ControllerConfig& config, std::int32_t maxVarcPct);
void StoreThcFields(ControllerConfig& config, const ThcFields& fields);
// As the THC entries show them.
ThcTexts FormatThcFields(const ThcFields& fields);
// Each field on its own, a text that fails its check keeping the stored value.
ThcFields ReadThcFields(const ThcTexts& texts, const ThcFields& stored);
