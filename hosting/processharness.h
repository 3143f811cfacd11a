// Drives process as a host's audio thread does: one stereo output of a fixed
// block size, event lists in and out, parameter changes in and out. Everything
// is allocated when the harness is made, so a process call through it
// allocates nothing on the host's side.
#pragma once

#include "hosting/processlists.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <array>
#include <vector>

namespace Zorvani {
namespace Host {

class ProcessHarness
{
public:
	static constexpr Steinberg::int32 kMaxBlockSize = 4096;

	static constexpr size_t kDefaultOutputEvents = 4096;

	/** Sets the processor up for kSample32 blocks of up to kMaxBlockSize at sampleRate and activates
	    it. The output event list takes outputEventCapacity events a call and refuses more, as a
	    host's list does. */
	ProcessHarness (Steinberg::Vst::IComponent* component, Steinberg::Vst::IAudioProcessor* processor,
	                size_t outputEventCapacity = kDefaultOutputEvents, double sampleRate = 48000.0);
	~ProcessHarness ();
	ProcessHarness (const ProcessHarness&) = delete;
	ProcessHarness& operator= (const ProcessHarness&) = delete;

	bool isActive () const { return active; }

	/** Clears the output lists, runs one block and then clears the inputs, as a host's next block would. */
	Steinberg::tresult run (Steinberg::int32 numSamples = 512);

	/** Whether the next blocks hand these lists to process (a host may leave any of them out). */
	bool withInputEvents = true;
	bool withOutputEvents = true;
	bool withOutputChanges = true;

	EventList inputEvents;
	EventList outputEvents;
	ParameterChanges inputChanges;
	ParameterChanges outputChanges;

	void addNoteOn (Steinberg::int16 channel, Steinberg::int16 pitch, float velocity,
	                Steinberg::int32 sampleOffset = 0);
	void addNoteOff (Steinberg::int16 channel, Steinberg::int16 pitch, Steinberg::int32 sampleOffset = 0);

	const std::vector<float>& channel (size_t index) const { return buffers[index]; }
	Steinberg::uint64 silenceFlags () const { return outputBus.silenceFlags; }

private:
	Steinberg::Vst::IComponent* component;
	Steinberg::Vst::IAudioProcessor* processor;
	bool active = false;
	std::array<std::vector<float>, 2> buffers;
	std::array<float*, 2> channelPointers {};
	Steinberg::Vst::AudioBusBuffers outputBus {};
	Steinberg::Vst::ProcessData data {};
};

} // namespace Host
} // namespace Zorvani
