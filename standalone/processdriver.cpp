#include "standalone/processdriver.h"

#include <cmath>

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr uint8 kNoteOff = 0x80;
constexpr uint8 kNoteOn = 0x90;
constexpr uint8 kPolyPressure = 0xA0;
constexpr uint8 kControlChange = 0xB0;
constexpr uint8 kProgramChange = 0xC0;
constexpr uint8 kChannelPressure = 0xD0;
constexpr uint8 kPitchBend = 0xE0;
constexpr uint8 kSysexStart = 0xF0;

uint8 midiVelocity (float velocity)
{
	if (!(velocity > 0.0f))
		return 0;
	return static_cast<uint8> (std::lround (std::fmin (velocity, 1.0f) * 127.0f));
}

uint8 status (uint8 kind, int32 channel) { return static_cast<uint8> (kind | (channel & 0x0F)); }
uint8 dataByte (int32 value) { return static_cast<uint8> (value & 0x7F); }

} // namespace

bool eventToMidi (const Event& event, uint8 (&shortMessage)[3], const uint8*& bytes, uint32& size)
{
	bytes = shortMessage;
	size = 3;
	switch (event.type)
	{
		case Event::kNoteOnEvent:
			shortMessage[0] = status (kNoteOn, event.noteOn.channel);
			shortMessage[1] = dataByte (event.noteOn.pitch);
			shortMessage[2] = midiVelocity (event.noteOn.velocity);
			return true;
		case Event::kNoteOffEvent:
			shortMessage[0] = status (kNoteOff, event.noteOff.channel);
			shortMessage[1] = dataByte (event.noteOff.pitch);
			shortMessage[2] = midiVelocity (event.noteOff.velocity);
			return true;
		case Event::kPolyPressureEvent:
			shortMessage[0] = status (kPolyPressure, event.polyPressure.channel);
			shortMessage[1] = dataByte (event.polyPressure.pitch);
			shortMessage[2] = midiVelocity (event.polyPressure.pressure);
			return true;
		case Event::kLegacyMIDICCOutEvent:
		{
			const auto& cc = event.midiCCOut;
			const int32 number = cc.controlNumber;
			if (number < 128)
			{
				shortMessage[0] = status (kControlChange, cc.channel);
				shortMessage[1] = dataByte (number);
				shortMessage[2] = dataByte (cc.value);
				return true;
			}
			if (number == kAfterTouch || number == kCtrlProgramChange)
			{
				shortMessage[0] = status (number == kAfterTouch ? kChannelPressure : kProgramChange, cc.channel);
				shortMessage[1] = dataByte (cc.value);
				size = 2;
				return true;
			}
			if (number == kPitchBend)
			{
				shortMessage[0] = status (kPitchBend, cc.channel);
				shortMessage[1] = dataByte (cc.value);
				shortMessage[2] = dataByte (cc.value2);
				return true;
			}
			return false;
		}
		case Event::kDataEvent:
			if (event.data.type != DataEvent::kMidiSysEx || !event.data.bytes || event.data.size == 0)
				return false;
			bytes = event.data.bytes;
			size = event.data.size;
			return true;
		default: return false;
	}
}

ProcessDriver::ProcessDriver (IComponent* component, IAudioProcessor* processor)
: component (component), processor (processor)
{
	order.resize (kMaxEvents);
	stage.setPacing (OutputPacing {0, 0});
	controllerMapping.fill (kUnmapped);
	for (size_t i = 0; i < buffers.size (); ++i)
	{
		buffers[i].assign (kMaxBlockSize, 0.0f);
		channelPointers[i] = buffers[i].data ();
	}
	outputBus.numChannels = static_cast<int32> (buffers.size ());
	outputBus.channelBuffers32 = channelPointers.data ();
	data.processMode = kRealtime;
	data.symbolicSampleSize = kSample32;
	data.numOutputs = 1;
	data.outputs = &outputBus;
	data.inputParameterChanges = &inputChanges;
	data.outputParameterChanges = &outputChanges;
	data.inputEvents = &inputEvents;
	data.outputEvents = &outputEvents;
}

ProcessDriver::~ProcessDriver () { deactivate (); }

