/*
 * Runs timer callbacks on Windows through the window timers of one hidden message-only window per
 * Win32RunLoop. The shared window class is acquired in the constructor and released if window
 * creation fails, or else in the destructor. GWLP_USERDATA lets the static window procedure find
 * the object and pass each WM_TIMER to onTimer. registerTimer uses the handle as the timer id, so
 * a WM_TIMER's wParam finds its callback in timers.
 */
#include "ui/platform/win32/win32runloop.h"

namespace Zorvani::UI {

Win32::WindowClass& Win32RunLoop::timerWindowClass ()
{
	static Win32::WindowClass windowClass (L"ZorvaniUITimerWindow", &Win32RunLoop::windowProcedure, 0);
	return windowClass;
}

Win32RunLoop::Win32RunLoop ()
{
	// If the class cannot be acquired, window stays null, isValid is false and every timer is
	// refused.
	if (!timerWindowClass ().acquire ())
		return;
	window = CreateWindowExW (0, timerWindowClass ().getName (), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
	                          Win32::WindowClass::moduleHandle (), nullptr);
	if (!window)
	{
		timerWindowClass ().release ();
		return;
	}
	SetWindowLongPtrW (window, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (this));
}

Win32RunLoop::~Win32RunLoop ()
{
	if (!window)
		return;
	// Every timer is killed before the window is destroyed, and the class release matches the
	// constructor's acquire.
	for (const auto& timer : timers)
		KillTimer (window, static_cast<UINT_PTR> (timer.first));
	timers.clear ();
	DestroyWindow (window);
	timerWindowClass ().release ();
}

IPlatformRunLoop::Handle Win32RunLoop::registerFileDescriptor (int, Callback) { return kInvalidHandle; }

void Win32RunLoop::unregisterFileDescriptor (Handle) {}

IPlatformRunLoop::Handle Win32RunLoop::registerTimer (uint32_t intervalMs, Callback callback)
{
	if (!window || !callback)
		return kInvalidHandle;
	// Handles start at 1 and only grow, so a late WM_TIMER from a removed timer cannot reach a
	// newer callback.
	Handle handle = nextHandle++;
	if (!SetTimer (window, static_cast<UINT_PTR> (handle), intervalMs, nullptr))
		return kInvalidHandle;
	// The callback is held through a shared_ptr, so onTimer can copy it and keep it alive while it
	// runs.
	timers.emplace (handle, std::make_shared<Callback> (std::move (callback)));
	return handle;
}

void Win32RunLoop::unregisterTimer (Handle handle)
{
	// An unknown or already removed handle does nothing.
	if (timers.erase (handle) > 0)
		KillTimer (window, static_cast<UINT_PTR> (handle));
}

LRESULT CALLBACK Win32RunLoop::windowProcedure (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	// A message that arrives before the constructor stores this finds null and goes to
	// DefWindowProcW.
	auto self = reinterpret_cast<Win32RunLoop*> (GetWindowLongPtrW (window, GWLP_USERDATA));
	if (message == WM_TIMER && self)
	{
		self->onTimer (wParam);
		return 0;
	}
	return DefWindowProcW (window, message, wParam, lParam);
}

// The callback may unregister its own timer: it is kept alive until it returns. A WM_TIMER that
// was queued before its timer was killed finds nothing and is ignored.
void Win32RunLoop::onTimer (UINT_PTR id)
{
	auto found = timers.find (static_cast<Handle> (id));
	if (found == timers.end ())
		return;
	auto callback = found->second;
	(*callback) ();
}

} // namespace Zorvani::UI
