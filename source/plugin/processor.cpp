#include "plugin/processor.h"

#include "plugin/cids.h"
#include "device/configvalidation.h"

#include <algorithm>

// Threads. The host calls process on its audio thread and setState, getState
// and setActive on its UI thread, possibly while process runs. process must
// never wait, so the two threads share as little as possible:
//
// - deviceState, the pending-send flags, the indices of the paced sends and
//   every message buffer belong to the audio thread alone.
// - setActive only raises an atomic request (send everything again, or stop
//   the paced sends); process takes the requests at its start. A request
//   raised during a call is taken by the next one, so none is lost.
// - A restored state is a whole DeviceState and cannot be handed over
//   atomically. setState reads the stream into a local copy (the slow part,
//   which may allocate), then, under stateLock, stores it as incomingState
//   and as publishedState. At its start process tries the lock and, when it
//   gets it, takes the incoming state whole and starts a full send. At its
//   end, when its own changes (switch notes, parameter changes) have altered
//   deviceState, it tries the lock again and copies deviceState to
//   publishedState. getState copies publishedState under the lock and writes
//   the copy outside it. When a try fails, process simply tries again in the
//   next call; the UI thread holds the lock only for a copy of a DeviceState,
//   so that is rare.
//
// So the audio thread sees a restored state whole or not yet, getState saves
// a state that process held at the end of a call (or the one just restored),
// and process takes no lock it would have to wait for.

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

bool isSwitchField (int32 field) { return field >= 1 && field <= kNumChipSwitches; }

/** A trigger acts when any point of its queue reaches 0.5. */
bool hasTriggerPoint (IParamValueQueue& queue, int32 points)
{
	for (int32 j = 0; j < points; ++j)
	{
		int32 offset = 0;
		ParamValue value = 0.0;
		if (queue.getPoint (j, offset, value) == kResultOk && value >= 0.5)
			return true;
	}
	return false;
}

} // namespace

ZorvaniProcessor::ZorvaniProcessor () { setControllerClass (kControllerUID); }

FUnknown* ZorvaniProcessor::createInstance (void*) { return static_cast<IAudioProcessor*> (new ZorvaniProcessor); }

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
		sendAllRequested.store (true, std::memory_order_release); // every activation configures the device anew
	else
		stopPacedSendsRequested.store (true, std::memory_order_release); // requests stay pending
	return AudioEffect::setActive (state);
}

DeviceState ZorvaniProcessor::snapshot ()
{
	SpinLockGuard guard (stateLock);
	return publishedState;
}

tresult PLUGIN_API ZorvaniProcessor::setState (IBStream* state)
{
	// Read into a copy so that a stream that fails halfway changes nothing. Streams
	// of older versions keep what they do not carry from the newest whole state.
	DeviceState restored = snapshot ();
	if (!restored.readFrom (state))
		return kResultFalse;
	SpinLockGuard guard (stateLock);
	incomingState = restored;
	incomingPending = true;
	publishedState = restored;
	return kResultOk;
}

tresult PLUGIN_API ZorvaniProcessor::getState (IBStream* state)
{
	return snapshot ().writeTo (state) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API ZorvaniProcessor::setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                                         SpeakerArrangement* outputs, int32 numOuts)
{
	if (numIns != 0 || numOuts != 1 || !outputs || outputs[0] != SpeakerArr::kStereo)
		return kResultFalse;
	return AudioEffect::setBusArrangements (inputs, numIns, outputs, numOuts);
}

//------------------------------------------------------------------------
tresult PLUGIN_API ZorvaniProcessor::process (ProcessData& data)
{
	takeHostRequests ();
	loadSentThisCall = saveSentThisCall = false;
	IEventList* events = data.outputEvents;

	passThroughEvents (data);
	applyParameterChanges (data);
	if (configDirty && !sendAllPending && events)
	{
		sendConfiguration (events);
		configDirty = false;
	}
	if (sendAllPending && events)
		startFullSend (events);
	sendControllerStreamSlice (events);
	sendDirectEntriesSlice (events);
	writeSilence (data);

	publishState ();
	return kResultOk;
}