bool ProcessDriver::activate (double sampleRate)
{
	deactivate ();
	ProcessSetup setup {kRealtime, kSample32, kMaxBlockSize, sampleRate};
	if (!processor || !component || processor->setupProcessing (setup) != kResultOk ||
	    component->setActive (true) != kResultOk)
		return false;
	processor->setProcessing (true);
	stage.reset (sampleRate);
	heldBack = false;
	inputEvents.clear ();
	inputChanges.clear ();
	active = true;
	return true;
}

void ProcessDriver::deactivate ()
{
	if (!active)
		return;
	processor->setProcessing (false);
	component->setActive (false);
	active = false;
}

void ProcessDriver::setMidiMapping (IMidiMapping* mapping)
{
	controllerMapping.fill (kUnmapped);
	if (!mapping)
		return;
	for (int channel = 0; channel < kMidiChannels; ++channel)
		for (int controller = 0; controller < kControllers; ++controller)
		{
			ParamID id = 0;
			if (mapping->getMidiControllerAssignment (0, static_cast<int16> (channel),
			                                          static_cast<CtrlNumber> (controller), id) == kResultOk)
				controllerMapping[static_cast<size_t> (channel * kControllers + controller)] = id;
		}
}

void ProcessDriver::beginBlock ()
{
	// When the queue cannot take what one call may emit, the processor is not called at all:
	// its full send and paced sends simply wait, the window's edits stay in their queue, and the
	// MIDI input of held blocks is kept for the next call at its start. Calling it without an
	// output list instead would lose what it passes through and the messages of edits.
	const bool lastWasHeld = heldBack;
	heldBack = !stage.canTakeACall ();
	stage.status.waiting.store (heldBack, std::memory_order_relaxed);
	if (!lastWasHeld)
	{
		inputEvents.clear ();
		inputChanges.clear ();
	}
	// The window's edits first: a queue's points must come in time order, and a mapped
	// controller of this block lies at its own frame, at 0 or later.
	if (!heldBack)
		takeEdits ();
}

void ProcessDriver::addMidiInput (uint32 frame, const uint8* bytes, size_t size)
{
	if (!bytes || size == 0)
		return;
	Event event {};
	event.busIndex = 0;
	// Input kept through held blocks goes at the start of the call that takes it, in the order it came.
	event.sampleOffset = heldBack ? 0 : static_cast<int32> (frame);
	const uint8 first = bytes[0];
	if (first == kSysexStart)
	{
		// A SysEx message's bytes live in the port buffer of this block alone.
		if (heldBack)
		{
			inputDropped.fetch_add (1, std::memory_order_relaxed);
			return;
		}
		event.type = Event::kDataEvent;
		event.data = {static_cast<uint32> (size), DataEvent::kMidiSysEx, bytes};
		if (inputEvents.addEvent (event) != kResultOk)
			inputDropped.fetch_add (1, std::memory_order_relaxed);
		return;
	}
	if (first < 0x80 || first >= 0xF0)
		return; // running status is not used on JACK; system messages are not the device's
	const int16 channel = first & 0x0F;
	const uint8 kind = first & 0xF0;
	const bool twoDataBytes = kind != kProgramChange && kind != kChannelPressure;
	if (size < (twoDataBytes ? 3u : 2u))
		return;
	const uint8 a = bytes[1] & 0x7F;
	const uint8 b = twoDataBytes ? bytes[2] & 0x7F : 0;
	switch (kind)
	{
		case kNoteOn:
			if (b > 0)
			{
				event.type = Event::kNoteOnEvent;
				event.noteOn = {channel, a, 0.0f, b / 127.0f, 0, -1};
				break;
			}
			[[fallthrough]]; // velocity 0 ends the note
		case kNoteOff:
			event.type = Event::kNoteOffEvent;
			event.noteOff = {channel, a, b / 127.0f, -1, 0.0f};
			break;
		case kPolyPressure:
			event.type = Event::kPolyPressureEvent;
			event.polyPressure = {channel, a, b / 127.0f, -1};
			break;
		case kControlChange:
		{
			// A controller the plug-in maps becomes a change of its parameter, as a host makes it.
			const ParamID id = controllerMapping[static_cast<size_t> (channel * kControllers + a)];
			if (id != kUnmapped)
			{
				const ParamValue value = b / 127.0;
				inputChanges.add (id, value, event.sampleOffset);
				if (!changesForController.push ({id, value}))
					changesDropped.fetch_add (1, std::memory_order_relaxed);
				return;
			}
			event.type = Event::kLegacyMIDICCOutEvent;
			event.midiCCOut = {a, static_cast<int8> (channel), static_cast<int8> (b), 0};
			break;
		}
		case kProgramChange:
		case kChannelPressure:
			event.type = Event::kLegacyMIDICCOutEvent;
			event.midiCCOut = {static_cast<uint8> (kind == kProgramChange ? kCtrlProgramChange : kAfterTouch),
			                   static_cast<int8> (channel), static_cast<int8> (a), 0};
			break;
		case kPitchBend:
			event.type = Event::kLegacyMIDICCOutEvent;
			event.midiCCOut = {static_cast<uint8> (kPitchBend), static_cast<int8> (channel), static_cast<int8> (a),
			                   static_cast<int8> (b)};
			break;
		default: return;
	}
	inputEvents.addEvent (event);
}

