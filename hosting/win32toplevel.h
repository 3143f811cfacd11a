// What the host's window and the application's window on Windows do alike: a
// top-level window class whose procedure leaves closing to its owner (which
// detaches the plug-in's view first) and passes a change of the screen's
// density on to it.
#pragma once

#include <windows.h>

namespace Zorvani {
namespace Host {

class IWin32TopLevelOwner
{
public:
	virtual ~IWin32TopLevelOwner () = default;
	/** The user asked to close the window; the owner closes it when it is ready. */
	virtual void onCloseRequest () = 0;
	/** The window is on a screen of density dpi now; suggested is where Windows would have it. */
	virtual void onDensityChange (UINT dpi, const RECT& suggested) = 0;
};

/** Registers the class once and keeps it for the rest of the program (Win32::WindowClass::keep).
    Its windows are created with Win32::WindowClass::moduleHandle () as their instance and their
    IWin32TopLevelOwner* as the creation parameter (for a class with several bases, that base's
    pointer). */
bool registerTopLevelClass (const wchar_t* className, HICON icon);

/** Moves and sizes window to the rectangle Windows suggests for a new density, which keeps it
    where the user put it. */
void takeSuggestedRect (HWND window, const RECT& suggested);

} // namespace Host
} // namespace Zorvani
