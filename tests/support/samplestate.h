// A configuration away from the defaults, and the bytes of a state's stream, for the tests of
// the files that hold states: the preset file, the application's state file.
#pragma once

#include "device/devicestate.h"
#include "support/devicedecoder.h"
#include "support/streambuilder.h"

#include "public.sdk/source/common/memorystream.h"

namespace Zorvani {
namespace TestSupport {

/** A configuration away from the defaults in every kind of value. */
inline DeviceState sampleState ()
{
	DeviceState state;
	state.chips[0].volume = 0.5;
	state.chips[1].switches[2] = true;
	state.chips[3].noisePeriod = 1.0;
	state.voices[3].noteChannel = 5;
	state.voices[7].transpose = 0.25;
	state.gates[2] = {2, 3, 4, 5, 6, 7, 8};
	state.channelUnison[4] = true;
	return state;
}

inline Bytes stateBytes (const DeviceState& state)
{
	Steinberg::MemoryStream stream;
	state.writeTo (&stream);
	return readAll (stream);
}

} // namespace TestSupport
} // namespace Zorvani
