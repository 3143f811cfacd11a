// Normalised host values and the device's steps: limiting a host value to 0..1,
// rounding it to the steps of a stepped value, and the numbering of the device's
// configuration slots. Pure functions that allocate nothing.
#pragma once

#include "pluginterfaces/vst/vsttypes.h"

namespace Zorvani {

using Steinberg::int32;
using Steinberg::Vst::ParamValue;

/** Limits a host value to 0..1; not a number gives 0. */
constexpr double limitNormalized (double value)
{
	if (!(value > 0.0)) // also catches NaN
		return 0.0;
	return value > 1.0 ? 1.0 : value;
}

/** The step nearest to x on a grid of steps + 1 points over 0..1: trunc(x * steps + 0.5). x is
    taken as it is; limit a host value first. */
constexpr int32 roundedSteps (double x, double steps) { return static_cast<int32> (x * steps + 0.5); }

/** The device keeps eight configuration slots; kSlotId selects one in eight steps. */
constexpr int32 kNumSlots = 8;

/** The zero-based slot (0..7) that a kSlotId value selects; any host value, NaN included. */
constexpr int32 slotIndexOfNormalized (ParamValue value)
{
	return roundedSteps (limitNormalized (value), kNumSlots - 1);
}

/** The kSlotId value that selects a zero-based slot: one seventh per slot. */
constexpr ParamValue normalizedOfSlotIndex (int32 index) { return index * (1.0 / (kNumSlots - 1)); }

} // namespace Zorvani
