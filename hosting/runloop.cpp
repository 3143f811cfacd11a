#include "hosting/runloop.h"

#include <algorithm>

#if SMTG_OS_WINDOWS
#include <windows.h>
#endif

namespace Zorvani {
namespace Host {

using namespace Steinberg;

#if SMTG_OS_WINDOWS

using Clock = std::chrono::steady_clock;

void RunLoop::runOnce (int timeoutMs)
{
	MsgWaitForMultipleObjectsEx (0, nullptr, static_cast<DWORD> (std::max (0, timeoutMs)), QS_ALLINPUT,
	                             MWMO_INPUTAVAILABLE);
	MSG message {};
	while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
	{
		if (beforeDispatch && beforeDispatch (message))
			continue;
		TranslateMessage (&message);
		DispatchMessageW (&message);
	}
}

bool RunLoop::runUntil (const std::function<bool ()>& done, int timeoutMs)
{
	auto end = Clock::now () + std::chrono::milliseconds (timeoutMs);
	while (!done ())
	{
		auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - Clock::now ()).count ();
		if (left <= 0)
			return false;
		runOnce (static_cast<int> (std::min<long long> (left, 20)));
	}
	return true;
}

void RunLoop::runFor (int milliseconds)
{
	runUntil ([] { return false; }, milliseconds);
}

#else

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

#endif

} // namespace Host
} // namespace Zorvani
