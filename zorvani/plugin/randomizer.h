// New values for the chips' sound, drawn within ranges that still sound like
// something, leaving alone what the user locked. The wiring of the device to the
// studio (channel modes, the voices' note channels, the gates) is only drawn
// when the user unlocked it on purpose.
#pragma once

#include "plugin/edithistory.h"
#include "device/paramids.h"

#include <array>
#include <random>

namespace Zorvani {

struct RandomizeLocks
{
	std::array<bool, kNumChips> chips {};
	bool wiring = true;
};

/** Draws the values of every parameter the locks leave open, as normalised values. */
ParamValues drawRandomValues (const RandomizeLocks& locks, std::mt19937& generator);

/** True when drawRandomValues may draw id under these locks. */
bool isRandomizable (Steinberg::Vst::ParamID id, const RandomizeLocks& locks);

} // namespace Zorvani
