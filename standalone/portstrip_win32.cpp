// The strip's windows on Windows: a child window of the application's window,
// and each list as a pop-up window of its own (owned by the application's
// window, on top, never taking the activation from it), the toolkit's frames
// inside them running on the toolkit's own run loop (window timers).
//
// The lists are the toolkit's rows in a pop-up window rather than TrackPopupMenu: they look as
// the strip and the editor do, and a menu of the system's would run a modal loop of its own, in
// which the application's loop (the state's saving, the ports' watch) would stand still.
#include "standalone/appwindow.h"
#include "standalone/portstrip.h"

#include "foundation/utf.h"
#include "foundation/win32windowclass.h"

#include <windows.h>

#include <algorithm>

namespace Zorvani {

namespace {

constexpr wchar_t kStripClassName[] = L"ZorvaniPortStrip";

bool registerStripClass ()
{
	const Win32::WindowClass windowClass (kStripClassName, &DefWindowProcW, 0, nullptr,
	                                      static_cast<HBRUSH> (GetStockObject (BLACK_BRUSH)));
	return windowClass.keep ();
}

class Win32StripWindows : public IStripWindows
{
public:
	explicit Win32StripWindows (AppWindow& appWindow)
	: parent (static_cast<HWND> (appWindow.nativeHandle ())), runLoop (UI::createPlatformRunLoop ())
	{}
	~Win32StripWindows () override { destroyStrip (); }

	UI::PlatformType platformType () const override { return UI::PlatformType::kHWND; }
	UI::IPlatformRunLoop& toolkitRunLoop () override { return *runLoop; }

	void* createStrip (int y, int width, int height) override
	{
		if (!parent || !runLoop || !registerStripClass ())
			return nullptr;
		strip = CreateWindowExW (0, kStripClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0,
		                         y, width, height, parent, nullptr, Win32::WindowClass::moduleHandle (), nullptr);
		return strip;
	}

	void placeStrip (int y, int width, int height) override
	{
		if (strip)
			SetWindowPos (strip, nullptr, 0, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
	}

	void destroyStrip () override
	{
		if (strip)
			DestroyWindow (strip);
		strip = nullptr;
	}

	void nameStrip (const std::string& text) override
	{
		if (strip)
			SetWindowTextW (strip, toWide (text).c_str ());
	}

	ScreenRect placeList (const UI::CRect& anchor, int width, int height) const override
	{
		POINT below {static_cast<LONG> (anchor.left), static_cast<LONG> (anchor.bottom)};
		ClientToScreen (strip, &below);
		MONITORINFO monitor {};
		monitor.cbSize = sizeof (monitor);
		int y = below.y;
		if (GetMonitorInfoW (MonitorFromWindow (strip, MONITOR_DEFAULTTONEAREST), &monitor) &&
		    y + height > monitor.rcWork.bottom)
			y = std::max (static_cast<int> (monitor.rcWork.top), y - static_cast<int> (anchor.getHeight ()) - height);
		return {below.x, y, below.x + width, y + height};
	}

	void* createList (const ScreenRect& place, const std::string& name) override
	{
		HWND list = CreateWindowExW (WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kStripClassName,
		                             toWide (name).c_str (), WS_POPUP | WS_CLIPCHILDREN, place.left, place.top,
		                             place.right - place.left, place.bottom - place.top, parent, nullptr,
		                             Win32::WindowClass::moduleHandle (), nullptr);
		if (list)
			ShowWindow (list, SW_SHOWNOACTIVATE);
		return list;
	}

	void destroyList (void* list) override { DestroyWindow (static_cast<HWND> (list)); }

	bool pressedOutside (const ScreenRect& list, const ScreenRect& anchor) const override
	{
		// The list takes no capture (its rows are a child window that captures the mouse itself
		// while a button is down over them), so the buttons are looked at while it is open.
		const bool pressed =
		    (GetAsyncKeyState (VK_LBUTTON) | GetAsyncKeyState (VK_RBUTTON) | GetAsyncKeyState (VK_MBUTTON)) & 0x8000;
		POINT at {};
		if (!pressed || !GetCursorPos (&at))
			return false;
		return !list.contains (at.x, at.y) && !anchor.contains (at.x, at.y);
	}

private:
	HWND parent;
	HWND strip = nullptr;
	std::unique_ptr<UI::IPlatformRunLoop> runLoop;
};

} // namespace

std::unique_ptr<IStripWindows> createStripWindows (AppWindow& window)
{
	return std::make_unique<Win32StripWindows> (window);
}

} // namespace Zorvani
