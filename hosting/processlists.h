// The lists a host hands to process: events and parameter changes. The SDK
// subset has only their interfaces. Every list has a fixed capacity, reserved
// when it is made, so that adding to it inside process allocates nothing; a
// full list refuses further entries as a host's list would.
#pragma once

#include "hosting/hostowned.h"

#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Zorvani {
namespace Host {

class EventList final : public HostOwned<Steinberg::Vst::IEventList>
{
public:
	explicit EventList (size_t capacity = 4096) { events.reserve (capacity); }

	Steinberg::int32 PLUGIN_API getEventCount () SMTG_OVERRIDE
	{
		return static_cast<Steinberg::int32> (events.size ());
	}
	Steinberg::tresult PLUGIN_API getEvent (Steinberg::int32 index, Steinberg::Vst::Event& e) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API addEvent (Steinberg::Vst::Event& e) SMTG_OVERRIDE;

	void clear () { events.clear (); }
	const std::vector<Steinberg::Vst::Event>& all () const { return events; }

private:
	std::vector<Steinberg::Vst::Event> events;
};

class ParamValueQueue final : public HostOwned<Steinberg::Vst::IParamValueQueue>
{
public:
	explicit ParamValueQueue (size_t capacity = 64) { points.reserve (capacity); }

	Steinberg::Vst::ParamID PLUGIN_API getParameterId () SMTG_OVERRIDE { return id; }
	Steinberg::int32 PLUGIN_API getPointCount () SMTG_OVERRIDE
	{
		return static_cast<Steinberg::int32> (points.size ());
	}
	Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
	                                        Steinberg::Vst::ParamValue& value) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
	                                        Steinberg::int32& index) SMTG_OVERRIDE;

	void reset (Steinberg::Vst::ParamID newId)
	{
		id = newId;
		points.clear ();
	}

private:
	struct Point
	{
		Steinberg::int32 sampleOffset;
		Steinberg::Vst::ParamValue value;
	};
	Steinberg::Vst::ParamID id = 0;
	std::vector<Point> points;
};

class ParameterChanges final : public HostOwned<Steinberg::Vst::IParameterChanges>
{
public:
	explicit ParameterChanges (size_t capacity = 256, size_t pointsPerQueue = 64);

	Steinberg::int32 PLUGIN_API getParameterCount () SMTG_OVERRIDE { return static_cast<Steinberg::int32> (used); }
	Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) SMTG_OVERRIDE;
	/** The queue of id: the one already in the list, or a new one at its end. */
	Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
	                                                               Steinberg::int32& index) SMTG_OVERRIDE;

	void clear () { used = 0; }
	/** Adds a point to the queue of id; false when the list or the queue is full. */
	bool add (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value, Steinberg::int32 sampleOffset = 0);

private:
	std::vector<std::unique_ptr<ParamValueQueue>> queues;
	size_t used = 0;
};

} // namespace Host
} // namespace Zorvani
