#include "processor.h"

#include "cids.h"

#include <algorithm>

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;

ZorvaniProcessor::ZorvaniProcessor () { setControllerClass (kControllerUID); }

FUnknown* ZorvaniProcessor::createInstance (void*)
{
	return static_cast<IAudioProcessor*> (new ZorvaniProcessor);
}

tresult PLUGIN_API ZorvaniProcessor::initialize (FUnknown* context)
{
	tresult result = AudioEffect::initialize (context);
	if (result != kResultOk)
		return result;
	addAudioOutput (STR16 ("Stereo Out"), SpeakerArr::kStereo);
	addEventInput (STR16 ("MIDI In"), 16);
	addEventOutput (STR16 ("MIDI Out"), 16);
	return kResultOk;
}

tresult PLUGIN_API ZorvaniProcessor::setActive (TBool state)
{
	if (state)
		sendAllPending = true; // every activation configures the device anew
	else
		directSendIndex = ccStreamIndex = -1; // a paced send stops; requests stay pending
	return AudioEffect::setActive (state);
}

tresult PLUGIN_API ZorvaniProcessor::setState (IBStream* state)
{
	// Read into a copy so that a stream that fails halfway changes nothing.
	DeviceState restored = deviceState;
	if (!restored.readFrom (state))
		return kResultFalse;
	deviceState = restored;
	sendAllPending = true;
	return kResultOk;
}

tresult PLUGIN_API ZorvaniProcessor::getState (IBStream* state)
{
	return deviceState.writeTo (state) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API ZorvaniProcessor::setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                                         SpeakerArrangement* outputs, int32 numOuts)
{
	if (numIns != 0 || numOuts != 1 || !outputs || outputs[0] != SpeakerArr::kStereo)
		return kResultFalse;
	return AudioEffect::setBusArrangements (inputs, numIns, outputs, numOuts);
}

tresult PLUGIN_API ZorvaniProcessor::process (ProcessData& data)
{
	writeSilence (data);
	return kResultOk;
}

void ZorvaniProcessor::writeSilence (ProcessData& data)
{
	if (!data.outputs || data.numSamples <= 0)
		return;
	for (int32 bus = 0; bus < data.numOutputs; ++bus)
	{
		AudioBusBuffers& buffers = data.outputs[bus];
		for (int32 channel = 0; channel < buffers.numChannels; ++channel)
			if (buffers.channelBuffers32 && buffers.channelBuffers32[channel])
				std::fill_n (buffers.channelBuffers32[channel], data.numSamples, 0.0f);
		buffers.silenceFlags = buffers.numChannels >= 64 ? ~uint64 (0) : (uint64 (1) << buffers.numChannels) - 1;
	}
}

} // namespace Zorvani