void ZorvaniProcessor::takeHostRequests ()
{
	// Stop before a new send is started, so that deactivating and activating again restarts it.
	if (stopPacedSendsRequested.exchange (false, std::memory_order_acq_rel))
		directSendIndex = ccStreamIndex = -1;
	if (stateLock.tryLock ())
	{
		if (incomingPending)
		{
			deviceState = incomingState;
			incomingPending = false;
			publishPending = false; // publishedState already holds it
			sendAllPending = true;
		}
		stateLock.unlock ();
	}
	if (sendAllRequested.exchange (false, std::memory_order_acq_rel))
		sendAllPending = true;
}

void ZorvaniProcessor::publishState ()
{
	if (!publishPending || !stateLock.tryLock ())
		return;
	// A restore that arrived during this call replaces this call's changes in the next one.
	if (!incomingPending)
		publishedState = deviceState;
	publishPending = false;
	stateLock.unlock ();
}

//------------------------------------------------------------------------
void ZorvaniProcessor::passThroughEvents (ProcessData& data)
{
	if (!data.inputEvents || !data.outputEvents)
		return;
	const int32 count = data.inputEvents->getEventCount ();
	for (int32 i = 0; i < count; ++i)
	{
		Event event {};
		if (data.inputEvents->getEvent (i, event) != kResultOk)
			continue;
		data.outputEvents->addEvent (event); // every event reaches the device unchanged
		if (event.type == Event::kNoteOnEvent)
			mirrorSwitchNote (event, data.outputParameterChanges);
	}
}

void ZorvaniProcessor::mirrorSwitchNote (const Event& event, IParameterChanges* outputChanges)
{
	const int32 chip = event.noteOn.channel - kFirstControlChannel;
	const int32 field = event.noteOn.pitch;
	if (chip < 0 || chip >= kNumChips || !isSwitchField (field))
		return;
	const ParamValue value = event.noteOn.velocity * 127.0f > 63.0f ? 1.0 : 0.0;
	const ParamID id = chipParamId (chip, field);
	if (deviceState.getNormalized (id) == value)
		return;
	deviceState.setNormalized (id, value);
	publishPending = true;
	if (!outputChanges)
		return;
	int32 index = 0;
	if (IParamValueQueue* queue = outputChanges->addParameterData (id, index))
		queue->addPoint (event.sampleOffset, value, index);
}

void ZorvaniProcessor::applyParameterChanges (ProcessData& data)
{
	if (!data.inputParameterChanges)
		return;
	const int32 count = data.inputParameterChanges->getParameterCount ();
	for (int32 i = 0; i < count; ++i)
		if (IParamValueQueue* queue = data.inputParameterChanges->getParameterData (i))
			applyParameterChange (*queue, data.outputEvents);
}

void ZorvaniProcessor::applyParameterChange (IParamValueQueue& queue, IEventList* events)
{
	const int32 points = queue.getPointCount ();
	int32 sampleOffset = 0;
	ParamValue value = 0.0;
	if (points <= 0 || queue.getPoint (points - 1, sampleOffset, value) != kResultOk)
		return;
	const ParamID id = queue.getParameterId ();
	switch (id)
	{
		case kSlotId: slot = slotIndexOfNormalized (value) + 1; return;
		case kLoadSlotId:
		case kSaveSlotId:
			if (hasTriggerPoint (queue, points))
				sendSlotCommand (events, id == kSaveSlotId);
			return;
		case kSendConfigId:
			if (hasTriggerPoint (queue, points))
				sendAllPending = true;
			return;
		default: break;
	}
	if (!deviceState.setNormalized (id, value))
		return; // not a value of the device
	publishPending = true;
	if (classifyParamId (id) == ParamClass::kConfig)
		configDirty = true;
	else
		sendDirectMessage (events, deviceState, id, value, sampleOffset);
}

