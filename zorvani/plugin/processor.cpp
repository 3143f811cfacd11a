#include "plugin/processor.h"

#include "plugin/cids.h"
#include "plugin/processormessages.h"
#include "device/configvalidation.h"

#include <algorithm>
#include <utility>

// Threads. The host calls process on its audio thread and setState, getState
// and setActive on its UI thread, possibly while process runs. process must
// never wait, so the two threads share as little as possible:
//
// - deviceState, the pending-send flags, the indices of the paced sends and
//   every message buffer belong to the audio thread alone.
// - setActive only raises an atomic request (send everything again, leave the
//   device as it is, or stop the paced sends); process takes the requests at
//   its start. A request raised during a call is taken by the next one, so
//   none is lost.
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
//
// The cable's pace arrives from the controller as a message on the host's
// message thread; notify stores its rate in an atomic, and process follows it
// at its start.

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

bool isSwitchField (int32 field) { return field >= 1 && field <= kNumChipSwitches; }

/** Where id stands in the full send's sequence of direct values; -1 for no direct value. */
int32 directEntryIndex (ParamID id)
{
	int32 index = 0, field = 0;
	if (decodeChipParamId (id, index, field))
		return field >= 1 && field <= kNumChipFields ? index * kNumChipFields + field - 1 : -1;
	if (decodeVoiceParamId (id, index, field) && (field == kTranspose || field == kDetune))
		return kNumChips * kNumChipFields + 2 * index + (field == kTranspose ? 0 : 1);
	return -1;
}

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

/** Hosts may place events and points before a block's start or at and beyond its end;
    what leaves the plug-in goes at the nearest sample inside the block. */
int32 offsetInBlock (int32 sampleOffset, int32 numSamples)
{
	return std::clamp (sampleOffset, 0, std::max (numSamples - 1, 0));
}

/** F0, data bytes, F7: anything else would leave the device's MIDI parser inside a
    message and swallow what follows it, the configuration included. */
bool isFramedSysex (const DataEvent& data)
{
	if (!data.bytes || data.size < 2 || data.bytes[0] != 0xF0 || data.bytes[data.size - 1] != 0xF7)
		return false;
	return std::all_of (data.bytes + 1, data.bytes + data.size - 1, [] (uint8 byte) { return byte < 0x80; });
}

