#include "standalone/processdriver.h"

#include "hosting/midicodec.h"

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;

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
		addOwedNoteOffs ();
	}
	// The window's edits first: a queue's points must come in time order, and a mapped
	// controller of this block lies at its own frame, at 0 or later.
	if (!heldBack)
		takeEdits ();
}

void ProcessDriver::beginBlock (uint64 clockFrames)
{
	stage.followClock (clockFrames);
	beginBlock ();
}

void ProcessDriver::addMidiInput (uint32 frame, const uint8* bytes, size_t size)
{
	Event event;
	if (!Host::decodeMidi (bytes, size, event))
		return;
	// Input kept through held blocks goes at the start of the call that takes it, in the order it came.
	event.sampleOffset = heldBack ? 0 : static_cast<int32> (frame);
	if (keepInput (event))
		return;
	if (event.type == Event::kNoteOffEvent)
		owedNoteOffs.owe (event.noteOff.channel, event.noteOff.pitch);
	else
		inputDropped.fetch_add (1, std::memory_order_relaxed);
}

bool ProcessDriver::keepInput (Event& event)
{
	// A SysEx message's bytes live in the port buffer of this block alone.
	if (event.type == Event::kDataEvent && heldBack)
		return false;
	// A controller the plug-in maps becomes a change of its parameter, as a host makes it.
	const ParamID id = mappedParameter (event);
	if (id == kUnmapped)
		return inputEvents.addEvent (event) == kResultOk;
	const ParamValue value = event.midiCCOut.value / 127.0;
	if (!inputChanges.add (id, value, event.sampleOffset))
		return false;
	if (!changesForController.push ({id, value}))
		changesDropped.fetch_add (1, std::memory_order_relaxed);
	return true;
}

ParamID ProcessDriver::mappedParameter (const Event& event) const
{
	if (event.type != Event::kLegacyMIDICCOutEvent || event.midiCCOut.controlNumber >= kControllers)
		return kUnmapped;
	return controllerMapping[static_cast<size_t> (event.midiCCOut.channel * kControllers +
	                                              event.midiCCOut.controlNumber)];
}

void ProcessDriver::addOwedNoteOffs ()
{
	static_assert (OwedNoteOffs::kSlots <= kMaxEvents, "an empty list takes every owed note-off");
	auto add = [this] (int channel, int pitch) {
		const uint8 noteOff[] = {static_cast<uint8> (0x80 | channel), static_cast<uint8> (pitch), 0};
		Event event;
		return Host::decodeMidi (noteOff, sizeof (noteOff), event) && inputEvents.addEvent (event) == kResultOk;
	};
	owedNoteOffs.pay (add, [] { return true; });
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
		Host::RawMidiMessage message;
		if (!Host::encodeMidi (event, message))
			continue;
		int32 frame = event.sampleOffset < 0 ? 0 : event.sampleOffset;
		if (frame >= numFrames)
			frame = numFrames - 1;
		stage.push (static_cast<uint32> (frame), message.bytes, message.size);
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
