// The host's run loop on Linux: Steinberg::Linux::IRunLoop on the poll loop.
#include "hosting/runloop.h"

#include <algorithm>

namespace Zorvani {
namespace Host {

using namespace Steinberg;

RunLoop::~RunLoop ()
{
	// A plug-in that forgot to unregister is not called again, and not released here:
	// its handlers may already be gone with the library.
	eventHandlers.clear ();
	timers.clear ();
}

template <typename Handler>
bool RunLoop::forget (std::vector<Registration<Handler>>& registrations, Handler* handler, PollLoop& loop)
{
	auto found = std::find_if (registrations.begin (), registrations.end (),
	                           [handler] (const Registration<Handler>& entry) { return entry.handler == handler; });
	if (found == registrations.end ())
		return false;
	loop.remove (found->handle);
	registrations.erase (found);
	handler->release ();
	return true;
}

tresult PLUGIN_API RunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
	if (!handler || fd < 0)
		return kInvalidArgument;
	handler->addRef ();
	eventHandlers.push_back ({handler, loop.watch (fd, [handler, fd] { handler->onFDIsSet (fd); })});
	return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
	return forget (eventHandlers, handler, loop) ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API RunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
	if (!handler || milliseconds == 0)
		return kInvalidArgument;
	handler->addRef ();
	timers.push_back (
	    {handler, loop.addTimer (static_cast<uint32_t> (milliseconds), [handler] { handler->onTimer (); })});
	return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterTimer (Linux::ITimerHandler* handler)
{
	return forget (timers, handler, loop) ? kResultOk : kInvalidArgument;
}

void RunLoop::setHostDescriptor (int fd, std::function<void ()> onReadable)
{
	loop.remove (hostWatch);
	hostWatch = fd >= 0 && onReadable ? loop.watch (fd, std::move (onReadable)) : PollLoop::kInvalidHandle;
}

void RunLoop::runOnce (int timeoutMs) { loop.runOnce (timeoutMs); }

bool RunLoop::runUntil (const std::function<bool ()>& done, int timeoutMs) { return loop.runUntil (done, timeoutMs); }

void RunLoop::runFor (int milliseconds) { loop.runFor (milliseconds); }

} // namespace Host
} // namespace Zorvani
