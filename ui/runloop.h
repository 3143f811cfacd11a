// The run loop the toolkit is driven by. The toolkit has no thread of its own: the host's user
// interface loop (on Linux the VST 3 IRunLoop, wrapped by the plug-in) or a PollRunLoop
// (ui/pollrunloop.h) calls back.
#pragma once

#include <cstdint>
#include <functional>

namespace Zorvani::UI {

class IPlatformRunLoop
{
public:
	using Callback = std::function<void ()>;
	using Handle = uint64_t;
	static constexpr Handle kInvalidHandle = 0;

	virtual ~IPlatformRunLoop () = default;

	// callback runs on the loop's thread whenever fd is readable.
	virtual Handle registerFileDescriptor (int fd, Callback callback) = 0;
	virtual void unregisterFileDescriptor (Handle handle) = 0;
	// callback runs every intervalMs milliseconds until unregistered.
	virtual Handle registerTimer (uint32_t intervalMs, Callback callback) = 0;
	virtual void unregisterTimer (Handle handle) = 0;
};

} // namespace Zorvani::UI
