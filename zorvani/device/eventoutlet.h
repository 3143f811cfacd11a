// The host's output event list as the processor fills it in one process call.
//
// A host's list may be full (the SDK's own hosting list holds a fixed number
// of events). What it refuses must not be lost, and what is owed must reach
// the device in the order it was made: so once the list refuses an event,
// every later event of the call is refused too, and the processor keeps
// everything refused for a later call. An event that the list refuses before
// it took anything in this call would be refused for ever; it is dropped, so
// that nothing is owed without end.
//
// Under a cable pace the outlet also holds back the processor's own messages
// that the cable could not carry before the block ends: each goes at the first
// frame the cable is free (its sample offset moves later, never earlier), and
// once one is held every later one of the call is held too, so that they keep
// their order. The track's events that pass through are of their moment: they
// go at their own offset, and the cable carries them before what comes next.
#pragma once

#include "device/cablepace.h"

#include "pluginterfaces/vst/ivstevents.h"

namespace Zorvani {

class EventOutlet final : public Steinberg::Vst::IEventList
{
public:
	/** Starts a process call on the host's list; with none, everything is refused. The call's
	    block starts at frame blockStart of the cable's clock and has numSamples frames. */
	void open (Steinberg::Vst::IEventList* list, Steinberg::uint64 blockStart = 0, Steinberg::int32 numSamples = 0);

	/** The pace the processor's own messages keep; off unless its rate is set. */
	CablePace& cable () { return pace; }

	/** The list refused an event of this call, or the cable holds the processor's messages back:
	    every message after it waits for a later call. */
	bool isBlocked () const { return blocked || held; }

	/** An event of the track, passed through at its own offset; kResultOk when it left (or was
	    dropped), kResultFalse when the list refused it. */
	Steinberg::tresult passThrough (Steinberg::Vst::Event& e);

	Steinberg::int32 PLUGIN_API getEventCount () SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API getEvent (Steinberg::int32 index, Steinberg::Vst::Event& e) SMTG_OVERRIDE;
	/** A message of the processor's own: kResultOk when the event has left (or was dropped),
	    kResultFalse when it is owed. */
	Steinberg::tresult PLUGIN_API addEvent (Steinberg::Vst::Event& e) SMTG_OVERRIDE;

	// Lives inside the processor: never reference-counted away, never handed out.
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) SMTG_OVERRIDE;
	Steinberg::uint32 PLUGIN_API addRef () SMTG_OVERRIDE { return 1; }
	Steinberg::uint32 PLUGIN_API release () SMTG_OVERRIDE { return 1; }

private:
	/** Hands e to the host's list, and to the cable when the list took it. */
	Steinberg::tresult hand (Steinberg::Vst::Event& e);

	Steinberg::Vst::IEventList* hostList = nullptr;
	bool blocked = true;
	bool held = false;
	Steinberg::int32 taken = 0; // by the host, in this call
	CablePace pace;
	Steinberg::uint64 blockStart = 0;
	Steinberg::uint64 blockEnd = 0;
};

} // namespace Zorvani
