#include "ui/pollrunloop.h"

#include <algorithm>
#include <cerrno>
#include <vector>
#ifdef _WIN32
#include <thread>
#else
#include <poll.h>
#endif

namespace Zorvani::UI {

IPlatformRunLoop::Handle PollRunLoop::registerFileDescriptor (int fd, Callback callback)
{
#ifdef _WIN32
	// Windows has no poll(2) for arbitrary descriptors: this loop runs timers only there.
	(void)fd;
	(void)callback;
	return kInvalidHandle;
#else
	auto handle = nextHandle++;
	watches[handle] = Watch {fd, std::move (callback)};
	return handle;
#endif
}

void PollRunLoop::unregisterFileDescriptor (Handle handle) { watches.erase (handle); }

IPlatformRunLoop::Handle PollRunLoop::registerTimer (uint32_t intervalMs, Callback callback)
{
	auto handle = nextHandle++;
	auto interval = std::chrono::milliseconds (std::max<uint32_t> (intervalMs, 1));
	timers[handle] = Timer {interval, Clock::now () + interval, std::move (callback)};
	return handle;
}

void PollRunLoop::unregisterTimer (Handle handle) { timers.erase (handle); }

int PollRunLoop::millisecondsToNextTimer (int maxWaitMs) const
{
	auto now = Clock::now ();
	int wait = maxWaitMs;
	for (const auto& entry : timers)
	{
		auto left = std::chrono::duration_cast<std::chrono::milliseconds> (entry.second.due - now);
		wait = std::min (wait, static_cast<int> (std::max<int64_t> (left.count (), 0)));
	}
	return wait;
}

// Callbacks may register or unregister anything, so each one is looked up again by handle
// before it runs instead of iterating the live map.
void PollRunLoop::runDueTimers ()
{
	std::vector<Handle> due;
	auto now = Clock::now ();
	for (const auto& entry : timers)
		if (entry.second.due <= now)
			due.push_back (entry.first);
	for (auto handle : due)
	{
		auto it = timers.find (handle);
		if (it == timers.end ())
			continue;
		it->second.due = now + it->second.interval;
		auto callback = it->second.callback;
		callback ();
	}
}

void PollRunLoop::runOnce (int maxWaitMs)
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
	int result = poll (fds.data (), fds.size (), millisecondsToNextTimer (maxWaitMs));
	if (result > 0)
	{
		for (size_t i = 0; i < fds.size (); ++i)
		{
			if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
				continue;
			auto it = watches.find (handles[i]);
			if (it == watches.end ())
				continue;
			auto callback = it->second.callback;
			callback ();
		}
	}
#endif
	runDueTimers ();
}

bool PollRunLoop::runUntil (const std::function<bool ()>& predicate, int timeoutMs)
{
	auto end = Clock::now () + std::chrono::milliseconds (timeoutMs);
	while (!predicate ())
	{
		auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - Clock::now ());
		if (left.count () <= 0)
			return predicate ();
		runOnce (static_cast<int> (std::min<int64_t> (left.count (), 20)));
	}
	return true;
}

void PollRunLoop::runFor (int durationMs)
{
	runUntil ([] { return false; }, durationMs);
}

void PollRunLoop::run ()
{
	quitRequested = false;
	while (!quitRequested)
		runOnce (100);
}

} // namespace Zorvani::UI
