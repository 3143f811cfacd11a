// The toolkit's run loop on the ground floor's poll loop, for windows that are no plug-in's: the
// stand-alone application's own windows, and the toolkit's tests. A plug-in's editor runs on the
// host's loop instead (the VST 3 glue).
#pragma once

#include "foundation/pollloop.h"
#include "ui/runloop.h"

namespace Zorvani::UI {

class PollRunLoop : public IPlatformRunLoop
{
public:
	/** On a loop of its own. */
	PollRunLoop () : loop (ownLoop) {}
	/** On a loop that its owner runs, and that outlives this. */
	explicit PollRunLoop (PollLoop& shared) : loop (shared) {}

	PollRunLoop (const PollRunLoop&) = delete;
	PollRunLoop& operator= (const PollRunLoop&) = delete;

	Handle registerFileDescriptor (int fd, Callback callback) override { return loop.watch (fd, std::move (callback)); }
	void unregisterFileDescriptor (Handle handle) override { loop.remove (handle); }
	Handle registerTimer (uint32_t intervalMs, Callback callback) override
	{
		return loop.addTimer (intervalMs, std::move (callback));
	}
	void unregisterTimer (Handle handle) override { loop.remove (handle); }

	bool runUntil (const std::function<bool ()>& done, int timeoutMs) { return loop.runUntil (done, timeoutMs); }
	void runFor (int durationMs) { loop.runFor (durationMs); }

private:
	PollLoop ownLoop;
	PollLoop& loop;
};

} // namespace Zorvani::UI
