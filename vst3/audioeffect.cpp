#include "audioeffect.h"

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;

AudioEffect::AudioEffect ()
{
	processSetup.processMode = kRealtime;
	processSetup.symbolicSampleSize = kSample32;
	processSetup.maxSamplesPerBlock = 1024;
	processSetup.sampleRate = 44100.0;
}

namespace {

/** Appends a bus to its list, which then owns it. */
template <typename AnyBus>
AnyBus* appendBus (BusList& buses, AnyBus* bus)
{
	buses.push_back (IPtr<Bus> (bus, false));
	return bus;
}

} // namespace

AudioBus* AudioEffect::addAudioInput (const TChar* name, SpeakerArrangement arr, BusType busType, int32 flags)
{
	return appendBus (audioInputs, new AudioBus (name, busType, flags, arr));
}

AudioBus* AudioEffect::addAudioOutput (const TChar* name, SpeakerArrangement arr, BusType busType, int32 flags)
{
	return appendBus (audioOutputs, new AudioBus (name, busType, flags, arr));
}

EventBus* AudioEffect::addEventInput (const TChar* name, int32 channels, BusType busType, int32 flags)
{
	return appendBus (eventInputs, new EventBus (name, busType, flags, channels));
}

EventBus* AudioEffect::addEventOutput (const TChar* name, int32 channels, BusType busType, int32 flags)
{
	return appendBus (eventOutputs, new EventBus (name, busType, flags, channels));
}

static bool applyArrangements (BusList& buses, SpeakerArrangement* arrangements, int32 count)
{
	if (count < 0 || count > static_cast<int32> (buses.size ()) || (count > 0 && !arrangements))
		return false;
	for (int32 i = 0; i < count; ++i)
		static_cast<AudioBus*> (buses[static_cast<size_t> (i)].get ())->setArrangement (arrangements[i]);
	return true;
}

tresult PLUGIN_API AudioEffect::setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                                    SpeakerArrangement* outputs, int32 numOuts)
{
	// Both lists are checked before either is changed, so a refused request changes nothing.
	if (numIns < 0 || numIns > static_cast<int32> (audioInputs.size ()) || numOuts < 0 ||
	    numOuts > static_cast<int32> (audioOutputs.size ()))
		return kResultFalse;
	if (!applyArrangements (audioInputs, inputs, numIns) || !applyArrangements (audioOutputs, outputs, numOuts))
		return kResultFalse;
	return kResultTrue;
}

tresult PLUGIN_API AudioEffect::getBusArrangement (BusDirection dir, int32 index, SpeakerArrangement& arr)
{
	BusList* buses = getBusList (kAudio, dir);
	if (!buses || index < 0 || index >= static_cast<int32> (buses->size ()))
		return kResultFalse;
	arr = static_cast<AudioBus*> (buses->at (static_cast<size_t> (index)).get ())->getArrangement ();
	return kResultTrue;
}

tresult PLUGIN_API AudioEffect::canProcessSampleSize (int32 symbolicSampleSize)
{
	return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API AudioEffect::setupProcessing (ProcessSetup& setup)
{
	if (canProcessSampleSize (setup.symbolicSampleSize) != kResultTrue)
		return kResultFalse;
	processSetup = setup;
	return kResultOk;
}

} // namespace Zorvani
