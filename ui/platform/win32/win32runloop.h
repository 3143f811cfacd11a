// The toolkit's run loop on Windows. Windows hosts offer no run loop to a plug-in: timers are
// window timers (SetTimer) of a hidden message-only window, run by the message loop of the
// thread that made this object, which is the host's user-interface thread.
#pragma once

#include "ui/runloop.h"

#include "foundation/win32windowclass.h"

#include <map>
#include <memory>
#include <windows.h>

namespace Zorvani::UI {

class Win32RunLoop : public IPlatformRunLoop
{
public:
	Win32RunLoop ();
	~Win32RunLoop () override;
	Win32RunLoop (const Win32RunLoop&) = delete;
	Win32RunLoop& operator= (const Win32RunLoop&) = delete;

	// Windows has no descriptors to wait on in a message loop: refused with kInvalidHandle.
	Handle registerFileDescriptor (int fd, Callback callback) override;
	void unregisterFileDescriptor (Handle handle) override;
	Handle registerTimer (uint32_t intervalMs, Callback callback) override;
	void unregisterTimer (Handle handle) override;

	size_t getTimerCount () const { return timers.size (); }
	// False when the message window could not be made; every timer is refused then.
	bool isValid () const { return window != nullptr; }

private:
	static Win32::WindowClass& timerWindowClass ();
	static LRESULT CALLBACK windowProcedure (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
	void onTimer (UINT_PTR id);

	HWND window = nullptr;
	std::map<Handle, std::shared_ptr<Callback>> timers;
	Handle nextHandle = 1;
};

} // namespace Zorvani::UI
