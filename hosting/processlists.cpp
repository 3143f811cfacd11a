#include "hosting/processlists.h"

namespace Zorvani {
namespace Host {

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API EventList::getEvent (int32 index, Event& e)
{
	if (index < 0 || index >= getEventCount ())
		return kInvalidArgument;
	e = events[static_cast<size_t> (index)];
	return kResultOk;
}

tresult PLUGIN_API EventList::addEvent (Event& e)
{
	if (events.size () == events.capacity ())
		return kOutOfMemory; // growing would allocate on the audio thread
	events.push_back (e);
	return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::getPoint (int32 index, int32& sampleOffset, ParamValue& value)
{
	if (index < 0 || index >= getPointCount ())
		return kInvalidArgument;
	sampleOffset = points[static_cast<size_t> (index)].sampleOffset;
	value = points[static_cast<size_t> (index)].value;
	return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint (int32 sampleOffset, ParamValue value, int32& index)
{
	if (points.size () == points.capacity ())
		return kOutOfMemory;
	index = getPointCount ();
	points.push_back ({sampleOffset, value});
	return kResultOk;
}

ParameterChanges::ParameterChanges (size_t capacity, size_t pointsPerQueue)
{
	queues.reserve (capacity);
	for (size_t i = 0; i < capacity; ++i)
		queues.push_back (std::make_unique<ParamValueQueue> (pointsPerQueue));
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
	if (index < 0 || static_cast<size_t> (index) >= used)
		return nullptr;
	return queues[static_cast<size_t> (index)].get ();
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const ParamID& id, int32& index)
{
	for (size_t i = 0; i < used; ++i)
		if (queues[i]->getParameterId () == id)
		{
			index = static_cast<int32> (i);
			return queues[i].get ();
		}
	if (used == queues.size ())
		return nullptr;
	index = static_cast<int32> (used);
	queues[used]->reset (id);
	return queues[used++].get ();
}

bool ParameterChanges::add (ParamID id, ParamValue value, int32 sampleOffset)
{
	int32 index = 0;
	IParamValueQueue* queue = addParameterData (id, index);
	return queue && queue->addPoint (sampleOffset, value, index) == kResultOk;
}

} // namespace Host
} // namespace Zorvani