//------------------------------------------------------------------------
void ZorvaniProcessor::sendConfiguration (IEventList* events)
{
	if (!events || !isConfigurationSendable (deviceState))
		return;
	constexpr size_t kEncodedSize = encodedSize (kConfigPayloadSize);
	buildConfigurationPayload (deviceState, kConfigSelector, payloadScratch.data ());
	buildSysexMessage (payloadScratch.data (), kConfigPayloadSize, configSysex[0].data ());
	// The stream carries the first message's encoded bytes, between F0 and F7.
	ccStreamSize =
	    static_cast<int32> (buildControllerStream (configSysex[0].data () + 1, kEncodedSize, ccStream.data ()));
	ccStreamIndex = 0;

	buildConfigurationPayload (deviceState, kConfigSelectorSecond, payloadScratch.data ());
	buildSysexMessage (payloadScratch.data (), kConfigPayloadSize, configSysex[1].data ());
	for (const ConfigSysexBuffer& message : configSysex)
		sendSysex (events, message.data (), message.size (), 0);
}

void ZorvaniProcessor::sendSlotCommand (IEventList* events, bool save)
{
	// One command of each kind per call: a second one would rebuild bytes that the
	// first event still points at. A host sends one queue per parameter anyway.
	bool& sentThisCall = save ? saveSentThisCall : loadSentThisCall;
	if (!events || sentThisCall)
		return;
	const auto slotByte = static_cast<uint8> (slot - 1);
	if (save)
	{
		if (!isConfigurationSendable (deviceState))
			return;
		buildSavePayload (deviceState, slotByte, payloadScratch.data ());
		buildSysexMessage (payloadScratch.data (), kSavePayloadSize, saveSysex.data ());
		sendSysex (events, saveSysex.data (), saveSysex.size (), 0);
	}
	else
	{
		buildLoadPayload (slotByte, payloadScratch.data ());
		buildSysexMessage (payloadScratch.data (), kLoadPayloadSize, loadSysex.data ());
		sendSysex (events, loadSysex.data (), loadSysex.size (), 0);
	}
	sentThisCall = true;
}

void ZorvaniProcessor::startFullSend (IEventList* events)
{
	sendConfiguration (events);
	sendAllPending = configDirty = false;
	sendControllerResets (events);
	directSendIndex = 0;
}

void ZorvaniProcessor::sendControllerStreamSlice (IEventList* events)
{
	if (ccStreamIndex < 0 || !events)
		return;
	const int32 end = std::min (ccStreamIndex + kControllerPairsPerProcess, ccStreamSize);
	for (int32 i = ccStreamIndex; i < end; ++i)
	{
		const ControllerPair& pair = ccStream[static_cast<size_t> (i)];
		sendControlChange (events, kStreamChannel, pair.controller, static_cast<int8> (pair.value), 0);
	}
	ccStreamIndex = end >= ccStreamSize ? -1 : end;
}

void ZorvaniProcessor::sendDirectEntriesSlice (IEventList* events)
{
	if (directSendIndex < 0 || !events)
		return;
	directSendIndex = sendDirectEntries (events, deviceState, directSendIndex, kDirectEntriesPerProcess);
	if (directSendIndex >= kNumDirectEntries)
		directSendIndex = -1;
}

void ZorvaniProcessor::writeSilence (ProcessData& data)
{
	if (!data.outputs)
		return;
	const int32 samples = std::max (data.numSamples, 0);
	for (int32 bus = 0; bus < data.numOutputs; ++bus)
	{
		AudioBusBuffers& buffers = data.outputs[bus];
		for (int32 channel = 0; channel < buffers.numChannels; ++channel)
			if (buffers.channelBuffers32 && buffers.channelBuffers32[channel])
				std::fill_n (buffers.channelBuffers32[channel], samples, 0.0f);
		buffers.silenceFlags = buffers.numChannels >= 64 ? ~uint64 (0) : (uint64 (1) << buffers.numChannels) - 1;
	}
}

} // namespace Zorvani
