// The pixel density of a window and window sizes at that density. A per-monitor aware program
// (the host's manifest makes it one) has a density per screen; the functions that tell it exist
// from Windows 10 1607 on and are looked up at run time, so that older systems, with one density
// for every screen, still run the program.
#pragma once

#include <windows.h>

namespace Zorvani::Win32 {

// The density Windows lays out at 100 %.
constexpr UINT kDefaultDpi = 96;

template <typename Function>
Function user32Function (const char* name)
{
	return reinterpret_cast<Function> (
	    reinterpret_cast<void*> (GetProcAddress (GetModuleHandleW (L"user32.dll"), name)));
}

inline UINT systemDpi ()
{
	HDC screen = GetDC (nullptr);
	int dpi = screen ? GetDeviceCaps (screen, LOGPIXELSX) : 0;
	if (screen)
		ReleaseDC (nullptr, screen);
	return dpi > 0 ? static_cast<UINT> (dpi) : kDefaultDpi;
}

inline UINT dpiOfWindow (HWND window)
{
	using GetDpiForWindowFunction = UINT (WINAPI*) (HWND);
	static const auto getDpiForWindow = user32Function<GetDpiForWindowFunction> ("GetDpiForWindow");
	if (getDpiForWindow && window)
		if (UINT dpi = getDpiForWindow (window))
			return dpi;
	return systemDpi ();
}

/** The window rectangle around a client area of bounds at dpi; AdjustWindowRectEx alone measures
    the frame at the system's density, which is not the window's on another screen. */
inline RECT windowRectForClient (RECT bounds, DWORD style, DWORD extendedStyle, UINT dpi)
{
	using AdjustForDpiFunction = BOOL (WINAPI*) (LPRECT, DWORD, BOOL, DWORD, UINT);
	static const auto adjustForDpi = user32Function<AdjustForDpiFunction> ("AdjustWindowRectExForDpi");
	if (!adjustForDpi || !adjustForDpi (&bounds, style, FALSE, extendedStyle, dpi))
		AdjustWindowRectEx (&bounds, style, FALSE, extendedStyle);
	return bounds;
}

} // namespace Zorvani::Win32