void ProcessDriver::takeEdits ()
{
	// An edit that finds its queue full stays for the next block.
	while (const ParameterEdit* edit = edits.front ())
	{
		if (!inputChanges.add (edit->id, edit->value, 0))
			break;
		edits.pop ();
	}
}

void ProcessDriver::reportChanges ()
{
	for (int32 i = 0; i < outputChanges.getParameterCount (); ++i)
	{
		IParamValueQueue* queue = outputChanges.getParameterData (i);
		const int32 points = queue ? queue->getPointCount () : 0;
		int32 offset = 0;
		ParamValue value = 0;
		if (points > 0 && queue->getPoint (points - 1, offset, value) == kResultOk &&
		    !changesForController.push ({queue->getParameterId (), value}))
			changesDropped.fetch_add (1, std::memory_order_relaxed);
	}
}

void ProcessDriver::queueOutput (int32 numFrames)
{
	// A port takes its events in time order; the processor's are in the order it made them.
	// An insertion sort keeps equal times in that order and needs no memory of its own.
	const auto& events = outputEvents.all ();
	const uint32 count = static_cast<uint32> (events.size ());
	for (uint32 i = 0; i < count; ++i)
	{
		uint32 j = i;
		while (j > 0 && events[order[j - 1]].sampleOffset > events[i].sampleOffset)
		{
			order[j] = order[j - 1];
			--j;
		}
		order[j] = i;
	}
	for (uint32 i = 0; i < count; ++i)
	{
		const Event& event = events[order[i]];
		uint8 shortMessage[3];
		const uint8* bytes = nullptr;
		uint32 size = 0;
		if (!eventToMidi (event, shortMessage, bytes, size))
			continue;
		int32 frame = event.sampleOffset < 0 ? 0 : event.sampleOffset;
		if (frame >= numFrames)
			frame = numFrames - 1;
		stage.push (static_cast<uint32> (frame), bytes, size);
	}
}

int32 ProcessDriver::runBlock (int32 numFrames, IMidiSink& sink)
{
	if (!active || numFrames <= 0)
		return 0;
	if (numFrames > kMaxBlockSize)
		numFrames = kMaxBlockSize;
	const uint64 lostBefore = stage.status.messagesLost.load (std::memory_order_relaxed);
	if (!heldBack)
	{
		outputEvents.clear ();
		outputChanges.clear ();
		data.numSamples = numFrames;
		if (observer)
			observer->processStarted ();
		processor->process (data);
		if (observer)
			observer->processEnded ();
		reportChanges ();
		queueOutput (numFrames);
	}
	const int32 written = stage.drain (numFrames, sink);
	messagesWritten.fetch_add (static_cast<uint64> (written), std::memory_order_relaxed);
	if (const uint64 lost = stage.status.messagesLost.load (std::memory_order_relaxed) - lostBefore)
		messagesDropped.fetch_add (lost, std::memory_order_relaxed);
	return written;
}

} // namespace Zorvani
