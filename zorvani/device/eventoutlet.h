// The host's output event list as the processor fills it in one process call.
//
// A host's list may be full (the SDK's own hosting list holds a fixed number
// of events). What it refuses must not be lost, and what is owed must reach
// the device in the order it was made: so once the list refuses an event,
// every later event of the call is refused too, and the processor keeps
// everything refused for a later call. An event that the list refuses before
// it took anything in this call would be refused for ever; it is dropped, so
// that nothing is owed without end.
#pragma once

#include "pluginterfaces/vst/ivstevents.h"

namespace Zorvani {

class EventOutlet final : public Steinberg::Vst::IEventList
{
public:
	/** Starts a process call on the host's list; with none, everything is refused. */
	void open (Steinberg::Vst::IEventList* list);

	/** The list refused an event of this call: everything after it waits for a later call. */
	bool isBlocked () const { return blocked; }

	Steinberg::int32 PLUGIN_API getEventCount () SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API getEvent (Steinberg::int32 index, Steinberg::Vst::Event& e) SMTG_OVERRIDE;
	/** kResultOk when the event has left (or was dropped), kResultFalse when it is owed. */
	Steinberg::tresult PLUGIN_API addEvent (Steinberg::Vst::Event& e) SMTG_OVERRIDE;

	// Lives inside the processor: never reference-counted away, never handed out.
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) SMTG_OVERRIDE;
	Steinberg::uint32 PLUGIN_API addRef () SMTG_OVERRIDE { return 1; }
	Steinberg::uint32 PLUGIN_API release () SMTG_OVERRIDE { return 1; }

private:
	Steinberg::Vst::IEventList* hostList = nullptr;
	bool blocked = true;
	Steinberg::int32 taken = 0; // by the host, in this call
};

} // namespace Zorvani
