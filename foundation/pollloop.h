// The poll(2) loop under the host's run loop and the toolkit's window tests:
// descriptors to watch and timers, each called on the thread that runs the
// loop. It needs neither the SDK nor a window system. Windows has no poll(2)
// for arbitrary descriptors, so there it runs timers only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

namespace Zorvani {

class PollLoop
{
public:
	using Callback = std::function<void ()>;
	using Handle = uint64_t;
	static constexpr Handle kInvalidHandle = 0;

	/** Calls callback while fd is readable (or hung up); kInvalidHandle where descriptors cannot be watched. */
	Handle watch (int fd, Callback callback);
	/** Calls callback every intervalMs (1 at least) from now on. */
	Handle addTimer (uint32_t intervalMs, Callback callback);
	/** Forgets a descriptor or timer; callbacks may do it to themselves or others. */
	void remove (Handle handle);

	/** Waits at most maxWaitMs for a readable descriptor or a due timer and calls what is ready. */
	void runOnce (int maxWaitMs);
	/** Runs until done() answers true or timeoutMs has passed; done()'s last answer. */
	bool runUntil (const std::function<bool ()>& done, int timeoutMs);
	/** Runs for a while, for redraws and timers to settle. */
	void runFor (int durationMs);

private:
	using Clock = std::chrono::steady_clock;
	struct Timer
	{
		std::chrono::milliseconds interval;
		Clock::time_point due;
		Callback callback;
	};
	struct Watch
	{
		int fd;
		Callback callback;
	};

	int millisecondsToNextTimer (int maxWaitMs) const;
	void callReadable (int maxWaitMs);
	void callDueTimers ();
	/** Calls what handle stands for now, if anything: a callback may have removed it. */
	template <typename Entries>
	void callIfStillThere (const Entries& entries, Handle handle);

	std::map<Handle, Timer> timers;
	std::map<Handle, Watch> watches;
	Handle nextHandle = 1;
};

} // namespace Zorvani
