#include "device/eventoutlet.h"

namespace Zorvani {

using namespace Steinberg;
using namespace Steinberg::Vst;

void EventOutlet::open (IEventList* list)
{
	hostList = list;
	blocked = list == nullptr;
	taken = 0;
}

int32 PLUGIN_API EventOutlet::getEventCount () { return hostList ? hostList->getEventCount () : 0; }

tresult PLUGIN_API EventOutlet::getEvent (int32 index, Event& e)
{
	return hostList ? hostList->getEvent (index, e) : kResultFalse;
}

tresult PLUGIN_API EventOutlet::addEvent (Event& e)
{
	if (blocked)
		return kResultFalse;
	if (hostList->addEvent (e) == kResultOk)
		++taken;
	else if (taken > 0)
	{
		blocked = true;
		return kResultFalse;
	}
	return kResultOk;
}

tresult PLUGIN_API EventOutlet::queryInterface (const TUID iid, void** obj)
{
	if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IEventList::iid))
	{
		*obj = static_cast<IEventList*> (this);
		return kResultOk;
	}
	*obj = nullptr;
	return kNoInterface;
}

} // namespace Zorvani
