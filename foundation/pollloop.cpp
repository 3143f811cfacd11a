/*
 * Watches descriptors and runs timers, calling each callback on the thread that runs the loop.
 * runOnce first polls the watched descriptors, waiting no longer than the nearest timer, then
 * calls every due timer. Watches and timers draw handles from one counter, so remove can erase a
 * handle from both maps. On Windows, watch stores nothing and callReadable only sleeps.
 */
#include "foundation/pollloop.h"

#include <algorithm>
#include <vector>
#ifdef _WIN32
#include <thread>
#else
#include <poll.h>
#endif

namespace Zorvani {

PollLoop::Handle PollLoop::watch (int fd, Callback callback)
{
#ifdef _WIN32
	(void)fd;
	(void)callback;
	// Nothing is stored here, so nextHandle does not move and a later remove of this handle finds
	// nothing.
	return kInvalidHandle;
#else
	const Handle handle = nextHandle++;
	watches[handle] = Watch {fd, std::move (callback)};
	return handle;
#endif
}

PollLoop::Handle PollLoop::addTimer (uint32_t intervalMs, Callback callback)
{
	const Handle handle = nextHandle++;
	// An interval of 0 becomes 1 ms, so such a timer fires at most once per millisecond rather
	// than on every pass.
	const auto interval = std::chrono::milliseconds (std::max<uint32_t> (intervalMs, 1));
	timers[handle] = Timer {interval, Clock::now () + interval, std::move (callback)};
	return handle;
}

void PollLoop::remove (Handle handle)
{
	watches.erase (handle);
	timers.erase (handle);
}

int PollLoop::millisecondsToNextTimer (int maxWaitMs) const
{
	const auto now = Clock::now ();
	int wait = std::max (maxWaitMs, 0);
	for (const auto& entry : timers)
	{
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (entry.second.due - now).count ();
		// An overdue timer gives 0, so poll returns at once: a timer due 5 ms ago makes the wait
		// 0, not -5.
		wait = std::min (wait, static_cast<int> (std::max<int64_t> (left, 0)));
	}
	return wait;
}

// A callback may register or remove anything, so each one is looked up again by its handle
// instead of running from a copy of the live map.
template <typename Entries>
void PollLoop::callIfStillThere (const Entries& entries, Handle handle)
{
	const auto found = entries.find (handle);
	if (found == entries.end ())
		return;
	const Callback callback = found->second.callback; // it may remove itself while it runs
	callback ();
}

void PollLoop::callReadable (int maxWaitMs)
{
#ifdef _WIN32
	std::this_thread::sleep_for (std::chrono::milliseconds (millisecondsToNextTimer (maxWaitMs)));
#else
	std::vector<pollfd> fds;
	std::vector<Handle> handles;
	for (const auto& entry : watches)
	{
		fds.push_back (pollfd {entry.second.fd, POLLIN, 0});
		handles.push_back (entry.first);
	}
	// On a timeout or an error no watch is called, but runOnce still goes on to the timers.
	if (poll (fds.data (), fds.size (), millisecondsToNextTimer (maxWaitMs)) <= 0)
		return;
	for (size_t i = 0; i < fds.size (); ++i)
		if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
			callIfStillThere (watches, handles[i]);
#endif
}

void PollLoop::callDueTimers ()
{
	const auto now = Clock::now ();
	std::vector<Handle> due;
	for (auto& entry : timers)
		if (entry.second.due <= now)
		{
			due.push_back (entry.first);
			// The next due time counts from now, not from the missed time, so a late timer fires
			// once instead of catching up.
			entry.second.due = now + entry.second.interval;
		}
	for (const Handle handle : due)
		callIfStillThere (timers, handle);
}

void PollLoop::runOnce (int maxWaitMs)
{
	callReadable (maxWaitMs);
	callDueTimers ();
}

bool PollLoop::runUntil (const std::function<bool ()>& done, int timeoutMs)
{
	const auto end = Clock::now () + std::chrono::milliseconds (timeoutMs);
	while (!done ())
	{
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - Clock::now ()).count ();
		if (left <= 0)
			return done ();
		// Waiting in slices of 20 ms at most lets done() be asked often: with 50 ms left, the loop
		// waits 20.
		runOnce (static_cast<int> (std::min<int64_t> (left, 20)));
	}
	return true;
}

void PollLoop::runFor (int durationMs)
{
	runUntil ([] { return false; }, durationMs);
}

} // namespace Zorvani