bool isMalformedSysex (const Event& event)
{
	return event.type == Event::kDataEvent && event.data.type == DataEvent::kMidiSysEx && !isFramedSysex (event.data);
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
	{
		const double frames = processSetup.sampleRate;
		paceFrameRate.store (frames >= 1.0 && frames < 1e7 ? static_cast<uint64> (frames + 0.5) : 48000,
		                     std::memory_order_relaxed);
	}
	if (state && std::exchange (quietActivation, false))
		keepDeviceRequested.store (true, std::memory_order_release);
	else if (state)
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

tresult PLUGIN_API ZorvaniProcessor::notify (IMessage* message)
{
	if (!message || !FIDStringsEqual (message->getMessageID (), kCablePaceMessageId))
		return AudioEffect::notify (message);
	IAttributeList* attributes = message->getAttributes ();
	int64 rate = 0;
	if (!attributes || attributes->getInt (kCablePaceRateAttribute, rate) != kResultOk || !isCablePaceRate (rate))
		return kResultFalse;
	requestedPace.store (static_cast<uint32> (rate), std::memory_order_relaxed);
	return kResultOk;
}

//------------------------------------------------------------------------
tresult PLUGIN_API ZorvaniProcessor::process (ProcessData& data)
{
	takeHostRequests ();
	followCablePace ();
	beginCall (data.outputEvents, data.numSamples);
	const bool hasOutput = data.outputEvents != nullptr;

	sendOwedMessages ();
	passThroughEvents (data);
	applyParameterChanges (data);
	if (configDirty && !sendAllPending && hasOutput)
	{
		queueCommand ({DeviceCommand::Kind::kConfiguration});
		configDirty = false;
		sendCommands ();
	}
	if (sendAllPending && hasOutput)
		startFullSend ();
	sendPacedSends ();
	writeSilence (data);

	publishState ();
	blockStart += static_cast<uint64> (std::max (data.numSamples, 0));
	return kResultOk;
}

void ZorvaniProcessor::takeHostRequests ()
{
	// Stop before a new send is started, so that deactivating and activating again restarts it.
	if (stopPacedSendsRequested.exchange (false, std::memory_order_acq_rel))
	{
		directSendIndex = ccStreamIndex = -1;
		roundOpen = false;
	}
	// Before a restored state and a full send asked for, so that those still go out.
	if (keepDeviceRequested.exchange (false, std::memory_order_acq_rel))
		sendAllPending = false;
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

void ZorvaniProcessor::followCablePace ()
{
	const uint32 rate = requestedPace.load (std::memory_order_relaxed);
	const uint64 frames = paceFrameRate.load (std::memory_order_relaxed);
	CablePace& cable = outlet.cable ();
	if (rate != cable.rate () || frames != cable.frameRate ())
		cable.setRate (rate, frames);
}

void ZorvaniProcessor::beginCall (IEventList* events, int32 numSamples)
{
	outlet.open (events, blockStart, numSamples);
	configSysexUsed = loadSysexUsed = saveSysexUsed = false;
	loadTriggered = saveTriggered = false;
}

//------------------------------------------------------------------------
// What an earlier call owes goes before anything of this call, so that the
// device receives every message in the order it was made, and an empty list
// takes at least the first of them: nothing waits without end.
void ZorvaniProcessor::sendOwedMessages ()
{
	sendOwedNoteOffs ();
	sendOwedDirectValues ();
	sendCommands ();
}

void ZorvaniProcessor::sendOwedNoteOffs ()
{
	if (owedNoteOffs.none ()) // nearly every call: it looks at no note at all
		return;
	auto send = [this] (int channel, int pitch) {
		Event off {};
		off.flags = Event::kIsLive;
		off.type = Event::kNoteOffEvent;
		off.noteOff = {static_cast<int16> (channel), static_cast<int16> (pitch), 0.0f, -1, 0.0f};
		return outlet.addEvent (off) == kResultOk;
	};
	owedNoteOffs.pay (send, [this] { return !outlet.isBlocked (); });
}

void ZorvaniProcessor::sendOwedDirectValues ()
{
	if (owedDirectValues.none ())
		return;
	for (int32 entry = 0; entry < kNumDirectEntries && !outlet.isBlocked (); ++entry)
	{
		ParamID id = 0;
		ParamValue value = 0.0;
		if (owedDirectValues.test (static_cast<size_t> (entry)) && deviceState.directEntry (entry, id, value))
			sendDirectValue (entry, id, value, 0); // the value the parameter holds now; owed still if refused
	}
}

bool ZorvaniProcessor::sendDirectValue (int32 entry, ParamID id, ParamValue value, int32 sampleOffset)
{
	const auto bit = static_cast<size_t> (entry);
	int32 chip = 0, field = 0;
	const bool isSwitch = decodeChipParamId (id, chip, field) && isSwitchField (field);
	const int32 taken = sendDirectMessage (&outlet, deviceState, id, value, sampleOffset);
	if (taken == (isSwitch ? 2 : 1))
	{
		owedDirectValues.reset (bit);
		return true;
	}
	if (taken == 1) // the switch's note-on left: the device holds the value, its note-off is owed
	{
		owedDirectValues.reset (bit);
		owedNoteOffs.owe (kFirstControlChannel + chip, field);
		return true;
	}
	return false;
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
		if (data.inputEvents->getEvent (i, event) != kResultOk || isMalformedSysex (event))
			continue;
		event.sampleOffset = offsetInBlock (event.sampleOffset, data.numSamples);
		// Every event reaches the device as it came. One the list refuses is of its moment and
		// is not sent later; but a refused note-off would leave a note hanging.
		const bool reachedDevice = outlet.passThrough (event) == kResultOk;
		if (event.type == Event::kNoteOnEvent)
			mirrorSwitchNote (event, reachedDevice, data.outputParameterChanges);
		else if (!reachedDevice && event.type == Event::kNoteOffEvent && event.noteOff.channel >= 0 &&
		         event.noteOff.channel < 16 && event.noteOff.pitch >= 0 && event.noteOff.pitch < 128)
			owedNoteOffs.owe (event.noteOff.channel, event.noteOff.pitch);
	}
}

void ZorvaniProcessor::mirrorSwitchNote (const Event& event, bool reachedDevice, IParameterChanges* outputChanges)
{
	const int32 chip = event.noteOn.channel - kFirstControlChannel;
	const int32 field = event.noteOn.pitch;
	if (chip < 0 || chip >= kNumChips || !isSwitchField (field))
		return;
	const ParamValue value = event.noteOn.velocity * 127.0f > 63.0f ? 1.0 : 0.0;
	const ParamID id = chipParamId (chip, field);
	if (!reachedDevice) // the device did not see the note: it gets the switch's value instead
		owedDirectValues.set (static_cast<size_t> (chip * kNumChipFields + field - 1));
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
			applyParameterChange (*queue, data.numSamples);
}

void ZorvaniProcessor::applyParameterChange (IParamValueQueue& queue, int32 numSamples)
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
				requestSlotCommand (id == kSaveSlotId);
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
	{
		configDirty = true;
		return;
	}
	const int32 entry = directEntryIndex (id);
	if (entry >= 0 && !sendDirectValue (entry, id, value, offsetInBlock (sampleOffset, numSamples)))
		owedDirectValues.set (static_cast<size_t> (entry));
}

