/*
 * Wraps one processor for driven runs. The constructor prepares two channel buffers, then calls
 * setupProcessing, setActive and setProcessing in that order, each only when the one before
 * succeeded. The destructor reverses the last two when all three were reached. run fills
 * ProcessData afresh from the member lists and buffers for each block, so changes to the flags
 * between runs take effect on the next block.
 */
#include "hosting/processharness.h"

#include <algorithm>

namespace Zorvani {
namespace Host {

using namespace Steinberg;
using namespace Steinberg::Vst;

ProcessHarness::ProcessHarness (IComponent* component, IAudioProcessor* processor, size_t outputEventCapacity,
                                double sampleRate)
: outputEvents (outputEventCapacity), component (component), processor (processor)
{
	for (size_t i = 0; i < buffers.size (); ++i)
	{
		buffers[i].assign (kMaxBlockSize, 1.0f); // not silent, so that process must write the silence
		channelPointers[i] = buffers[i].data ();
	}
	outputBus.numChannels = static_cast<int32> (buffers.size ());
	outputBus.channelBuffers32 = channelPointers.data ();

	ProcessSetup setup {kRealtime, kSample32, kMaxBlockSize, sampleRate};
	// Short-circuit order: setActive is never called when setupProcessing fails, and active then
	// stays false so that the destructor does nothing.
	active = processor && component && processor->setupProcessing (setup) == kResultOk &&
	         component->setActive (true) == kResultOk;
	if (active)
		processor->setProcessing (true);
}

ProcessHarness::~ProcessHarness ()
{
	if (!active)
		return;
	processor->setProcessing (false);
	component->setActive (false);
}

tresult ProcessHarness::run (int32 numSamples)
{
	// Outputs are cleared before the call, so after run they hold only this block's events and
	// changes.
	outputEvents.clear ();
	outputChanges.clear ();
	data.processMode = kRealtime;
	data.symbolicSampleSize = kSample32;
	// Requests longer than the buffers are cut to kMaxBlockSize: asking for 10000 samples
	// processes 4096.
	data.numSamples = std::min (numSamples, kMaxBlockSize);
	data.numInputs = 0;
	data.inputs = nullptr;
	data.numOutputs = 1;
	data.outputs = &outputBus;
	// Input parameter changes are always passed, unlike the three optional lists.
	data.inputParameterChanges = &inputChanges;
	data.outputParameterChanges = withOutputChanges ? &outputChanges : nullptr;
	data.inputEvents = withInputEvents ? &inputEvents : nullptr;
	data.outputEvents = withOutputEvents ? &outputEvents : nullptr;
	data.processContext = nullptr;
	tresult result = processor->process (data);
	inputEvents.clear ();
	inputChanges.clear ();
	return result;
}

void ProcessHarness::addNoteOn (int16 channel, int16 pitch, float velocity, int32 sampleOffset)
{
	Event event {};
	event.sampleOffset = sampleOffset;
	event.type = Event::kNoteOnEvent;
	event.noteOn = {channel, pitch, 0.0f, velocity, 0, -1};
	inputEvents.addEvent (event);
}

void ProcessHarness::addNoteOff (int16 channel, int16 pitch, int32 sampleOffset)
{
	Event event {};
	event.sampleOffset = sampleOffset;
	event.type = Event::kNoteOffEvent;
	event.noteOff = {channel, pitch, 0.0f, -1, 0.0f};
	inputEvents.addEvent (event);
}

} // namespace Host
} // namespace Zorvani
