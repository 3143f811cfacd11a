#include "hostrunloop.h"

#if SMTG_OS_LINUX

#include "base/source/fobject.h"

namespace Zorvani {

using namespace Steinberg;

class HostRunLoop::EventHandler : public FObject, public Linux::IEventHandler
{
public:
	explicit EventHandler (Callback callback) : callback (std::move (callback)) {}
	void PLUGIN_API onFDIsSet (Linux::FileDescriptor) override
	{
		// A callback may unregister its own handler: the handler stays alive until it returns,
		// and the callback runs from a copy, as unregistering disarms the original.
		IPtr<EventHandler> keepAlive (this);
		Callback call = callback;
		if (call)
			call ();
	}
	// Cleared on unregistering: a host may still hold the handler for a moment.
	void disarm () { callback = nullptr; }

	OBJ_METHODS (EventHandler, FObject)
	DEFINE_INTERFACES
	DEF_INTERFACE (Linux::IEventHandler)
	END_DEFINE_INTERFACES (FObject)
	REFCOUNT_METHODS (FObject)

private:
	Callback callback;
};

class HostRunLoop::TimerHandler : public FObject, public Linux::ITimerHandler
{
public:
	explicit TimerHandler (Callback callback) : callback (std::move (callback)) {}
	void PLUGIN_API onTimer () override
	{
		// One-shot timers (a redraw, the tooltip delay) unregister themselves from inside their
		// callback: the handler stays alive until it returns, and the callback runs from a copy,
		// as unregistering disarms the original.
		IPtr<TimerHandler> keepAlive (this);
		Callback call = callback;
		if (call)
			call ();
	}
	void disarm () { callback = nullptr; }

	OBJ_METHODS (TimerHandler, FObject)
	DEFINE_INTERFACES
	DEF_INTERFACE (Linux::ITimerHandler)
	END_DEFINE_INTERFACES (FObject)
	REFCOUNT_METHODS (FObject)

private:
	Callback callback;
};

HostRunLoop::HostRunLoop (Linux::IRunLoop* loop) : runLoop (loop) {}

HostRunLoop::~HostRunLoop ()
{
	while (!eventHandlers.empty ())
		unregisterFileDescriptor (eventHandlers.begin ()->first);
	while (!timerHandlers.empty ())
		unregisterTimer (timerHandlers.begin ()->first);
}

UI::IPlatformRunLoop::Handle HostRunLoop::registerFileDescriptor (int fd, Callback callback)
{
	if (!runLoop)
		return kInvalidHandle;
	auto handler = owned (new EventHandler (std::move (callback)));
	if (runLoop->registerEventHandler (handler, fd) != kResultOk)
		return kInvalidHandle;
	Handle handle = nextHandle++;
	eventHandlers[handle] = handler;
	return handle;
}

void HostRunLoop::unregisterFileDescriptor (Handle handle)
{
	auto found = eventHandlers.find (handle);
	if (found == eventHandlers.end ())
		return;
	found->second->disarm ();
	runLoop->unregisterEventHandler (found->second);
	eventHandlers.erase (found);
}

UI::IPlatformRunLoop::Handle HostRunLoop::registerTimer (uint32_t intervalMs, Callback callback)
{
	if (!runLoop)
		return kInvalidHandle;
	auto handler = owned (new TimerHandler (std::move (callback)));
	if (runLoop->registerTimer (handler, intervalMs) != kResultOk)
		return kInvalidHandle;
	Handle handle = nextHandle++;
	timerHandlers[handle] = handler;
	return handle;
}

void HostRunLoop::unregisterTimer (Handle handle)
{
	auto found = timerHandlers.find (handle);
	if (found == timerHandlers.end ())
		return;
	found->second->disarm ();
	runLoop->unregisterTimer (found->second);
	timerHandlers.erase (found);
}

Linux::IRunLoop* HostRunLoop::findRunLoop (FUnknown* plugFrame, FUnknown* hostContext)
{
	for (FUnknown* candidate : {plugFrame, hostContext})
	{
		Linux::IRunLoop* loop = nullptr;
		if (candidate &&
		    candidate->queryInterface (Linux::IRunLoop::iid, reinterpret_cast<void**> (&loop)) == kResultOk && loop)
		{
			loop->release (); // the host keeps it alive while the view is attached
			return loop;
		}
	}
	return nullptr;
}

} // namespace Zorvani

#endif
