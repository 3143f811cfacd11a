// A window class of this module, registered while windows of it exist. A DLL's classes stay
// registered after the DLL is unloaded, with a window procedure that no longer exists; so the
// last window of a class unregisters it.
#pragma once

#include <windows.h>

namespace Zorvani::UI {

class Win32WindowClass
{
public:
	Win32WindowClass (const wchar_t* name, WNDPROC procedure, UINT style);
	// Registers the class for the first user; false when that fails.
	bool acquire ();
	void release ();
	const wchar_t* getName () const { return name; }
	// The module (DLL or program) that holds this code.
	static HINSTANCE moduleHandle ();

private:
	const wchar_t* name;
	WNDPROC procedure;
	UINT style;
	int users = 0;
};

} // namespace Zorvani::UI
