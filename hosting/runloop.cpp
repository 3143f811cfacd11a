#include "hosting/runloop.h"

#include <algorithm>

#if SMTG_OS_WINDOWS
#include <windows.h>
#else
#include <poll.h>
#endif

namespace Zorvani {
namespace Host {

using namespace Steinberg;
using Clock = std::chrono::steady_clock;

#if SMTG_OS_WINDOWS

void RunLoop::runOnce (int timeoutMs)
{
	MsgWaitForMultipleObjectsEx (0, nullptr, static_cast<DWORD> (std::max (0, timeoutMs)), QS_ALLINPUT,
	                             MWMO_INPUTAVAILABLE);
	MSG message {};
	while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
	{
		TranslateMessage (&message);
		DispatchMessageW (&message);
	}
}

#else

RunLoop::~RunLoop ()
{
	// A plug-in that forgot to unregister is not called again, and not released here:
	// its handlers may already be gone with the library.
	eventHandlers.clear ();
	timers.clear ();
}

tresult PLUGIN_API RunLoop::queryInterface (const TUID iid, void** obj)
{
	if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
	{
		*obj = static_cast<Linux::IRunLoop*> (this);
		return kResultOk;
	}
	*obj = nullptr;
	return kNoInterface;
}

tresult PLUGIN_API RunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
	if (!handler || fd < 0)
		return kInvalidArgument;
	handler->addRef ();
	eventHandlers.push_back ({handler, fd});
	return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
	auto found = std::find_if (eventHandlers.begin (), eventHandlers.end (),
	                           [handler] (const EventEntry& entry) { return entry.handler == handler; });
	if (found == eventHandlers.end ())
		return kInvalidArgument;
	eventHandlers.erase (found);
	handler->release ();
	return kResultOk;
}

tresult PLUGIN_API RunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
	if (!handler || milliseconds == 0)
		return kInvalidArgument;
	handler->addRef ();
	auto interval = std::chrono::milliseconds (milliseconds);
	timers.push_back ({handler, interval, Clock::now () + interval});
	return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterTimer (Linux::ITimerHandler* handler)
{
	auto found = std::find_if (timers.begin (), timers.end (),
	                           [handler] (const TimerEntry& entry) { return entry.handler == handler; });
	if (found == timers.end ())
		return kInvalidArgument;
	timers.erase (found);
	handler->release ();
	return kResultOk;
}

void RunLoop::setHostDescriptor (int fd, std::function<void ()> onReadable)
{
	hostFd = fd;
	hostHandler = std::move (onReadable);
}

int RunLoop::millisecondsToNextTimer (int limit) const
{
	auto now = Clock::now ();
	int wait = limit;
	for (const TimerEntry& timer : timers)
	{
		auto left = std::chrono::duration_cast<std::chrono::milliseconds> (timer.due - now).count ();
		wait = std::min (wait, static_cast<int> (std::max<long long> (0, left)));
	}
	return wait;
}

void RunLoop::callDueTimers ()
{
	auto now = Clock::now ();
	// Copy first: a timer may unregister itself or others while it runs.
	std::vector<Linux::ITimerHandler*> due;
	for (TimerEntry& timer : timers)
		if (timer.due <= now)
		{
			due.push_back (timer.handler);
			timer.due = now + timer.interval;
		}
	for (Linux::ITimerHandler* handler : due)
	{
		bool stillRegistered = std::any_of (timers.begin (), timers.end (),
		                                    [handler] (const TimerEntry& entry) { return entry.handler == handler; });
		if (stillRegistered)
			handler->onTimer ();
	}
}

void RunLoop::runOnce (int timeoutMs)
{
	std::vector<pollfd> fds;
	for (const EventEntry& entry : eventHandlers)
		fds.push_back ({entry.fd, POLLIN, 0});
	if (hostFd >= 0)
		fds.push_back ({hostFd, POLLIN, 0});
	int ready = poll (fds.data (), fds.size (), millisecondsToNextTimer (timeoutMs));
	if (ready > 0)
	{
		for (const pollfd& fd : fds)
		{
			if (!(fd.revents & (POLLIN | POLLHUP)))
				continue;
			if (fd.fd == hostFd && hostHandler)
			{
				hostHandler ();
				continue;
			}
			auto found = std::find_if (eventHandlers.begin (), eventHandlers.end (),
			                           [&fd] (const EventEntry& entry) { return entry.fd == fd.fd; });
			if (found != eventHandlers.end ())
				found->handler->onFDIsSet (fd.fd);
		}
	}
	callDueTimers ();
}

#endif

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

} // namespace Host
} // namespace Zorvani