//------------------------------------------------------------------------
void ZorvaniProcessor::queueCommand (const DeviceCommand& command)
{
	auto replaces = [&command] (const DeviceCommand& waiting) {
		return waiting.kind == command.kind &&
		       (command.kind != DeviceCommand::Kind::kSaveSlot || waiting.slot == command.slot);
	};
	auto first = commands.begin (), last = commands.begin () + static_cast<std::ptrdiff_t> (commandCount);
	commandCount = static_cast<size_t> (std::remove_if (first, last, replaces) - first);
	if (commandCount < commands.size ())
		commands[commandCount++] = command;
}

void ZorvaniProcessor::sendCommands ()
{
	size_t done = 0;
	while (done < commandCount && sendCommand (commands[done]))
		++done;
	if (done == 0)
		return;
	std::copy (commands.begin () + static_cast<std::ptrdiff_t> (done),
	           commands.begin () + static_cast<std::ptrdiff_t> (commandCount), commands.begin ());
	commandCount -= done;
}

bool ZorvaniProcessor::sendCommand (DeviceCommand& command)
{
	switch (command.kind)
	{
		case DeviceCommand::Kind::kConfiguration: return sendConfiguration (command);
		case DeviceCommand::Kind::kControllerResets: return sendControllerResets (command);
		case DeviceCommand::Kind::kLoadSlot:
		case DeviceCommand::Kind::kSaveSlot: return sendSlotCommand (command);
	}
	return true;
}

bool ZorvaniProcessor::sendConfiguration (DeviceCommand& command)
{
	if (command.progress == 0)
	{
		// Built when it can leave, from the newest values; never over bytes that left in this call.
		if (outlet.isBlocked () || configSysexUsed)
			return false;
		if (!isConfigurationSendable (deviceState))
			return true;
		buildConfiguration ();
		command.progress = 1;
	}
	for (; command.progress <= static_cast<int32> (configSysex.size ()); ++command.progress)
	{
		const ConfigSysexBuffer& message = configSysex[static_cast<size_t> (command.progress - 1)];
		if (!sendSysex (&outlet, message.data (), message.size (), 0))
			return false;
		configSysexUsed = true;
	}
	return true;
}

void ZorvaniProcessor::buildConfiguration ()
{
	constexpr size_t kEncodedSize = encodedSize (kConfigPayloadSize);
	buildConfigurationPayload (deviceState, kConfigSelector, payloadScratch.data ());
	buildSysexMessage (payloadScratch.data (), kConfigPayloadSize, configSysex[0].data ());
	// The stream carries the first message's encoded bytes, between F0 and F7.
	ccStreamSize =
	    static_cast<int32> (buildControllerStream (configSysex[0].data () + 1, kEncodedSize, ccStream.data ()));
	ccStreamIndex = 0;
	roundOpen = false; // a new stream starts a new round

	buildConfigurationPayload (deviceState, kConfigSelectorSecond, payloadScratch.data ());
	buildSysexMessage (payloadScratch.data (), kConfigPayloadSize, configSysex[1].data ());
}

bool ZorvaniProcessor::sendControllerResets (DeviceCommand& command)
{
	for (; command.progress < kNumChips; ++command.progress)
		if (!sendControlChange (&outlet, static_cast<int8> (kFirstControlChannel + command.progress),
		                        kResetAllControllers, 0, 0))
			return false;
	return true;
}

