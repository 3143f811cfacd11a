// Drives the view toolkit from the host's run loop. On Linux a VST 3 host
// offers Steinberg::Linux::IRunLoop (through the plug frame): file-descriptor
// handlers and timers that it calls on its user-interface thread. The toolkit
// has no thread of its own, so its window events and timers go through here.
#pragma once

#include "ui/runloop.h"

#include "pluginterfaces/gui/iplugview.h"

#include <map>

namespace Zorvani {

#if SMTG_OS_LINUX

class HostRunLoop : public UI::IPlatformRunLoop
{
public:
	explicit HostRunLoop (Steinberg::Linux::IRunLoop* runLoop);
	~HostRunLoop () override;

	HostRunLoop (const HostRunLoop&) = delete;
	HostRunLoop& operator= (const HostRunLoop&) = delete;

	Handle registerFileDescriptor (int fd, Callback callback) override;
	void unregisterFileDescriptor (Handle handle) override;
	Handle registerTimer (uint32_t intervalMs, Callback callback) override;
	void unregisterTimer (Handle handle) override;

	/** The host's run loop, from the plug frame or else from the host context; null when neither has one. */
	static Steinberg::Linux::IRunLoop* findRunLoop (Steinberg::FUnknown* plugFrame, Steinberg::FUnknown* hostContext);

private:
	class EventHandler;
	class TimerHandler;

	Steinberg::IPtr<Steinberg::Linux::IRunLoop> runLoop;
	Handle nextHandle = 1;
	std::map<Handle, Steinberg::IPtr<EventHandler>> eventHandlers;
	std::map<Handle, Steinberg::IPtr<TimerHandler>> timerHandlers;
};

#endif

} // namespace Zorvani
