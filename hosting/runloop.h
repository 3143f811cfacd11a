// The host's user-interface loop, as a DAW runs it on its main thread.
// Linux: the host side of Steinberg::Linux::IRunLoop, a poll-based loop that
// calls the plug-in's file-descriptor handlers and timers on the thread that
// runs it. Windows: the thread's message queue, where the plug-in's windows get
// their messages and its timers (SetTimer) fire.
#pragma once

#include "hosting/hostowned.h"
#include "foundation/pollloop.h"

#include "pluginterfaces/gui/iplugview.h"

#include <chrono>
#include <functional>
#include <vector>

#if SMTG_OS_WINDOWS
struct tagMSG;
#endif

namespace Zorvani {
namespace Host {

#if SMTG_OS_WINDOWS

class RunLoop
{
public:
	/** Sees each message of the thread before it is dispatched; true when it took the message, which
	    then goes nowhere else (an application's shortcuts, whichever of its windows has the keys). */
	std::function<bool (const tagMSG& message)> beforeDispatch;

	/** Waits up to timeoutMs for a message and dispatches every message the thread has. */
	void runOnce (int timeoutMs);
	/** Runs until done() answers true or timeoutMs has passed; true when done() did. */
	bool runUntil (const std::function<bool ()>& done, int timeoutMs);
	/** Runs for a while, for the plug-in to settle (redraws, timers). */
	void runFor (int milliseconds);
};

#else

/** Owned by whoever created it (a host object), never by the plug-in. */
class RunLoop : public HostOwned<Steinberg::Linux::IRunLoop>
{
public:
	RunLoop () = default;
	virtual ~RunLoop ();

	/** Waits up to timeoutMs for a readable descriptor or a due timer and calls what is ready. */
	void runOnce (int timeoutMs);
	/** Runs until done() answers true or timeoutMs has passed; true when done() did. */
	bool runUntil (const std::function<bool ()>& done, int timeoutMs);
	/** Runs for a while, for the plug-in to settle (redraws, timers). */
	void runFor (int milliseconds);

	size_t eventHandlerCount () const { return eventHandlers.size (); }
	size_t timerCount () const { return timers.size (); }

	/** The loop underneath, for windows of the host's own that are no plug-in's (their toolkit
	    runs on it directly: ui/pollrunloop.h). */
	PollLoop& pollLoop () { return loop; }

	/** Also watches a descriptor of the host's own, outside the plug-in's registrations. */
	void setHostDescriptor (int fd, std::function<void ()> onReadable);

	Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
	                                                    Steinberg::Linux::FileDescriptor fd) override;
	Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
	Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
	                                             Steinberg::Linux::TimerInterval milliseconds) override;
	Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

private:
	template <typename Handler>
	struct Registration
	{
		Handler* handler;
		PollLoop::Handle handle;
	};
	template <typename Handler>
	static bool forget (std::vector<Registration<Handler>>& registrations, Handler* handler, PollLoop& loop);

	PollLoop loop;
	std::vector<Registration<Steinberg::Linux::IEventHandler>> eventHandlers;
	std::vector<Registration<Steinberg::Linux::ITimerHandler>> timers;
	PollLoop::Handle hostWatch = PollLoop::kInvalidHandle;
};

#endif

} // namespace Host
} // namespace Zorvani
