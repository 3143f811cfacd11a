// Checks of what leaves "MIDI Out", shared by the fuzz targets and the torture
// host: the events of one process call stay inside its block and frame their
// SysEx, and a full send, read as the device reads it, carries a given state.
// No test framework: every check answers a text, empty when all is well.
#pragma once

#include "support/devicedecoder.h"

#include "pluginterfaces/vst/ivstevents.h"

#include <string>
#include <vector>

namespace Zorvani {
namespace TestSupport {

/** Problems of the events of one call of numSamples samples: an event outside the block,
    a SysEx message that is not F0, data bytes, F7. Empty when there are none. */
std::string checkCallEvents (const std::vector<Steinberg::Vst::Event>& events, Steinberg::int32 numSamples);

/** The device's side of a full send, collected over the calls that carry it. The SysEx bytes
    are copied as they arrive, so the processor may reuse its buffers afterwards. */
class FullSendRecorder
{
public:
	void feed (const std::vector<Steinberg::Vst::Event>& events);
	/** Problems of the recorded send against state; empty when the device ends up holding state. */
	std::string compareWithState (const DeviceState& state) const;

private:
	struct DirectValue
	{
		bool seen = false;
		int value = -1; // the controller value, or for a switch 1 (on) and 0 (off)
	};
	std::vector<Bytes> sysex;
	StreamAssembler stream;
	int resets = 0;
	int unknown = 0;
	DirectValue switches[kNumChips][kNumChipSwitches];
	DirectValue chipControllers[kNumChips][3];   // envelope period, noise period, volume
	DirectValue voiceControllers[kNumVoices][2]; // transpose, detune
	int duplicates = 0;
};

/** The device as it stands after everything that left "MIDI Out" over any number of calls: the
    last value of each direct parameter, the last configuration SysEx messages and the stream's
    last whole frame. */
class DeviceFollower
{
public:
	void feed (const std::vector<Steinberg::Vst::Event>& events);
	/** Problems of what the device holds against state; empty when it holds state. */
	std::string compareWithState (const DeviceState& state) const;

private:
	std::vector<Bytes> configSysex; // the newest of each selector, 4 then 5
	StreamAssembler stream;
	int switches[kNumChips][kNumChipSwitches] {};   // -1 unknown, 0 off, 1 on
	int chipControllers[kNumChips][3] {};            // envelope period, noise period, volume; -1 unknown
	int voiceControllers[kNumVoices][2] {};          // transpose, detune; -1 unknown
	bool started = false;
	void start ();
};

} // namespace TestSupport
} // namespace Zorvani
