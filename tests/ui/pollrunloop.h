// The toolkit's run loop for its own tests, which run without a host: the
// host's poll loop behind the toolkit's interface.
#pragma once

#include "hosting/pollloop.h"
#include "ui/runloop.h"

namespace Zorvani::UI {

class PollRunLoop : public IPlatformRunLoop
{
public:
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
	PollLoop loop;
};

} // namespace Zorvani::UI