bool ZorvaniProcessor::sendSlotCommand (const DeviceCommand& command)
{
	const bool save = command.kind == DeviceCommand::Kind::kSaveSlot;
	bool& used = save ? saveSysexUsed : loadSysexUsed;
	if (outlet.isBlocked () || used)
		return false;
	const auto slotByte = static_cast<uint8> (command.slot - 1);
	if (save)
	{
		// A save that had to wait stores the configuration as it is when it leaves.
		if (!isConfigurationSendable (deviceState))
			return true;
		buildSavePayload (deviceState, slotByte, payloadScratch.data ());
		buildSysexMessage (payloadScratch.data (), kSavePayloadSize, saveSysex.data ());
		if (!sendSysex (&outlet, saveSysex.data (), saveSysex.size (), 0))
			return false;
	}
	else
	{
		buildLoadPayload (slotByte, payloadScratch.data ());
		buildSysexMessage (payloadScratch.data (), kLoadPayloadSize, loadSysex.data ());
		if (!sendSysex (&outlet, loadSysex.data (), loadSysex.size (), 0))
			return false;
	}
	used = true;
	return true;
}

void ZorvaniProcessor::requestSlotCommand (bool save)
{
	bool& triggered = save ? saveTriggered : loadTriggered;
	if (triggered)
		return;
	triggered = true;
	queueCommand ({save ? DeviceCommand::Kind::kSaveSlot : DeviceCommand::Kind::kLoadSlot, slot});
	sendCommands ();
}

void ZorvaniProcessor::startFullSend ()
{
	queueCommand ({DeviceCommand::Kind::kConfiguration});
	sendAllPending = configDirty = false;
	queueCommand ({DeviceCommand::Kind::kControllerResets});
	directSendIndex = 0;
	roundOpen = false;
	sendCommands ();
}

// The paced sends follow every waiting command: the stream after its SysEx, the
// direct values after the resets that would clear them.
void ZorvaniProcessor::sendPacedSends ()
{
	if (commandCount > 0 || (ccStreamIndex < 0 && directSendIndex < 0))
		return;
	const bool paced = outlet.cable ().isPaced ();
	do
	{
		if (!roundOpen)
			openRound ();
		if (!sendRound ())
			break;
	} while (paced && (ccStreamIndex >= 0 || directSendIndex >= 0) && !outlet.isBlocked ());
	if (!paced)
		roundOpen = false; // what the list refused starts the next call's round
}

void ZorvaniProcessor::openRound ()
{
	ccRoundEnd = std::min (ccStreamIndex + kControllerPairsPerProcess, ccStreamSize);
	directRoundEnd = std::min (directSendIndex + kDirectEntriesPerProcess, kNumDirectEntries);
	roundOpen = true;
}

bool ZorvaniProcessor::sendRound ()
{
	for (; ccStreamIndex >= 0 && ccStreamIndex < ccRoundEnd; ++ccStreamIndex)
	{
		const ControllerPair& pair = ccStream[static_cast<size_t> (ccStreamIndex)];
		if (!sendControlChange (&outlet, kStreamChannel, pair.controller, static_cast<int8> (pair.value), 0))
			return false;
	}
	if (ccStreamIndex >= ccStreamSize)
		ccStreamIndex = -1;
	for (; directSendIndex >= 0 && directSendIndex < directRoundEnd; ++directSendIndex)
	{
		ParamID id = 0;
		ParamValue value = 0.0;
		// A refused entry waits at the send's index, not among the owed values.
		if (deviceState.directEntry (directSendIndex, id, value) &&
		    !sendDirectValue (directSendIndex, id, value, 0))
			return false;
	}
	if (directSendIndex >= kNumDirectEntries)
		directSendIndex = -1;
	roundOpen = false;
	return true;
}

void ZorvaniProcessor::writeSilence (ProcessData& data)
{
	if (!data.outputs)
		return;
	const int32 samples = std::max (data.numSamples, 0);
	for (int32 bus = 0; bus < data.numOutputs; ++bus)
	{
		AudioBusBuffers& buffers = data.outputs[bus];
		for (int32 channel = 0; buffers.channelBuffers32 && channel < buffers.numChannels; ++channel)
			if (buffers.channelBuffers32[channel])
				std::fill_n (buffers.channelBuffers32[channel], samples, 0.0f);
		// A silence flag has a bit for each of 64 channels; a host's count beyond that is no shift width.
		const int32 flagged = std::clamp (buffers.numChannels, 0, 64);
		buffers.silenceFlags = flagged == 64 ? ~uint64 (0) : (uint64 (1) << flagged) - 1;
	}
}

} // namespace Zorvani
