// A stand-alone IPlatformRunLoop built on poll(2), for tests and command-line hosts.
#pragma once

#include "ui/runloop.h"

#include <chrono>
#include <map>

namespace Zorvani::UI {

class PollRunLoop : public IPlatformRunLoop
{
public:
	Handle registerFileDescriptor (int fd, Callback callback) override;
	void unregisterFileDescriptor (Handle handle) override;
	Handle registerTimer (uint32_t intervalMs, Callback callback) override;
	void unregisterTimer (Handle handle) override;

	// Waits at most maxWaitMs for the next timer or readable descriptor and runs what is due.
	void runOnce (int maxWaitMs);
	// Runs until predicate() is true (checked after every round) or timeoutMs has passed.
	// Returns the predicate's last answer.
	bool runUntil (const std::function<bool ()>& predicate, int timeoutMs);
	void runFor (int durationMs);
	// Makes run() return after the current round.
	void quit () { quitRequested = true; }
	void run ();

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
	void runDueTimers ();

	std::map<Handle, Timer> timers;
	std::map<Handle, Watch> watches;
	Handle nextHandle = 1;
	bool quitRequested = false;
};

} // namespace Zorvani::UI
