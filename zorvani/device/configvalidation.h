// The check in front of every transmission of the configuration: a voice whose
// note channel the device cannot use, or a per-voice device controller whose
// number the device cannot take, would misconfigure the device.
#pragma once

#include "device/devicestate.h"

#include <string>
#include <vector>

namespace Zorvani {

/** Texts that explain each conflict to the user, in a fixed order; empty when the configuration may be sent. */
using ProblemList = std::vector<std::string>;

/** The controllers the device can assign. */
constexpr int32 kAssignableControllerMin = 12;
constexpr int32 kAssignableControllerMax = 119;

/** Every conflict of state, as texts for the user. Allocates; not for the audio thread. */
ProblemList validateConfiguration (const DeviceState& state);

/** True exactly when validateConfiguration (state) would return an empty list. Builds no text and
    allocates nothing, so the processor can ask it on the audio thread. */
bool isConfigurationSendable (const DeviceState& state);

} // namespace Zorvani
