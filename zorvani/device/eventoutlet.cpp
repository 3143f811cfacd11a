/*
 * Wraps the host's output list for one process call. open resets the per-call flags. addEvent
 * takes the processor's own messages and, under a pace, moves or holds them according to the
 * cable's first free frame. passThrough takes the track's events at their own offset. Both paths
 * reach hand, which counts what the list took and gives each taken event's frame and byte count to
 * the pace.
 */
#include "device/eventoutlet.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <algorithm>

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

/** The bytes an event occupies on a MIDI cable, without running status; 0 for events that are no
    MIDI (note expression, chords, scales). */
uint64 cableBytes (const Event& e)
{
	// A SysEx counts its data size as carried, and legacy controller events take two or three
	// bytes depending on the message.
	switch (e.type)
	{
		case Event::kNoteOnEvent:
		case Event::kNoteOffEvent:
		case Event::kPolyPressureEvent: return 3;
		case Event::kDataEvent: return e.data.type == DataEvent::kMidiSysEx ? e.data.size : 0;
		case Event::kLegacyMIDICCOutEvent:
			switch (e.midiCCOut.controlNumber)
			{
				case kAfterTouch:
				case kCtrlProgramChange:
				case kCtrlQuarterFrame: return 2;
				default: return 3; // controllers, pitch bend, poly pressure
			}
		default: return 0;
	}
}

} // namespace

void EventOutlet::open (IEventList* list, uint64 start, int32 numSamples)
{
	hostList = list;
	blocked = list == nullptr;
	held = false;
	taken = 0;
	blockStart = start;
	// A negative numSamples counts as 0. A start of 1000 with 512 samples ends at 1512.
	blockEnd = start + uint64 (std::max (numSamples, 0));
}

int32 PLUGIN_API EventOutlet::getEventCount () { return hostList ? hostList->getEventCount () : 0; }

tresult PLUGIN_API EventOutlet::getEvent (int32 index, Event& e)
{
	return hostList ? hostList->getEvent (index, e) : kResultFalse;
}

tresult PLUGIN_API EventOutlet::addEvent (Event& e)
{
	if (blocked || held)
		return kResultFalse;
	if (pace.isPaced ())
	{
		// For example, take a block of 1000..1512 and an offset of 10. If the cable is free from
		// 1100, the event moves to offset 100. If it is free only from 1600, the event is held,
		// and so is every later one.
		const uint64 start = pace.firstFreeFrame (blockStart + uint64 (std::max (e.sampleOffset, 0)));
		if (start >= blockEnd)
		{
			held = true;
			return kResultFalse;
		}
		e.sampleOffset = static_cast<int32> (start - blockStart);
	}
	return hand (e);
}

tresult EventOutlet::passThrough (Event& e)
{
	if (blocked)
		return kResultFalse;
	return hand (e);
}

tresult EventOutlet::hand (Event& e)
{
	// A refusal after the list took something blocks the rest of the call. A refusal with nothing
	// taken returns kResultOk, so the caller drops the event instead of owing it.
	if (hostList->addEvent (e) == kResultOk)
	{
		++taken;
		if (pace.isPaced ())
			pace.carry (blockStart + uint64 (std::max (e.sampleOffset, 0)), cableBytes (e));
	}
	else if (taken > 0)
	{
		blocked = true;
		return kResultFalse;
	}
	return kResultOk;
}

tresult PLUGIN_API EventOutlet::queryInterface (const TUID iid, void** obj)
{
	// Only FUnknown and IEventList are answered, and no reference is counted, since addRef and
	// release are fixed at 1.
	if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IEventList::iid))
	{
		*obj = static_cast<IEventList*> (this);
		return kResultOk;
	}
	*obj = nullptr;
	return kNoInterface;
}

} // namespace Zorvani
